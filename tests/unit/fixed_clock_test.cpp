// The fixed-step clock of headless rendering and the frame count of a render.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>
#include <thread>

#include "platform/clock.h"
#include "app/render_output.h"

namespace {

class FixedClockTest : public ::testing::Test {
 protected:
  void TearDown() override { clock_use_fixed_step(0); }
};

TEST_F(FixedClockTest, FrameNReadsExactlyOffsetPlusNOverFps) {
  struct Case {
    int fps;
    double start;
    long frames;
  } cases[] = {
      {25, 0.0, 2000}, {24, 0.0, 1000}, {30, 12.5, 900}, {60, -3.0, 600}, {1, 0.0, 90}, {240, 100.0, 5000},
  };
  for (const Case& c : cases) {
    clock_use_fixed_step(c.fps);
    clock_set(c.start);
    for (long n = 0; n <= c.frames; ++n) {
      // Counted, never summed: no rounding drift however long the render.
      ASSERT_DOUBLE_EQ(clock_now(), c.start + (double)n / c.fps) << c.fps << " fps, frame " << n;
      clock_step_frame();
    }
  }
}

TEST_F(FixedClockTest, RealTimeDoesNotMoveIt) {
  clock_use_fixed_step(25);
  clock_set(0.0);
  const double before = clock_now();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(clock_now(), before);
  clock_step_frame();
  EXPECT_DOUBLE_EQ(clock_now(), 0.04);
}

TEST_F(FixedClockTest, TimeCommandReBasesOnTheFrame) {
  clock_use_fixed_step(25);
  clock_set(0.0);
  for (int i = 0; i < 10; ++i) clock_step_frame();
  clock_set(100.0);  // what "Time 100" does
  EXPECT_DOUBLE_EQ(clock_now(), 100.0);
  for (int i = 0; i < 5; ++i) clock_step_frame();
  EXPECT_DOUBLE_EQ(clock_now(), 100.2);
  clock_set(-2.0);
  clock_step_frame();
  EXPECT_DOUBLE_EQ(clock_now(), -1.96);
}

TEST_F(FixedClockTest, SwitchingKeepsTheValueAndBackFollowsRealTime) {
  clock_set(50.0);
  clock_use_fixed_step(10);
  EXPECT_NEAR(clock_now(), 50.0, 0.05);
  const double fixed = clock_now();
  clock_step_frame();
  EXPECT_DOUBLE_EQ(clock_now(), fixed + 0.1);

  clock_use_fixed_step(0);
  EXPECT_NEAR(clock_now(), fixed + 0.1, 0.05);
  clock_step_frame();  // ignored on the tick counter
  EXPECT_NEAR(clock_now(), fixed + 0.1, 0.05);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_GE(clock_now(), fixed + 0.15);
}

// The effects' interval rule on the fixed clock: a timer steps on the same
// frames on every run, and never twice in one frame.
TEST_F(FixedClockTest, IntervalTimerStepsOnPredictableFrames) {
  struct Case {
    int fps;
    double interval;
    std::vector<int> first_steps;
  } cases[] = {
      {25, 0.1, {0, 3, 6, 9, 12}},    // 0.1 s is 2.5 frames: every third frame
      {25, 0.5, {0, 13, 26, 39}},     // 12.5 frames: every thirteenth
      {10, 0.25, {0, 3, 6, 9}},
      {100, 0.02, {0, 2, 4, 6, 8}},
  };
  for (const Case& c : cases) {
    clock_use_fixed_step(c.fps);
    clock_set(0.0);
    IntervalTimer t = {0.0, 0.0};
    interval_timer_start(&t, c.interval, 0.02, 10.0);
    std::vector<int> steps;
    for (int frame = 0; steps.size() < c.first_steps.size(); ++frame) {
      if (interval_timer_poll(&t, 0.01)) steps.push_back(frame);
      EXPECT_EQ(interval_timer_poll(&t, 0.01), 0);
      clock_step_frame();
    }
    EXPECT_EQ(steps, c.first_steps) << c.fps << " fps, interval " << c.interval;
  }
}

TEST(RenderFrameLimit, SecondsTimesFpsRoundedUp) {
  struct Case {
    bool given;
    double seconds;
    int fps;
    long frames;
  } cases[] = {
      {true, 2.0, 25, 50},    {true, 1.0, 30, 30},     {true, 0.1, 30, 3},  {true, 0.5, 25, 13},
      {true, 0.0, 25, 1},     {true, 86400.0, 240, 20736000},              {true, 1.0 / 3, 3, 1},
      {false, 0.0, 25, 1500}, {false, 5.0, 10, 600},  // without seconds=: 60 s
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render_frame_limit(c.given, c.seconds, c.fps), c.frames) << c.seconds << " s at " << c.fps;
  }
}

}  // namespace
