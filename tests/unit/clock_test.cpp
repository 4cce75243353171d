#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "platform/platform.h"

// Re-bases the clock to value and returns the tick it was based on, retrying
// until the tick counter did not move during the call.
static uint64_t set_clock_at_known_tick(double value) {
  for (int attempt = 0; attempt < 100; attempt++) {
    uint64_t before = platform_ticks_ms();
    clock_set(value);
    uint64_t after = platform_ticks_ms();
    if (before == after) return before;
  }
  ADD_FAILURE() << "tick counter never held still for a clock_set";
  return 0;
}

TEST(PlatformTicks, MonotonicMilliseconds) {
  uint64_t a = platform_ticks_ms();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  uint64_t b = platform_ticks_ms();
  EXPECT_GE(b - a, 25u);
  EXPECT_LT(b - a, 2000u);
}

TEST(ProgramClock, SetReturnsValueAndRunsInSeconds) {
  clock_set(100.0);
  EXPECT_NEAR(clock_now(), 100.0, 0.05);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  double t = clock_now();
  EXPECT_GE(t, 100.045);
  EXPECT_LT(t, 101.0);

  clock_set(0.0);
  EXPECT_NEAR(clock_now(), 0.0, 0.05);
  clock_set(-30.0);
  EXPECT_NEAR(clock_now(), -30.0, 0.05);
}

// Far from the last re-basing the elapsed part must keep growing: no jump back
// at 2^31 ms (24.8 days) and no wrap at 2^32 ms (49.7 days).
TEST(ProgramClock, ValueAtFarTicksNeverWraps) {
  const double base_value = 7.0;
  uint64_t base = set_clock_at_known_tick(base_value);
  const uint64_t offsets[] = {
      0,
      1,
      1000,
      (1ull << 31) - 1,
      1ull << 31,
      (1ull << 31) + 1000,
      (1ull << 32) - 1,
      1ull << 32,
      (1ull << 32) + 5,
      100ull * 86400 * 1000,   // 100 days
      3ull << 32,              // about 149 days
      3650ull * 86400 * 1000,  // ten years
  };
  double previous = -1e300;
  for (uint64_t d : offsets) {
    double v = clock_value_at(base + d);
    EXPECT_DOUBLE_EQ(v, base_value + (double)d * 0.001) << "offset " << d << " ms";
    EXPECT_GE(v, previous) << "offset " << d << " ms";
    previous = v;
  }
}

TEST(ProgramClock, ValueAtFollowsReBasing) {
  uint64_t base = set_clock_at_known_tick(-5.5);
  EXPECT_DOUBLE_EQ(clock_value_at(base), -5.5);
  EXPECT_DOUBLE_EQ(clock_value_at(base + 2500), -3.0);
  // The counter started on a large value: the difference is what counts.
  EXPECT_NEAR(clock_now() - clock_value_at(platform_ticks_ms()), 0.0, 0.01);
}

// Timer tests move the clock with clock_set instead of waiting.
class IntervalTimerTest : public ::testing::Test {
 protected:
  void SetUp() override { clock_set(1000.0); }
  // Puts the clock at value (real time runs on by a few ms at most).
  static void at(double value) { clock_set(value); }
  IntervalTimer t = {0.0, 0.0};
};

TEST_F(IntervalTimerTest, StartClampsInterval) {
  struct Case {
    double requested, expected;
  } cases[] = {
      {0.5, 0.5}, {0.02, 0.02}, {2.0, 2.0}, {0.001, 0.02}, {0.0, 0.02}, {-3.0, 0.02}, {7.0, 2.0}, {NAN, 0.02},
  };
  for (const Case& c : cases) {
    interval_timer_start(&t, c.requested, 0.02, 2.0);
    EXPECT_DOUBLE_EQ(t.interval, c.expected) << "requested " << c.requested;
  }
}

TEST_F(IntervalTimerTest, StartStepsOnNextPollThenEveryInterval) {
  interval_timer_start(&t, 0.5, 0.02, 2.0);
  EXPECT_NEAR(t.last_run, 1000.0 - 0.5, 0.05);
  EXPECT_EQ(interval_timer_poll(&t, 0.01), 1);
  double stepped = t.last_run;
  EXPECT_NEAR(stepped, 1000.0, 0.05);
  EXPECT_EQ(interval_timer_poll(&t, 0.01), 0);

  at(stepped + 0.45);
  EXPECT_EQ(interval_timer_poll(&t, 0.01), 0);
  at(stepped + 0.5);
  EXPECT_EQ(interval_timer_poll(&t, 0.01), 1);
  EXPECT_EQ(interval_timer_poll(&t, 0.01), 0);
}

TEST_F(IntervalTimerTest, StartIsDueAtOnceWhateverTheRounding) {
  // (now - interval) + interval rounds above now for some clock values; the
  // first poll must still step, even within the same millisecond.
  for (int ms = 0; ms < 20000; ms += 7) {
    for (double interval : {2.0, 0.02, 0.1, 0.5, 1.7, 10.0}) {
      at(ms * 0.001 + 0.0001);
      interval_timer_start(&t, interval, 0.02, 10.0);
      ASSERT_LE(t.last_run + t.interval, clock_now()) << ms << " " << interval;
    }
  }
}

TEST_F(IntervalTimerTest, LatePassRunsOneStepAndRestartsFromIt) {
  interval_timer_start(&t, 0.5, 0.02, 2.0);
  ASSERT_EQ(interval_timer_poll(&t, 0.01), 1);
  at(t.last_run + 2.5);  // four intervals late
  EXPECT_EQ(interval_timer_poll(&t, 0.01), 1);
  double late = t.last_run;
  EXPECT_EQ(interval_timer_poll(&t, 0.01), 0);  // missed steps are not made up
  at(late + 0.4);
  EXPECT_EQ(interval_timer_poll(&t, 0.01), 0);
  at(late + 0.5);
  EXPECT_EQ(interval_timer_poll(&t, 0.01), 1);
}

TEST_F(IntervalTimerTest, ThresholdDecidesRunning) {
  struct Case {
    double interval, threshold;
    int runs;
  } cases[] = {
      {0.01, 0.01, 1},   // equal to the threshold still runs
      {0.05, 0.05, 1},
      {0.1, 0.05, 1},
      {0.0, 0.01, 0},    // stopped
      {0.009, 0.01, 0},
      {NAN, 0.01, 0},    // not a number counts as stopped
  };
  for (const Case& c : cases) {
    t.interval = c.interval;
    t.last_run = -1e9;  // long overdue
    EXPECT_EQ(interval_timer_poll(&t, c.threshold), c.runs) << c.interval << " / " << c.threshold;
  }
}

TEST_F(IntervalTimerTest, StopKeepsLastRunAndNeverSteps) {
  interval_timer_start(&t, 0.1, 0.1, 10.0);
  ASSERT_EQ(interval_timer_poll(&t, 0.05), 1);
  double last = t.last_run;
  interval_timer_stop(&t);
  EXPECT_EQ(t.interval, 0.0);
  EXPECT_EQ(t.last_run, last);
  at(5000.0);
  EXPECT_EQ(interval_timer_poll(&t, 0.05), 0);
  EXPECT_EQ(t.last_run, last);
}

TEST_F(IntervalTimerTest, ClockSetBackDelaysByDistancePlusInterval) {
  interval_timer_start(&t, 0.5, 0.02, 2.0);
  ASSERT_EQ(interval_timer_poll(&t, 0.01), 1);
  double last = t.last_run;  // about 1000
  at(last - 10.0);           // back by 10 s
  EXPECT_EQ(interval_timer_poll(&t, 0.01), 0);
  at(last - 0.1);
  EXPECT_EQ(interval_timer_poll(&t, 0.01), 0);
  at(last + 0.4);
  EXPECT_EQ(interval_timer_poll(&t, 0.01), 0);
  EXPECT_EQ(t.last_run, last);  // the timer does not re-base itself
  at(last + 0.5);
  EXPECT_EQ(interval_timer_poll(&t, 0.01), 1);
}

TEST_F(IntervalTimerTest, ClockSetForwardStepsOnceThenContinues) {
  interval_timer_start(&t, 1.0, 0.1, 10.0);
  ASSERT_EQ(interval_timer_poll(&t, 0.05), 1);
  at(2000.0);
  EXPECT_EQ(interval_timer_poll(&t, 0.05), 1);
  EXPECT_NEAR(t.last_run, 2000.0, 0.05);
  EXPECT_EQ(interval_timer_poll(&t, 0.05), 0);
  at(t.last_run + 1.0);
  EXPECT_EQ(interval_timer_poll(&t, 0.05), 1);
}
