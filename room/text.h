// Text in the built-in font onto the lamps, one lamp per dot, along any direction
// and folding over edges. TextWrite draws into room_content, the tickers draw a
// scrolling window into room_display.
#pragma once
#include <cstdint>
#include "room/room.h"

enum DrawTarget {
  DRAW_CONTENT = 0,  // room_content, through room_set_pixel
  DRAW_DISPLAY = 1,  // room_display, through room_set_display_pixel
};

unsigned text_width(const char* text);
void text_draw(const char* text, PixelRef start, Direction dir, uint16_t fg, uint16_t bg, DrawTarget target);
void text_draw_window(const char* text, PixelRef start, Direction dir, uint16_t fg, uint16_t bg,
                      DrawTarget target, unsigned lead, unsigned skip, unsigned width);
