// Argument cursor for command lines: walks the words after a keyword and reads
// integers, reals, switches, times, named keys, pixels, directions and the rest
// of the line with the shared conventions (blank-separated words, atoi/atof
// reading, clamping). Used by every command handler under command/.
#pragma once
#include <cstddef>
#include "room/room.h"

struct ArgCursor {
  char* pos;  // current word; points at the terminating NUL when at the end
};

enum ArgSwitch {
  ARG_SWITCH_NEITHER = -1,
  ARG_SWITCH_OFF = 0,
  ARG_SWITCH_ON = 1,
};

// Cursor at the first word after a keyword of keyword_length characters.
ArgCursor args_begin(char* line, size_t keyword_length);
// Skips the current word and the blanks behind it.
void args_next_word(ArgCursor* c);
bool args_at_end(const ArgCursor* c);

// The current word read with atoi rules (saturating at the int range), clamped.
int args_int(const ArgCursor* c, int lo, int hi);
// The current word read with atof rules, clamped.
double args_real(const ArgCursor* c, double lo, double hi);
// "on..." or "off..." (case-insensitive) at the current word.
ArgSwitch args_switch(const ArgCursor* c);
// "time..." stands for clock_now; otherwise a real clamped to -86400..86400.
double args_time(const ArgCursor* c);
// Searches key (e.g. "x=") case-insensitively anywhere from the cursor on; when
// found, *value becomes the real right after it, clamped, and true is returned.
bool args_named(const ArgCursor* c, const char* key, double lo, double hi, double* value);
PixelRef args_pixel(const ArgCursor* c);
Direction args_direction(const ArgCursor* c);
// The rest of the line from the current word, inner blanks included.
char* args_rest(const ArgCursor* c);

// Case-insensitive comparison of the first n characters of text with word
// (word is lower case); stops with false at the end of text.
bool args_prefix_match(const char* text, const char* word, size_t n);
