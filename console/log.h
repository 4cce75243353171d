// The optional log file: one time-stamped line per console line, written whole
// or not at all, at once (a crash or a kill loses nothing). A full disk or a
// reader that stops reading never tears a line or blocks the program: lost
// lines are counted and the count is logged when writing works again.
// Opened by "log=", drained by the idle pass, closed at exit.
#pragma once
#include <cstddef>

// Lines waiting for a log that is not a regular file (a pipe, a terminal).
const size_t LOG_QUEUE_BYTES = 64 * 1024;

void log_open(const char* name);
void log_write(const char* source, const char* text);
// Hands queued lines to a pipe or terminal log as far as it takes them now.
void log_idle();
void log_close();
