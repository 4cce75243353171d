// Frame pacing: the maxfps= option, the frame schedule, and how long the
// window may rest between passes given the scripts and timers.
#include "app/pacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/app.h"
#include "command/script.h"
#include "platform/clock.h"

namespace {

void parse(std::vector<std::string> args) {
  args.insert(args.begin(), "VeloraPreview");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  app_parse_options((int)args.size(), argv.data());
}

TEST(PacingOption, DefaultClampAndIgnoredValues) {
  struct Case {
    std::vector<std::string> args;
    int max_fps;
  } cases[] = {
      {{}, 60},
      {{"maxfps=0"}, 0},
      {{"MAXFPS=144"}, 144},
      {{"maxfps=1"}, 1},
      {{"maxfps=1000"}, 1000},
      {{"maxfps=5000"}, 1000},
      {{"maxfps=99999999999999999999"}, 1000},
      {{"maxfps=-3"}, 0},
      {{"maxfps=junk"}, 60},  // no number: ignored, not read as 0 (unlimited)
      {{"maxfps="}, 60},
      {{"maxfps=30", "maxfps=90"}, 90},
      {{"fps=10"}, 60},  // the headless frame rate is another option
  };
  for (const Case& c : cases) {
    app_config_defaults();
    parse(c.args);
    EXPECT_EQ(pacing_max_fps, c.max_fps) << (c.args.empty() ? "(none)" : c.args.back());
  }
  app_config_defaults();
}

TEST(FrameSchedule, SlotsAtTheRateWithoutBursts) {
  FrameSchedule s;
  frame_schedule_start(&s, 50, 1000.0);  // a slot every 20 ms
  EXPECT_TRUE(frame_schedule_take(&s, 1000.0));
  EXPECT_FALSE(frame_schedule_take(&s, 1000.0));
  EXPECT_DOUBLE_EQ(frame_schedule_wait_ms(&s, 1005.0), 15.0);
  EXPECT_FALSE(frame_schedule_take(&s, 1019.0));
  // A late pass takes the slot; the next one stays on the 20 ms grid.
  EXPECT_TRUE(frame_schedule_take(&s, 1023.0));
  EXPECT_DOUBLE_EQ(frame_schedule_wait_ms(&s, 1023.0), 17.0);
  // After a stall of many slots: one frame, then a full period of rest.
  EXPECT_TRUE(frame_schedule_take(&s, 1500.0));
  EXPECT_FALSE(frame_schedule_take(&s, 1501.0));
  EXPECT_DOUBLE_EQ(frame_schedule_wait_ms(&s, 1500.0), 20.0);
  // 100 passes a millisecond apart at 60 frames a second: 6 frames.
  frame_schedule_start(&s, 60, 0.0);
  int frames = 0;
  for (int t = 0; t < 100; ++t) frames += frame_schedule_take(&s, t);
  EXPECT_EQ(frames, 6);
}

TEST(FrameSchedule, UnlimitedDrawsEveryPassAndNeverWaits) {
  FrameSchedule s;
  frame_schedule_start(&s, 0, 0.0);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(frame_schedule_take(&s, 1.0));
  EXPECT_EQ(frame_schedule_wait_ms(&s, 1.0), 0.0);
  EXPECT_EQ(pacing_rest_limit_ms(&s, 1.0, 0.0, HUGE_VAL), 0);
}

class RestLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script_clear_pending();
    script_set_state(SCRIPT_RUNNING);
    frame_schedule_start(&schedule, 50, 0.0);
    frame_schedule_take(&schedule, 0.0);  // next slot at 20 ms
  }
  void TearDown() override {
    script_clear_pending();
    script_set_state(SCRIPT_RUNNING);
  }
  FrameSchedule schedule;
};

TEST_F(RestLimitTest, ShortestOfSlotScriptWakeAndTimer) {
  struct Case {
    const char* name;
    const char* pending;  // script text
    ScriptRunState state;
    double wake;      // script wake time (clock seconds)
    double next_due;  // next timer step (clock seconds)
    double now_ms;
    int limit;
  } cases[] = {
      // The clock reads 10 s throughout.
      {"idle: until the slot", "", SCRIPT_RUNNING, 0, HUGE_VAL, 4.0, 16},
      {"slot due: no rest", "", SCRIPT_RUNNING, 0, HUGE_VAL, 20.0, 0},
      {"lines ready: no rest", "ColorSet 9\n", SCRIPT_RUNNING, 0, HUGE_VAL, 4.0, 0},
      {"stopped script with lines: rest", "ColorSet 9\n", SCRIPT_STOPPED, 0, HUGE_VAL, 4.0, 16},
      {"waiting script wakes first", "ColorSet 9\n", SCRIPT_WAITING, 10.0055, HUGE_VAL, 4.0, 6},
      {"waiting script wakes after the slot", "x\n", SCRIPT_WAITING, 11.0, HUGE_VAL, 4.0, 16},
      {"waiting script already due", "x\n", SCRIPT_WAITING, 9.0, HUGE_VAL, 4.0, 0},
      {"timer step first", "", SCRIPT_RUNNING, 0, 10.003, 4.0, 3},
      {"timer step due", "", SCRIPT_RUNNING, 0, 10.0, 4.0, 0},
      {"timer set back by Time (due now)", "", SCRIPT_RUNNING, 0, -HUGE_VAL, 4.0, 0},
      {"not a number is no limit", "", SCRIPT_RUNNING, 0, NAN, 4.0, 16},
  };
  for (const Case& c : cases) {
    script_set_pending(c.pending);
    script_set_state(c.state);
    script_set_wake_time(c.wake);
    EXPECT_EQ(pacing_rest_limit_ms(&schedule, c.now_ms, 10.0, c.next_due), c.limit) << c.name;
  }
}

// Interval timers note when they fall due next, for the rest to end in time.
TEST(ClockNextDue, TimersNoteTheirNextStep) {
  clock_set(50.0);
  EXPECT_EQ(clock_take_next_due(), -HUGE_VAL);  // re-based: look at everything again
  EXPECT_EQ(clock_take_next_due(), HUGE_VAL);   // taken: nothing noted since
  IntervalTimer slow = {0.0, 0.0}, fast = {0.0, 0.0}, stopped = {0.0, 0.0};
  interval_timer_start(&slow, 2.0, 0.1, 10.0);
  EXPECT_LE(clock_take_next_due(), clock_now());  // due at once
  interval_timer_start(&fast, 0.5, 0.1, 10.0);
  clock_take_next_due();
  ASSERT_EQ(interval_timer_poll(&slow, 0.05), 1);
  ASSERT_EQ(interval_timer_poll(&fast, 0.05), 1);
  interval_timer_poll(&stopped, 0.05);
  const double due = clock_take_next_due();
  EXPECT_DOUBLE_EQ(due, fast.last_run + 0.5);
  interval_timer_poll(&slow, 0.05);  // not due: notes its step all the same
  EXPECT_DOUBLE_EQ(clock_take_next_due(), slow.last_run + 2.0);
  // Another schedule asks for itself; the earliest request wins.
  clock_wake_by(clock_now() + 5.0);
  clock_wake_by(clock_now() + 0.25);
  EXPECT_NEAR(clock_take_next_due(), clock_now() + 0.25, 0.01);
}

}  // namespace
