// The worms: each move may turn the worm by 45 degrees and drift its shade
// (each with a chance of 511 in 32768), steps one lamp, is reborn at a random
// lamp when the step falls off a surface corner, and paints the lamp it reached.
#include "effects/worms.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "room/step.h"

namespace {

const double WORMS_INTERVAL_MIN = 0.02;
const double WORMS_INTERVAL_MAX = 2.0;
const double WORMS_POLL_THRESHOLD = 0.01;
const int WORMS_EVENT_BELOW = 511;  // a turn or a drift happens when a draw is below this

Worm worms[WORMS_MAX];
int worm_count = 0;
IntervalTimer worms_timer = {0.0, 0.0};

}  // namespace

PixelRef worm_random_pixel() {
  PixelRef p;
  p.surface = static_cast<uint8_t>(platform_random() % SURFACE_COUNT + 1);
  p.x = static_cast<uint16_t>(platform_random() % surface_columns(p.surface));
  p.y = static_cast<uint16_t>(platform_random() % surface_rows(p.surface));
  return p;
}

Direction worm_random_direction() {
  int d = platform_random() % 8 + 1;
  if (d >= 5) ++d;
  return static_cast<Direction>(d);
}

void worms_start(int count, double interval) {
  worm_count = clamp_int(count, WORMS_MIN, WORMS_MAX);
  interval_timer_start(&worms_timer, interval, WORMS_INTERVAL_MIN, WORMS_INTERVAL_MAX);
  for (int i = 0; i < worm_count; ++i) {
    worms[i].head = worm_random_pixel();
    worms[i].direction = worm_random_direction();
    worms[i].shade = static_cast<uint8_t>(platform_random() & 0xff);
  }
}

void worms_stop() { interval_timer_stop(&worms_timer); }

void worms_idle() {
  if (interval_timer_poll(&worms_timer, WORMS_POLL_THRESHOLD)) worms_step();
}

void worms_step() {
  for (int i = 0; i < worm_count; ++i) {
    Worm& w = worms[i];
    if (platform_random() < WORMS_EVENT_BELOW) {
      w.direction = direction_rotate(w.direction, (platform_random() & 1) ? +1 : -1);
    }
    if (platform_random() < WORMS_EVENT_BELOW) {
      w.shade = static_cast<uint8_t>(clamp_int(w.shade + platform_random() % 65 - 32, 0, 255));
    }
    room_step(w.head, w.direction, &w.head, &w.direction);
    if (!pixel_valid(w.head)) {
      w.head = worm_random_pixel();
      w.direction = worm_random_direction();
    }
    room_set_pixel(w.head, w.shade);
  }
}

int worms_count() { return worm_count; }
double worms_interval() { return worms_timer.interval; }
const Worm* worms_table() { return worms; }
