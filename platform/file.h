// Opening files that the program reads by name (scripts, pictures, movies).
// Only regular files are read: a directory, device, named pipe or socket would
// block the single thread or never end, so it fails at once like a missing file.
#pragma once
#include <cstdio>

// fopen for reading ("r" or "rb") that returns null unless the opened file is a
// regular file. The check is made on the opened descriptor, so a name swapped
// between check and open cannot slip through; opening never blocks on a pipe.
FILE* platform_open_regular(const char* name, const char* mode);
