// The console store: 256 rows of 256 bytes with an input row, a cursor and a
// visible window of 30 x 16 that follows the cursor or is scrolled by keys.
// console_print is the program's one output; every line also goes to the log.
#pragma once

const int CONSOLE_ROWS = 256;
const int CONSOLE_COLUMNS = 256;
const int CONSOLE_INPUT_MAX = 254;
const int CONSOLE_VIEW_COLUMNS = 30;
const int CONSOLE_VIEW_ROWS = 16;

struct ConsoleBuffer {
  unsigned char rows[256][256];  // fixed fields, zero-filled, not always terminated
  int input_row;                 // 0..255
  int cursor_column;             // 0..255, the length of the typed text
  int first_column;              // 0..226
  int first_row;                 // 0..240
};

extern ConsoleBuffer console_buffer;
extern bool console_dirty;    // the console image must be rebuilt
extern bool console_visible;  // shown; keys edit the console rather than fly

// Empties every row and sets the four indexes to 0 (used by console_init).
void console_clear();
// Clamps the four indexes into their ranges.
void console_clamp_indexes();
void console_print(const char* text);
void console_key(int code);
void console_read_input(char* dest, int capacity);
void console_follow_cursor();
void console_scroll_left();
void console_scroll_right();
void console_scroll_up();
void console_scroll_down();
void console_page_up();
void console_page_down();
