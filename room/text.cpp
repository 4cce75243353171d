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

// Stores dots first..first+n-1 of a glyph column on n lamps from lamp on,
// offset apart in the surface's array.
void text_store_dots(Shade* lamp, int offset, const unsigned char* rows, int first, int n, unsigned mask,
                     uint16_t fg, uint16_t bg) {
  if (fg < COLOR_TRANSPARENT && bg < COLOR_TRANSPARENT) {
    // Both opaque: every dot is stored, the shade picked without a jump.
    const unsigned f = fg, b = bg;
    for (int r = first; r < first + n; ++r, lamp += offset) {
      const unsigned set = (rows[r] & mask) != 0;
      *lamp = static_cast<Shade>(b ^ ((f ^ b) & (0u - set)));
    }
    return;
  }
  for (int r = first; r < first + n; ++r, lamp += offset) {
    uint16_t colour = (rows[r] & mask) ? fg : bg;
    if (colour < COLOR_TRANSPARENT) *lamp = static_cast<Shade>(colour);
  }
}

// Draws one column of glyph c at the pen and advances the pen one lamp.
// mask selects the column bit (0x80 the leftmost); a mask of 0 draws all bg.
// The column is stored run by run, one straight piece per surface it crosses;
// where a step gives none the rest of the column falls nowhere.
void text_column(TextPen* pen, unsigned char c, unsigned mask, uint16_t fg, uint16_t bg) {
  const unsigned char* rows = FONT_GLYPHS[c];
  // With both colours transparent nothing is written; only the pen moves.
  if (fg < COLOR_TRANSPARENT || bg < COLOR_TRANSPARENT) {
    RoomBuffer* buf = pen->target == DRAW_DISPLAY ? &room_display : &room_content;
    PixelRef p = pen->at;
    Direction down = direction_rotate(pen->dir, +2);
    RoomRun run;
    int r = 0;
    while (r < FONT_HEIGHT && room_run(p, down, &run)) {
      const int cols = surface_columns(p.surface);
      const int n = run.length < FONT_HEIGHT - r ? run.length : FONT_HEIGHT - r;
      Shade* lamp = room_buffer_surface(buf, p.surface) + p.y * cols + p.x;
      text_store_dots(lamp, run.dy * cols + run.dx, rows, r, n, mask, fg, bg);
      r += n;
      if (r == FONT_HEIGHT) break;
      // Over the edge from the run's last lamp.
      PixelRef last = p;
      last.x = static_cast<uint16_t>(p.x + (n - 1) * run.dx);
      last.y = static_cast<uint16_t>(p.y + (n - 1) * run.dy);
      room_step(last, down, &p, &down);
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
