// The mapping animation in double precision. The pixel map and the pre map do
// not change between frames, so their result is computed for every lamp once
// per start; a frame then only shifts, folds and scales. A frame depends on
// nothing but the maps and the frame counter's low 5 bits, so each of the (at
// most 32) different frames is computed once and copied from then on.
#include "effects/anim.h"

#include <cmath>
#include <cstring>

#include "platform/clock.h"

namespace {

const double ANIM_INTERVAL_MIN = 0.02;
const double ANIM_INTERVAL_MAX = 2.0;
const double ANIM_POLL_THRESHOLD = 0.01;

int pixel_map_no = 0;
int pre_map_no = 0;
int number_map_no = 0;
int post_map_no = 0;
uint32_t frame_counter = 0;
IntervalTimer anim_timer = {0.0, 0.0};

// pre = fold(base) of every lamp in storage order, for the maps of the last start.
double pre_values[ROOM_LAMP_COUNT];
bool pre_values_ready = false;

const int FRAME_KINDS = 32;
Shade frame_cache[FRAME_KINDS][ROOM_LAMP_COUNT];
uint32_t frames_cached = 0;  // bit k set: frame_cache[k] holds frame k

// Which cached frame frame n is: without a number map every frame is the same.
int frame_kind(uint32_t n) { return (number_map_no == 1 || number_map_no == 2) ? static_cast<int>(n & 31u) : 0; }

// float_mod's arithmetic, inlined so that the divisions by the constants 2
// and 4 become exact multiplications: the results are bit for bit the same.
inline double wrap(double a, double b) {
  double q = a / b;
  double t = std::trunc(q);
  if (a >= 0) return b * (q - t);
  return b * (q - t + 1);
}

inline double reflect(double t) { return t > 1.0 ? 2.0 - t : t; }

// A triangle wave: fold(v) for the multiplier 5 or 9.
double triangle(double v, double k) {
  return reflect(wrap(k * v + 1.0, 4.0) - 1.0);
}

Shade to_shade(double post) {
  double s = (post + 1.0) * 127.5;
  // The maps keep post in -1..1; anything else is cut to the low 8 bits as the
  // integer would be, without converting a value outside int.
  if (!(s > -2147483648.0 && s < 2147483648.0)) return 0;
  return static_cast<Shade>(static_cast<int>(s) & 0xff);
}

Shade finish(double pre, uint32_t n) {
  return to_shade(anim_fold(anim_shift(pre, n, number_map_no), post_map_no));
}

void compute_pre_values() {
  double* out = pre_values;
  for (int s = SURFACE_W1; s <= SURFACE_B; ++s) {
    const SurfaceId surface = static_cast<SurfaceId>(s);
    for (int y = 0; y < surface_rows(surface); ++y) {
      for (int x = 0; x < surface_columns(surface); ++x) {
        PixelRef p = {surface, static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
        *out++ = anim_fold(anim_base(pixel_map_no, p), pre_map_no);
      }
    }
  }
  pre_values_ready = true;
}

}  // namespace

double anim_base(int pixel_map, PixelRef p) {
  const double x = p.x;
  const double y = p.y;
  const bool wide_wall = p.surface == SURFACE_W1 || p.surface == SURFACE_W3;
  const bool narrow_wall = p.surface == SURFACE_W2 || p.surface == SURFACE_W4;
  const bool ceiling = p.surface == SURFACE_D;
  const bool floor = p.surface == SURFACE_B;
  switch (pixel_map) {
    case 0:  // diagonal
      if (wide_wall) return x / 103 + y / 31 - 1;
      if (narrow_wall) return y / 31 - x / 79;
      if (ceiling) return -std::fabs(x / 103 + y / 79 - 1);
      if (floor) return std::fabs(x / 103 - y / 79);
      return 0.0;
    case 1:  // diamond around the surface's centre
      if (wide_wall) return std::fabs(2 * x / 103 - 1) + std::fabs(2 * y / 31 - 1) - 1;
      if (narrow_wall) return std::fabs(2 * x / 79 - 1) + std::fabs(2 * y / 31 - 1) - 1;
      if (ceiling || floor) return std::fabs(2 * x / 103 - 1) + std::fabs(2 * y / 79 - 1) - 1;
      return 0.0;
    case 2:  // across, by column
      if (narrow_wall) return 1 - 2 * x / 79;
      if (wide_wall || ceiling || floor) return 2 * x / 103 - 1;
      return 0.0;
    case 3:  // down, by row
      if (wide_wall || narrow_wall) return 2 * y / 31 - 1;
      if (ceiling || floor) return 2 * y / 79 - 1;
      return 0.0;
    default:
      return 0.0;
  }
}

double anim_fold(double v, int map) {
  if (map == 1) return triangle(v, 5.0);
  if (map == 2) return triangle(v, 9.0);
  return v;
}

double anim_shift(double v, uint32_t n, int map) {
  const double step = static_cast<double>(n & 31u) / 8;
  if (map == 1) return wrap(v + 1 + step, 2.0) - 1;
  if (map == 2) {
    return reflect(wrap(v + 1 + step, 4.0) - 1);
  }
  return v;
}

void anim_start(int pixel_map, int pre_map, int number_map, int post_map, double interval) {
  interval_timer_start(&anim_timer, interval, ANIM_INTERVAL_MIN, ANIM_INTERVAL_MAX);
  pixel_map_no = pixel_map;
  pre_map_no = pre_map;
  number_map_no = number_map;
  post_map_no = post_map;
  frame_counter = 0;
  frames_cached = 0;
  compute_pre_values();
}

void anim_stop() { interval_timer_stop(&anim_timer); }

void anim_idle() {
  if (interval_timer_poll(&anim_timer, ANIM_POLL_THRESHOLD)) anim_frame();
}

Shade anim_pixel_value(PixelRef p) {
  return finish(anim_fold(anim_base(pixel_map_no, p), pre_map_no), frame_counter);
}

void anim_frame() {
  // The shade of a lamp depends on nothing but its place and the frame, so
  // filling the lamps in storage order stores exactly what a per-lamp map would.
  const int kind = frame_kind(frame_counter);
  Shade* frame = frame_cache[kind];
  if ((frames_cached & (1u << kind)) == 0) {
    if (!pre_values_ready) compute_pre_values();
    for (int i = 0; i < ROOM_LAMP_COUNT; ++i) frame[i] = finish(pre_values[i], frame_counter);
    frames_cached |= 1u << kind;
  }
  std::memcpy(&room_content, frame, sizeof(RoomBuffer));
  ++frame_counter;
}

double anim_interval() { return anim_timer.interval; }
uint32_t anim_frame_counter() { return frame_counter; }
