// The fifteen effect commands: their console lines to the letter, clamps,
// defaults, the settings they leave in the effects, and their results.
#include <gtest/gtest.h>

#include "tests/unit/test_support.h"

#include <string>
#include <vector>

#include "platform/clock.h"
#include "effects/anim.h"
#include "effects/life.h"
#include "effects/ticker.h"
#include "effects/tracking.h"
#include "effects/worms.h"
#include "room/draw.h"

namespace {

// Drives the effect commands by text and compares the result and the complete console output, then
// asks the effects themselves which settings they kept. The effects hold their state outside the
// fixture, so it is reset both before and after a test, and nothing keeps running into the next
// one. Inside a test the state carries over from call to call, and many expected lines depend on
// that order. The start, stop and step commands return 1, the ticker commands 0.
class EffectCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_clear();
    // Brings back the ticker defaults that the tests rely on: disabled, no position, 20 pixels
    // wide, color 255 on 0, speed 1 and reference time 0.
    ticker_init_all();
    anim_stop();
    life_stop();
    worms_stop();
    tracking_stop();
  }
  // Stops whatever the test started, so that tests in other fixtures do not meet a running effect.
  void TearDown() override { SetUp(); }

  // Runs line; expects its result and exactly the given console lines.
  void expect(const std::string& line, int result, const std::vector<std::string>& lines) {
    SCOPED_TRACE(line);
    console_clear();
    EXPECT_EQ(result, run(line));
    // Compares the whole list of rows, so an extra or missing line fails just like a wrong one.
    // The console was cleared above for this reason.
    EXPECT_EQ(lines, printed());
  }
};

// The interval is kept between 0.1 and 2 seconds, so 5 becomes 2 and 0.05 becomes 0.1; without one
// it is 0.1. Map numbers are not limited to known maps: -7 stays, a number too large for an int
// becomes 2147483647, and a word reads as 0. Words after the fifth argument are ignored.
TEST_F(EffectCommandsTest, AnimationMessagesAndClamps) {
  expect("AnimStart 0 0 1 0 0.5", 1,
         {"  animation started with interval 0.500000", "    pixel map: 0, pre map: 0, no. map: 1, post map: 0"});
  EXPECT_DOUBLE_EQ(0.5, anim_interval());
  expect("AnimStart 3 0 0 0 5", 1,
         {"  animation started with interval 2.000000", "    pixel map: 3, pre map: 0, no. map: 0, post map: 0"});
  expect("AnimStart", 1,
         {"  animation started with interval 0.100000", "    pixel map: 0, pre map: 0, no. map: 0, post map: 0"});
  expect("animstart -7 99999999999 x 2 0.05 trailing", 1,
         {"  animation started with interval 0.100000",
          "    pixel map: -7, pre map: 2147483647, no. map: 0, post map: 2"});
  expect("AnimStop", 1, {"  animation stopped"});
  // An interval of 0 is how a stopped effect shows itself; the life and worm tests rely on the
  // same rule.
  EXPECT_EQ(0.0, anim_interval());
}

// Here the interval runs from 0.1 to 10 seconds: 30 becomes 10 and 0.01 becomes 0.1. LifeStep
// works without a started game and changes the room at once, which the lamp check after it
// confirms.
TEST_F(EffectCommandsTest, LifeMessagesAndClamps) {
  room_fill(255);
  expect("LifeStep", 1, {"  GameOfLife step done"});
  EXPECT_EQ(63, room_get_pixel(px(1, 0, 0)));
  expect("LifeStart", 1, {"  GameOfLife started with interval 0.100000"});
  expect("LifeStart 30", 1, {"  GameOfLife started with interval 10.000000"});
  EXPECT_DOUBLE_EQ(10.0, life_interval());
  expect("LifeStart 0.01", 1, {"  GameOfLife started with interval 0.100000"});
  expect("LifeStart 2.5", 1, {"  GameOfLife started with interval 2.500000"});
  expect("LifeStop", 1, {"  GameOfLife stopped"});
  EXPECT_EQ(0.0, life_interval());
}

// The count is kept between 30 and 300 and the interval between 0.02 and 2 seconds. The defaults
// are the lower limits, so a bare WormStart prints the same line as 5 worms at 0.001.
TEST_F(EffectCommandsTest, WormMessagesAndClamps) {
  expect("WormStart 5 0.001", 1, {"  30 worms started with interval 0.020000"});
  EXPECT_EQ(30, worms_count());
  expect("WormStart 1000 10", 1, {"  300 worms started with interval 2.000000"});
  expect("WormStart", 1, {"  30 worms started with interval 0.020000"});
  expect("WormStart 120 0.25", 1, {"  120 worms started with interval 0.250000"});
  EXPECT_EQ(120, worms_count());
  EXPECT_DOUBLE_EQ(0.25, worms_interval());
  expect("WormStop", 1, {"  worms stopped"});
  EXPECT_EQ(0.0, worms_interval());
}

// The size is kept between 2 and 10 and defaults to 5. Both colors accept 0 to 256, one more than
// a lamp's shade, so 300 and 999 become 256 and not 255.
TEST_F(EffectCommandsTest, TrackingMessagesDefaultsAndClamps) {
  expect("TrackingStart", 1, {"  tracking started in size 5 in color 255 on 0", "  look down to your feet"});
  EXPECT_EQ(5, tracking_size());
  expect("TrackingStart 12 300", 1, {"  tracking started in size 10 in color 256 on 0", "  look down to your feet"});
  expect("TrackingStart 1 -4 999", 1, {"  tracking started in size 2 in color 0 on 256", "  look down to your feet"});
  expect("TrackingStart 7 100 200", 1, {"  tracking started in size 7 in color 100 on 200", "  look down to your feet"});
  expect("TrackingStop", 1, {"  tracking stopped"});
  // Size 0 lies below the smallest size that can be started, so it can stand for stopped.
  EXPECT_EQ(0, tracking_size());
}

// The order of the calls matters, since a call without a switch word flips the state the previous
// one left. "one" counts as on, because a flip would have disabled the ticker there, whereas "xyz"
// does flip it. Ticker numbers are clamped to 0 to 15, so 99 means 15 and -2 means 0.
TEST_F(EffectCommandsTest, TickerStatSwitchesAndToggles) {
  expect("TickerStat 3", 0, {"  ticker 3 is now enabled"});
  expect("TickerStat 3", 0, {"  ticker 3 is now disabled"});
  expect("TickerStat 3 on", 0, {"  ticker 3 is now enabled"});
  expect("TickerStat 3 on", 0, {"  ticker 3 is now enabled"});
  expect("TickerStat 3 one", 0, {"  ticker 3 is now enabled"});
  expect("TickerStat 3 offset", 0, {"  ticker 3 is now disabled"});
  expect("TickerStat 3 xyz", 0, {"  ticker 3 is now enabled"});
  expect("TickerStat 99", 0, {"  ticker 15 is now enabled"});
  expect("TickerStat -2 on", 0, {"  ticker 0 is now enabled"});
  EXPECT_EQ(1, ticker_get_enabled(15));
  EXPECT_EQ(1, ticker_get_enabled(0));
}

TEST_F(EffectCommandsTest, TickerTextKeepsTheWholeRestOfTheLine) {
  expect("TickerText 2 Hello world", 0, {"  ticker 2 text set (11 characters)"});
  EXPECT_STREQ("Hello world", ticker_get_text(2));
  expect("TickerText 2", 0, {"  ticker 2 text set (0 characters)"});
  // The blanks before the text are dropped, while the inner and trailing ones stay: 3 + 2 + 6 + 1
  // = 12 characters.
  expect("TickerText 2   two  blanks ", 0, {"  ticker 2 text set (12 characters)"});
  EXPECT_STREQ("two  blanks ", ticker_get_text(2));
  // The text is cut to 255 characters, and the message gives the stored length, not the typed one.
  expect("TickerText 2 " + std::string(300, 'z'), 0, {"  ticker 2 text set (255 characters)"});
}

TEST_F(EffectCommandsTest, TickerPosSetsAllThreeOrReports) {
  expect("TickerPos 0", 0, {"  ticker 0 is at ?/?/? in direction ??? with 20 pixels in width"});
  expect("TickerPos 0 W1/0/31 right 100", 0, {"  ticker 0 is at W1/0/31 in direction right with 100 pixels in width"});
  expect("TickerPos 0", 0, {"  ticker 0 is at W1/0/31 in direction right with 100 pixels in width"});
  expect("TickerPos 0 W1/0/31", 0, {"  ticker 0 is at W1/0/31 in direction ??? with 20 pixels in width"});
  // Row 200 is clamped to 79, the last row of D, and the width to 512. The surface letter may be
  // lower case.
  expect("TickerPos 1 d/5/200 upleft 9999", 0, {"  ticker 1 is at D/5/79 in direction upleft with 512 pixels in width"});
  expect("TickerPos 1 nowhere down 50", 0, {"  ticker 1 is at ?/?/? in direction down with 50 pixels in width"});
}

TEST_F(EffectCommandsTest, TickerColorSetsOrReports) {
  expect("TickerColor 1", 0, {"  ticker 1 is in color 255 on 0"});
  expect("TickerColor 1 100", 0, {"  ticker 1 is in color 100 on 0"});
  expect("TickerColor 1 300 -1", 0, {"  ticker 1 is in color 256 on 0"});
  expect("TickerColor 1 7 256", 0, {"  ticker 1 is in color 7 on 256"});
  // Without arguments the colors are just reported; falling back to the defaults would print 255
  // on 0 here.
  expect("TickerColor 1", 0, {"  ticker 1 is in color 7 on 256"});
}

TEST_F(EffectCommandsTest, TickerRefTimeTakesTheClockOrANumber) {
  expect("TickerRefTime 4", 0, {"  reference time of ticker 4 is 0.000000"});
  // The upper limit is 86400, the seconds of a day; the next call shows that negative times are
  // accepted.
  expect("TickerRefTime 4 100000", 0, {"  reference time of ticker 4 is 86400.000000"});
  expect("TickerRefTime 4 -12.25", 0, {"  reference time of ticker 4 is -12.250000"});
  clock_set(321.0);
  console_clear();
  // Not run through expect(), because the clock goes on after clock_set and the printed digits
  // cannot be known exactly. The stored value is compared with a tolerance instead.
  EXPECT_EQ(0, run("TickerRefTime 4 TIME"));
  EXPECT_NEAR(321.0, ticker_get_reftime(4), 0.5);
  expect("TickerRefTime 4 abc", 0, {"  reference time of ticker 4 is 0.000000"});
}

// Speeds are kept between 1 and 100, so 0.5 becomes 1 and 250 becomes 100. The last call shows
// that asking for the speed leaves 12.5 in place.
TEST_F(EffectCommandsTest, TickerSpeedSetsOrReports) {
  expect("TickerSpeed 0", 0, {"  speed of ticker 0 is 1.000000 pixels per second"});
  expect("TickerSpeed 0 0.5", 0, {"  speed of ticker 0 is 1.000000 pixels per second"});
  expect("TickerSpeed 0 250", 0, {"  speed of ticker 0 is 100.000000 pixels per second"});
  expect("TickerSpeed 0 12.5", 0, {"  speed of ticker 0 is 12.500000 pixels per second"});
  expect("TickerSpeed 0", 0, {"  speed of ticker 0 is 12.500000 pixels per second"});
}

}  // namespace
