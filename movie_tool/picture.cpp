// Drawing the frame and template pictures: lamp squares, then outlines on the
// borders between surfaces, then the surface names in the built-in font.
#include "movie_tool/picture.h"

#include <cstring>

#include "room/font.h"

namespace {

struct Rgb {
  unsigned char r, g, b;
};

const Rgb OUTLINE = {255, 190, 0};
const Rgb LABEL = {255, 230, 60};

void put(Picture* p, int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= p->width || y >= p->height) return;
  unsigned char* d = &p->rgb[((size_t)y * p->width + x) * 3];
  d[0] = c.r;
  d[1] = c.g;
  d[2] = c.b;
}

// Which part of the layout a place belongs to: one per surface, and the two
// halves of ceiling and floor of the stream apart; 0 for an unused place.
int region(RoomLayout layout, int f, int c) {
  const PixelRef p = layout_lamp(layout, f, c);
  if (p.surface == SURFACE_NONE) return 0;
  if (layout == LAYOUT_STREAM && (p.surface == SURFACE_D || p.surface == SURFACE_B)) {
    return p.surface * 2 + (c >= 184 ? 1 : 0);
  }
  if (layout == LAYOUT_SLOT && p.surface == SURFACE_B) {
    // The floor is reached from each wall: one part per wall above it.
    return 20 + layout_lamp(layout, 0, c).surface;
  }
  return p.surface * 2;
}

void draw_outlines(Picture* p, RoomLayout layout, int rows, int columns, int scale) {
  for (int f = 0; f < rows; f++) {
    for (int c = 0; c < columns; c++) {
      const int r = region(layout, f, c);
      if (r == 0) continue;
      const bool left = c == 0 || region(layout, f, c - 1) != r;
      const bool right = c + 1 == columns || region(layout, f, c + 1) != r;
      const bool top = f == 0 || region(layout, f - 1, c) != r;
      const bool bottom = f + 1 == rows || region(layout, f + 1, c) != r;
      const int x0 = c * scale, y0 = f * scale;
      for (int k = 0; k < scale; k++) {
        if (left) put(p, x0, y0 + k, OUTLINE);
        if (right) put(p, x0 + scale - 1, y0 + k, OUTLINE);
        if (top) put(p, x0 + k, y0, OUTLINE);
        if (bottom) put(p, x0 + k, y0 + scale - 1, OUTLINE);
      }
    }
  }
}

void draw_text(Picture* p, int x, int y, const char* text, int dot, Rgb c) {
  for (; *text; text++, x += FONT_WIDTH * dot) {
    const unsigned char* glyph = FONT_GLYPHS[(unsigned char)*text];
    for (int gy = 0; gy < FONT_HEIGHT; gy++) {
      for (int gx = 0; gx < FONT_WIDTH; gx++) {
        if (!(glyph[gy] & (0x80 >> gx))) continue;
        for (int k = 0; k < dot * dot; k++) put(p, x + gx * dot + k % dot, y + gy * dot + k / dot, c);
      }
    }
  }
}

const char* surface_code(int s) {
  static const char* const codes[] = {"", "W1", "W2", "W3", "W4", "D", "B"};
  return s >= 1 && s <= 6 ? codes[s] : "";
}

// Each part's name, in its top-left corner (dot: the font's dot size).
void draw_labels(Picture* p, RoomLayout layout, int rows, int scale, int dot) {
  bool done[32] = {};
  for (int f = 0; f < rows; f++) {
    for (int c = 0; c < LAYOUT_COLUMNS; c++) {
      const int r = region(layout, f, c);
      if (r == 0 || r >= 32 || done[r]) continue;
      done[r] = true;
      const PixelRef lamp = layout_lamp(layout, f, c);
      draw_text(p, c * scale + 2 * dot, f * scale + 2 * dot, surface_code(lamp.surface), dot, LABEL);
    }
  }
}

void alloc(Picture* p, int width, int height) {
  p->width = width;
  p->height = height;
  p->rgb.assign((size_t)width * height * 3, 0);
}

}  // namespace

void picture_of_frame(const MovieFrame* frame, int scale, int layout, Picture* out) {
  alloc(out, frame->width * scale, frame->height * scale);
  for (int y = 0; y < out->height; y++) {
    for (int x = 0; x < out->width; x++) {
      const unsigned char v = frame_get_value(frame, y / scale, x / scale, 0);
      put(out, x, y, Rgb{v, v, v});
    }
  }
  if (layout < 0) return;
  const RoomLayout l = (RoomLayout)layout;
  draw_outlines(out, l, layout_rows(l), LAYOUT_COLUMNS, scale);
  draw_labels(out, l, layout_rows(l), scale, 1);
}

// Row 0 red, column 0 blue, the lamp of both white: drawn over the outline,
// whose line they continue.
static bool origin_mark(PixelRef lamp, Rgb* colour) {
  if (lamp.x == 0 && lamp.y == 0) *colour = Rgb{255, 255, 255};
  else if (lamp.y == 0) *colour = Rgb{220, 40, 40};
  else if (lamp.x == 0) *colour = Rgb{40, 120, 255};
  else return false;
  return true;
}

void picture_template(RoomLayout layout, int scale, Picture* out) {
  const int rows = layout_rows(layout);
  alloc(out, LAYOUT_COLUMNS * scale, rows * scale);
  static const unsigned char SHADE[7] = {0, 96, 120, 96, 120, 70, 150};
  for (int f = 0; f < rows; f++) {
    for (int c = 0; c < LAYOUT_COLUMNS; c++) {
      const PixelRef lamp = layout_lamp(layout, f, c);
      if (lamp.surface == SURFACE_NONE) continue;
      const unsigned char v = SHADE[lamp.surface];
      const bool hidden = !layout_visible(layout, f, c);
      for (int k = 0; k < scale * scale; k++) {
        const int x = c * scale + k % scale, y = f * scale + k / scale;
        // Hidden places (a later column draws over their lamp): hatched.
        put(out, x, y, hidden && ((x + y) % 4 < 2) ? Rgb{30, 30, 30} : Rgb{v, v, v});
      }
    }
  }
  draw_outlines(out, layout, rows, LAYOUT_COLUMNS, scale);
  for (int f = 0; f < rows; f++) {
    for (int c = 0; c < LAYOUT_COLUMNS; c++) {
      Rgb mark;
      if (!layout_visible(layout, f, c) || !origin_mark(layout_lamp(layout, f, c), &mark)) continue;
      for (int k = 0; k < scale * scale; k++) put(out, c * scale + k % scale, f * scale + k / scale, mark);
    }
  }
  draw_labels(out, layout, rows, scale, scale);
}
