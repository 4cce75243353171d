// The program clock: seconds since a reference the operator can move ("Time"),
// and the interval-timer rule shared by the stepping effects.
// Read by scripts, effects, movies, tickers and the waypoint camera.
#pragma once
#include <cstdint>

struct ProgramClock {
  uint64_t base_tick;  // tick counter (ms) at the last re-basing
  double offset;       // clock value at the last re-basing
  // Fixed-step mode (headless rendering): frames_per_second > 0, and the
  // clock follows the frame counter instead of the tick counter.
  int frames_per_second;
  int64_t frame;       // frames stepped so far
  int64_t base_frame;  // frame counter at the last re-basing
};

struct IntervalTimer {
  double interval;  // 0 when stopped
  double last_run;  // clock value read just before the latest step
};

double clock_now();
void clock_set(double value);
// The clock value for a given tick counter reading (what clock_now computes).
double clock_value_at(uint64_t tick);

// Switches the clock to fixed steps: from now on it reads offset plus the
// frames stepped since the last re-basing divided by frames_per_second, so
// frame n of a render always sees the same time whatever the machine.
// 0 switches back to the tick counter.
void clock_use_fixed_step(int frames_per_second);
// Fixed-step mode only: the clock moves on by exactly one frame.
void clock_step_frame();

void interval_timer_start(IntervalTimer* t, double requested, double minimum, double maximum);
void interval_timer_stop(IntervalTimer* t);
// 1 when a step is due now (and last_run moves to now), 0 otherwise.
int interval_timer_poll(IntervalTimer* t, double threshold);

// The earliest clock time at which something periodic wants the next idle
// pass, as asked since the last clock_take_next_due (HUGE_VAL when nothing
// asked; clock_set makes it "now", so everything is looked at again). Interval
// timers ask on every start and poll; any other step with a schedule of its
// own asks with clock_wake_by. The window's frame pacing ends its rest between
// frames by then.
void clock_wake_by(double t);
double clock_take_next_due();
