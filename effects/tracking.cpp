// The tracking cross: four arms of size lamps from the centre (downleft, upleft,
// upright, downright), each in the foreground with a background tip, and a
// background border on the inner side of every arm lamp. Arms follow room_step,
// so near a wall they fold up onto it.
#include "effects/tracking.h"

#include "render/camera.h"
#include "room/step.h"

namespace {

const double LAMPS_PER_UNIT = 7.142857142857142;  // one lamp is 0.14 units

uint8_t mark_size = 0;
uint16_t mark_foreground = 0;
uint16_t mark_background = 0;

void put(PixelRef p, uint16_t shade) {
  if (shade < COLOR_TRANSPARENT) room_set_display_pixel(p, static_cast<Shade>(shade));
}

// The lamp one step from p in direction d, without moving p.
void put_beside(PixelRef p, Direction d, uint16_t shade) {
  PixelRef q;
  Direction unused;
  room_step(p, d, &q, &unused);
  put(q, shade);
}

// A coordinate in lamps, truncated towards zero and clamped to 0..hi.
int lamp_coordinate(double v, int hi) {
  if (!(v > -1.0)) return 0;  // also catches NaN
  if (v >= hi) return hi;
  return static_cast<int>(v);
}

void draw_arm(PixelRef centre, Direction d) {
  PixelRef p = centre;
  const int size = mark_size;
  for (int j = 0; j < size; ++j) {
    room_step(p, d, &p, &d);
    const bool tip = j == size - 1;
    if (!tip) put(p, mark_foreground);
    if (mark_background >= COLOR_TRANSPARENT) continue;
    if (tip) put(p, mark_background);
    put_beside(p, direction_rotate(d, +3), mark_background);
    put_beside(p, direction_rotate(d, -3), mark_background);
    if (!tip) {
      put_beside(p, direction_rotate(d, +2), mark_background);
      put_beside(p, direction_rotate(d, -2), mark_background);
    }
  }
}

}  // namespace

PixelRef tracking_centre() {
  PixelRef c;
  c.surface = SURFACE_B;
  c.x = static_cast<uint16_t>(lamp_coordinate(camera_position.x * LAMPS_PER_UNIT, 103));
  c.y = static_cast<uint16_t>(lamp_coordinate(80 - camera_position.y * LAMPS_PER_UNIT, 79));
  return c;
}

void tracking_start(int size, int foreground, int background) {
  mark_size = static_cast<uint8_t>(clamp_int(static_cast<int8_t>(size), 2, 10));
  mark_foreground = static_cast<uint16_t>(foreground);
  mark_background = static_cast<uint16_t>(background);
  tracking_draw();
}

void tracking_stop() { mark_size = 0; }

void tracking_idle() {
  if (mark_size != 0) tracking_draw();
}

void tracking_draw() {
  const PixelRef centre = tracking_centre();
  put(centre, mark_foreground);
  for (int n = 0; n < 8; n += 2) draw_arm(centre, direction_rotate(DIR_DOWNLEFT, n));
}

int tracking_size() { return mark_size; }
