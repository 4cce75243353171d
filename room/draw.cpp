// Drawing primitives on room_content. Shapes are walked with room_step so they
// fold over the edges of the box; writes that reach none are dropped.
#include "room/draw.h"

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "room/step.h"

static_assert(sizeof(RoomBuffer) == ROOM_LAMP_COUNT, "lamp stores carry no padding");

void room_fill(Shade v) { memset(&room_content, v, sizeof(RoomBuffer)); }

void room_fill_random(Shade lo, Shade hi) {
  if (lo > hi) {
    Shade t = lo;
    lo = hi;
    hi = t;
  }
  const int range = hi - lo;
  // Equal bounds leave an empty range (lo + r mod 0 has no value): every lamp
  // then gets that one shade.
  if (range == 0) {
    room_fill(lo);
    return;
  }
  // The buffer holds the surfaces W1..B in order, each row-major, so walking
  // it bytewise visits the lamps in surface, row, column order.
  Shade* lamp = reinterpret_cast<Shade*>(&room_content);
  for (size_t i = 0; i < sizeof(RoomBuffer); i++) lamp[i] = (Shade)(lo + platform_random() % range);
}

void room_draw_line(PixelRef start, Direction d, unsigned count, Shade v) {
  PixelRef p = start;
  Direction dir = d;
  for (unsigned i = 0; i < count; i++) {
    room_set_pixel(p, v);
    room_step(p, dir, &p, &dir);
  }
}

void room_draw_rect(PixelRef start, Direction d, unsigned width, unsigned height, Shade v) {
  Direction across = direction_rotate(d, 2);
  PixelRef row_start = start;
  for (unsigned j = 0; j < height; j++) {
    // Each row runs along the current across direction turned back, so rows
    // turn with it when the row starts fold over an edge.
    Direction along = direction_rotate(across, -2);
    PixelRef p = row_start;
    for (unsigned i = 0; i < width; i++) {
      room_set_pixel(p, v);
      room_step(p, along, &p, &along);
    }
    room_step(row_start, across, &row_start, &across);
  }
}

void room_draw_image(PixelRef start, Direction d, int width, int height,
                     const unsigned char* pixels) {
  if (!pixels || width <= 0 || height <= 0) return;
  const size_t stride = ((size_t)width * 3 + 3) & ~(size_t)3;
  Direction across = direction_rotate(d, 2);
  PixelRef row_start = start;
  for (int j = 0; j < height; j++) {
    const unsigned char* src = pixels + (size_t)j * stride;
    Direction along = direction_rotate(across, -2);
    PixelRef p = row_start;
    for (int i = 0; i < width; i++, src += 3) {
      room_set_pixel(p, (Shade)((src[0] + src[1] + src[2]) / 3));
      room_step(p, along, &p, &along);
    }
    room_step(row_start, across, &row_start, &across);
  }
}

void room_for_each(LampVisitor fn, int user) {
  if (!fn) return;
  for (int s = SURFACE_W1; s <= SURFACE_B; s++) {
    Shade* lamps = room_buffer_surface(&room_content, (SurfaceId)s);
    const int cols = surface_columns((SurfaceId)s);
    const int rows = surface_rows((SurfaceId)s);
    PixelRef p;
    p.surface = (uint8_t)s;
    for (int y = 0; y < rows; y++) {
      p.y = (uint16_t)y;
      for (int x = 0; x < cols; x++) {
        p.x = (uint16_t)x;
        // Stored at once: later lamps of this pass see the new value.
        lamps[y * cols + x] = fn(p, user);
      }
    }
  }
}
