#include "platform/clock.h"

#include <cmath>

#include "platform/platform.h"

static ProgramClock program_clock = {0, 0.0, 0, 0, 0};
static double next_due = HUGE_VAL;

void clock_wake_by(double t) {
  if (t < next_due) next_due = t;
}

double clock_take_next_due() {
  const double due = next_due;
  next_due = HUGE_VAL;
  return due;
}

double clock_value_at(uint64_t tick) {
  // The elapsed part stays 64 bits wide: a 32-bit signed difference would turn
  // negative after 2^31 ms (about 24.8 days) and throw the clock back.
  int64_t elapsed_ms = (int64_t)(tick - program_clock.base_tick);
  return (double)elapsed_ms * 0.001 + program_clock.offset;
}

double clock_now() {
  if (program_clock.frames_per_second > 0) {
    // Counted from the re-basing, not summed step by step, so no rounding
    // error piles up: frame n reads exactly offset + n / fps.
    const int64_t frames = program_clock.frame - program_clock.base_frame;
    return (double)frames / program_clock.frames_per_second + program_clock.offset;
  }
  return clock_value_at(platform_ticks_ms());
}

void clock_set(double value) {
  program_clock.base_tick = platform_ticks_ms();
  program_clock.base_frame = program_clock.frame;
  program_clock.offset = value;
  next_due = -HUGE_VAL;
}

void clock_use_fixed_step(int frames_per_second) {
  const double now = clock_now();
  program_clock.frames_per_second = frames_per_second > 0 ? frames_per_second : 0;
  clock_set(now);
}

void clock_step_frame() {
  if (program_clock.frames_per_second > 0) program_clock.frame++;
}

void interval_timer_start(IntervalTimer* t, double requested, double minimum, double maximum) {
  double v = requested;
  if (!(v >= minimum)) v = minimum;  // also catches NaN
  if (v > maximum) v = maximum;
  t->interval = v;
  // Due at once: the first step runs on the next poll. (now - v) + v can round
  // to just above now, which would hold the first step back until the clock
  // moves on; step last_run down to the next double below until it cannot.
  const double now = clock_now();
  t->last_run = now - v;
  while (t->last_run + v > now) t->last_run = std::nextafter(t->last_run, -HUGE_VAL);
  clock_wake_by(now);
}

void interval_timer_stop(IntervalTimer* t) { t->interval = 0.0; }

int interval_timer_poll(IntervalTimer* t, double threshold) {
  if (!(t->interval >= threshold)) return 0;  // stopped, or not a number
  double now = clock_now();
  const int due = now >= t->last_run + t->interval;
  if (due) t->last_run = now;
  clock_wake_by(t->last_run + t->interval);
  return due;
}
