// The program clock: seconds since a reference the operator can move ("Time"),
// and the interval-timer rule shared by the stepping effects.
// Read by scripts, effects, movies, tickers and the waypoint camera.
#pragma once
#include <cstdint>

struct ProgramClock {
  uint64_t base_tick;  // tick counter (ms) at the last re-basing
  double offset;       // clock value at the last re-basing
};

struct IntervalTimer {
  double interval;  // 0 when stopped
  double last_run;  // clock value read just before the latest step
};

double clock_now();
void clock_set(double value);
// The clock value for a given tick counter reading (what clock_now computes).
double clock_value_at(uint64_t tick);

void interval_timer_start(IntervalTimer* t, double requested, double minimum, double maximum);
void interval_timer_stop(IntervalTimer* t);
// 1 when a step is due now (and last_run moves to now), 0 otherwise.
int interval_timer_poll(IntervalTimer* t, double threshold);
