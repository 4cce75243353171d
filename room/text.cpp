// Text in the built-in font, drawn column by column along a writing direction.
// Each column runs from glyph row 0 to row 14 a quarter turn clockwise from the
// writing direction, so glyphs stay upright for text written to the right and
// keep their orientation when a run folds over an edge.
#include "room/text.h"

#include "room/font.h"
#include "room/step.h"

namespace {

struct TextPen {
  PixelRef at;     // first lamp of the next column
  Direction dir;   // current writing direction
  DrawTarget target;
};

void text_put(DrawTarget target, PixelRef p, uint16_t colour) {
  if (colour >= COLOR_TRANSPARENT) return;
  if (target == DRAW_DISPLAY) {
    room_set_display_pixel(p, static_cast<Shade>(colour));
  } else {
    room_set_pixel(p, static_cast<Shade>(colour));
  }
}

// Draws one column of glyph c at the pen and advances the pen one lamp.
// mask selects the column bit (0x80 the leftmost); a mask of 0 draws all bg.
void text_column(TextPen* pen, unsigned char c, unsigned mask, uint16_t fg, uint16_t bg) {
  const unsigned char* rows = FONT_GLYPHS[c];
  PixelRef p = pen->at;
  Direction down = direction_rotate(pen->dir, +2);
  // With both colours transparent nothing is written; only the pen moves.
  if (fg < COLOR_TRANSPARENT || bg < COLOR_TRANSPARENT) {
    for (int r = 0; r < FONT_HEIGHT; ++r) {
      text_put(pen->target, p, (rows[r] & mask) ? fg : bg);
      room_step(p, down, &p, &down);
    }
  }
  room_step(pen->at, pen->dir, &pen->at, &pen->dir);
}

// A column of bg only: no bit is selected, so the foreground never shows.
void text_blank_column(TextPen* pen, uint16_t bg) {
  text_column(pen, 0, 0, COLOR_TRANSPARENT, bg);
}

}  // namespace

unsigned text_width(const char* text) {
  unsigned n = 0;
  if (text) {
    while (text[n] != '\0') ++n;
  }
  return 8u * n;
}

void text_draw(const char* text, PixelRef start, Direction dir, uint16_t fg, uint16_t bg, DrawTarget target) {
  if (!text) return;
  TextPen pen = {start, dir, target};
  for (const char* s = text; *s != '\0'; ++s) {
    unsigned char c = static_cast<unsigned char>(*s);
    for (unsigned mask = 0x80; mask != 0; mask >>= 1) text_column(&pen, c, mask, fg, bg);
  }
}

void text_draw_window(const char* text, PixelRef start, Direction dir, uint16_t fg, uint16_t bg,
                      DrawTarget target, unsigned lead, unsigned skip, unsigned width) {
  TextPen pen = {start, dir, target};
  const char* s = text ? text : "";

  while (lead > 0 && width > 0) {
    text_blank_column(&pen, bg);
    --lead;
    --width;
  }

  while (skip >= 8 && *s != '\0') {
    ++s;
    skip -= 8;
  }

  for (; *s != '\0'; ++s) {
    unsigned char c = static_cast<unsigned char>(*s);
    for (unsigned mask = 0x80; mask != 0; mask >>= 1) {
      if (width == 0) return;
      if (skip > 0) {
        --skip;
        continue;
      }
      text_column(&pen, c, mask, fg, bg);
      --width;
    }
  }

  if (bg >= COLOR_TRANSPARENT) return;
  while (width > 0) {
    text_blank_column(&pen, bg);
    --width;
  }
}
