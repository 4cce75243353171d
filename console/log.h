// The optional log file: one time-stamped line per console line, flushed as it is
// written so that a crash or a kill loses nothing. Opened by "log=", closed at exit.
#pragma once

void log_open(const char* name);
void log_write(const char* source, const char* text);
void log_close();
