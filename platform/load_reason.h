// Why the latest load of a file failed, in words for the console. Every
// reader (pictures, movies, scripts) clears it when it starts and records the
// first thing that stopped it where it stopped; opening a file by name records
// the operating system's answer. The commands print it after their own
// failure message. One text for the whole program, like errno: read it right
// after the call that failed.
#pragma once

void load_reason_clear();
// Records the reason; a reason already recorded since the last clear is kept,
// so the first failure found is the one reported.
void load_reason_set(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The recorded reason, or "" when none was recorded.
const char* load_reason();
