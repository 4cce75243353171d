/*
 * Keeps typed input and printed messages in one shared text grid and moves a window over it.
 * Printing and key handling first clamp the indexes, then edit the rows, let the window follow the
 * cursor and set console_dirty so that the image is rebuilt. Scrolling moves only the window, and
 * the next print or accepted key brings it back to the cursor.
 */
#include "console/console.h"

#include <cstring>

#include "console/log.h"

ConsoleBuffer console_buffer;
// Starts true so that the first rendering pass is not skipped.
bool console_dirty = true;
bool console_visible = true;

static const int FIRST_COLUMN_MAX = CONSOLE_COLUMNS - CONSOLE_VIEW_COLUMNS;  // 226
static const int FIRST_ROW_MAX = CONSOLE_ROWS - CONSOLE_VIEW_ROWS;           // 240

static int clamp_index(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void console_clear() {
  // console_dirty is left alone here, so the caller must set it to have the cleared grid drawn.
  memset(console_buffer.rows, 0, sizeof console_buffer.rows);
  console_buffer.input_row = 0;
  console_buffer.cursor_column = 0;
  console_buffer.first_column = 0;
  console_buffer.first_row = 0;
}

void console_clamp_indexes() {
  ConsoleBuffer& b = console_buffer;
  b.input_row = clamp_index(b.input_row, 0, CONSOLE_ROWS - 1);
  b.cursor_column = clamp_index(b.cursor_column, 0, CONSOLE_COLUMNS - 1);
  b.first_column = clamp_index(b.first_column, 0, FIRST_COLUMN_MAX);
  b.first_row = clamp_index(b.first_row, 0, FIRST_ROW_MAX);
}

// With the input row on the last row, drop row 0 and move everything up one.
static void console_make_room() {
  // Afterwards input_row is at most 254, so callers may use the row below it. The window is not
  // moved here; console_follow_cursor does that later.
  ConsoleBuffer& b = console_buffer;
  if (b.input_row < CONSOLE_ROWS - 1) return;
  memmove(b.rows[0], b.rows[1], (size_t)(CONSOLE_ROWS - 1) * CONSOLE_COLUMNS);
  memset(b.rows[CONSOLE_ROWS - 1], 0, CONSOLE_COLUMNS);
  b.input_row = CONSOLE_ROWS - 2;
}

// The input row as a terminated string (a full row has no terminator of its own).
static void console_input_text(char* dest) {
  // dest must hold CONSOLE_COLUMNS + 1 bytes.
  memcpy(dest, console_buffer.rows[console_buffer.input_row], CONSOLE_COLUMNS);
  dest[CONSOLE_COLUMNS] = 0;
}

void console_follow_cursor() {
  ConsoleBuffer& b = console_buffer;
  b.cursor_column = clamp_index(b.cursor_column, 0, CONSOLE_COLUMNS - 1);
  b.input_row = clamp_index(b.input_row, 0, CONSOLE_ROWS - 1);

  // Keeps the cursor in window columns 20 to 29. With first_column 0 and the cursor at 35, the
  // window moves to 6; going back to 25 moves it to 5. Near the left edge the result is negative
  // and the clamp makes it 0.
  if (b.first_column > b.cursor_column - 20) b.first_column = b.cursor_column - 20;
  if (b.first_column < b.cursor_column - 29) b.first_column = b.cursor_column - 29;
  b.first_column = clamp_index(b.first_column, 0, FIRST_COLUMN_MAX);

  // The same for rows: the input row stays in window rows 2 to 15, except near the top of the
  // grid.
  if (b.first_row > b.input_row - 2) b.first_row = b.input_row - 2;
  if (b.first_row < b.input_row - 15) b.first_row = b.input_row - 15;
  b.first_row = clamp_index(b.first_row, 0, FIRST_ROW_MAX);
}

void console_print(const char* text) {
  if (!text) text = "";
  // Logged before the row cuts the text to 256 bytes, so the log receives all of it.
  log_write("Console", text);
  console_clamp_indexes();
  console_make_room();

  ConsoleBuffer& b = console_buffer;
  // The partly typed input moves down one row; the message takes its place.
  memcpy(b.rows[b.input_row + 1], b.rows[b.input_row], CONSOLE_COLUMNS);
  // A text of 256 bytes or more fills the row and leaves no terminator.
  size_t n = strnlen(text, CONSOLE_COLUMNS);
  memset(b.rows[b.input_row], 0, CONSOLE_COLUMNS);
  memcpy(b.rows[b.input_row], text, n);
  // cursor_column stays as it is because the input moved down unchanged.
  b.input_row++;

  console_follow_cursor();
  console_dirty = true;
}

void console_key(int code) {
  console_clamp_indexes();
  ConsoleBuffer& b = console_buffer;

  if (code == 8) {
    if (b.cursor_column <= 0) return;
    b.cursor_column--;
    b.rows[b.input_row][b.cursor_column] = 0;
  } else if (code == 10) {
    // Enter only logs the line and opens a new row, which is still zero because nothing is written
    // below the input row. Whoever needs the typed text must call console_read_input before
    // passing code 10.
    char line[CONSOLE_COLUMNS + 1];
    console_input_text(line);
    log_write("Console", line);
    console_make_room();
    b.cursor_column = 0;
    b.input_row++;
  } else if (code >= 32 && code <= 255) {
    // The last character goes into column 253, so a typed line keeps a zero byte at its end.
    if (b.cursor_column >= CONSOLE_INPUT_MAX) return;  // the input line is full
    b.rows[b.input_row][b.cursor_column] = (unsigned char)code;
    b.cursor_column++;
  } else {
    return;
  }
  console_follow_cursor();
  console_dirty = true;
}

void console_read_input(char* dest, int capacity) {
  if (!dest || capacity <= 0) return;
  console_clamp_indexes();
  const unsigned char* row = console_buffer.rows[console_buffer.input_row];
  int n = 0;
  // Stops at the first zero byte, a full row or capacity - 1, which leaves room for the
  // terminator.
  while (n < capacity - 1 && n < CONSOLE_COLUMNS && row[n]) {
    dest[n] = (char)row[n];
    n++;
  }
  dest[n] = 0;
}

// At a bound the window stays where it is, and so does the image.
static void console_scroll(int* index, int step, int maximum) {
  // Comparing clamped values avoids a needless rebuild: from 220, a step of 15 stops at 226, and
  // the next one changes nothing.
  const int before = clamp_index(*index, 0, maximum);
  *index = clamp_index(*index + step, 0, maximum);
  if (*index != before) console_dirty = true;
}

void console_scroll_left() { console_scroll(&console_buffer.first_column, -15, FIRST_COLUMN_MAX); }
void console_scroll_right() { console_scroll(&console_buffer.first_column, 15, FIRST_COLUMN_MAX); }
void console_scroll_up() { console_scroll(&console_buffer.first_row, -3, FIRST_ROW_MAX); }
void console_scroll_down() { console_scroll(&console_buffer.first_row, 3, FIRST_ROW_MAX); }
// A page is 14 of the 16 visible rows, so two rows stay in sight.
void console_page_up() { console_scroll(&console_buffer.first_row, -14, FIRST_ROW_MAX); }
void console_page_down() { console_scroll(&console_buffer.first_row, 14, FIRST_ROW_MAX); }
