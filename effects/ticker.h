// Sixteen scrolling text bands. Owns the ticker slots; the scroll position of
// each is computed from the program clock on every idle pass and drawn into
// room_display (never room_content), so a ticker vanishes once disabled.
// Set up by the ticker commands; ticker_init_all runs at start-up and
// ticker_update_all in the idle pass after the movies.
#pragma once
#include "room/room.h"

const unsigned TICKER_COUNT = 16;
const int TICKER_TEXT_MAX = 255;
const int TICKER_WIDTH_MIN = 20;
const int TICKER_WIDTH_MAX = 512;

void ticker_init_all();

// Slots of 16 or more are ignored by the setters; the getters then give 0 and
// leave output arguments untouched.
int ticker_get_enabled(unsigned slot);
void ticker_set_enabled(unsigned slot, int enabled);
int ticker_get_text_length(unsigned slot);
const char* ticker_get_text(unsigned slot);
void ticker_set_text(unsigned slot, const char* text);  // keeps at most 255 characters
void ticker_get_position(unsigned slot, PixelRef* start, Direction* dir, int* width);
void ticker_set_position(unsigned slot, PixelRef start, Direction dir, int width);  // width 20..512
void ticker_get_colors(unsigned slot, int* fg, int* bg);
void ticker_set_colors(unsigned slot, int fg, int bg);  // each 0..256, 256 transparent
double ticker_get_reftime(unsigned slot);
void ticker_set_reftime(unsigned slot, double seconds);  // -86400..86400
double ticker_get_speed(unsigned slot);
void ticker_set_speed(unsigned slot, double columns_per_second);  // 1..100

// Draws every enabled ticker at the current clock time, slots 0 to 15 in order.
void ticker_update_all();
// Draws one ticker as it stands at clock time now.
void ticker_update(unsigned slot, double now);
