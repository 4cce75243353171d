// Tickers: setters and their clamps, ignored slot numbers, and the window drawn
// into room_display at known clock times, compared with the strip of lead
// blanks, text columns and trailing blanks drawn by text_draw_window.
#include "effects/ticker.h"

#include <gtest/gtest.h>

#include "tests/unit/test_support.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "room/draw.h"
#include "room/font.h"
#include "room/text.h"

namespace {

std::vector<Shade> display() {
  const Shade* p = reinterpret_cast<const Shade*>(&room_display);
  return std::vector<Shade>(p, p + sizeof(RoomBuffer));
}

// The window as a text_draw_window call with the given lead and skip draws it.
std::vector<Shade> expected_window(const char* text, PixelRef start, Direction dir, uint16_t fg, uint16_t bg,
                                   unsigned lead, unsigned skip, unsigned width) {
  room_publish();
  text_draw_window(text, start, dir, fg, bg, DRAW_DISPLAY, lead, skip, width);
  std::vector<Shade> v = display();
  room_publish();
  return v;
}

class TickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ticker_init_all();
    room_fill(50);
    room_publish();
  }
  void TearDown() override { ticker_init_all(); }
};

TEST_F(TickerTest, DefaultsAndClamps) {
  PixelRef start = px(1, 1, 1);
  Direction dir = 9;
  int width = 0, fg = 0, bg = 0;
  ticker_get_position(3, &start, &dir, &width);
  ticker_get_colors(3, &fg, &bg);
  EXPECT_EQ(0, start.surface);
  EXPECT_EQ(DIR_NONE, dir);
  EXPECT_EQ(20, width);
  EXPECT_EQ(255, fg);
  EXPECT_EQ(0, bg);
  EXPECT_EQ(0, ticker_get_enabled(3));
  EXPECT_EQ(0.0, ticker_get_reftime(3));
  EXPECT_EQ(1.0, ticker_get_speed(3));

  ticker_set_position(3, px(2, 5, 5), DIR_UP, 10);
  ticker_get_position(3, &start, &dir, &width);
  EXPECT_EQ(20, width);
  ticker_set_position(3, px(2, 5, 5), DIR_UP, 1000);
  ticker_get_position(3, &start, &dir, &width);
  EXPECT_EQ(512, width);
  EXPECT_EQ(DIR_UP, dir);
  ticker_set_colors(3, 300, -5);
  ticker_get_colors(3, &fg, &bg);
  EXPECT_EQ(256, fg);
  EXPECT_EQ(0, bg);
  ticker_set_speed(3, 0.5);
  EXPECT_EQ(1.0, ticker_get_speed(3));
  ticker_set_speed(3, 1000);
  EXPECT_EQ(100.0, ticker_get_speed(3));
  ticker_set_reftime(3, 129600);
  EXPECT_EQ(86400.0, ticker_get_reftime(3));
  ticker_set_reftime(3, -1e300);
  EXPECT_EQ(-86400.0, ticker_get_reftime(3));
}

TEST_F(TickerTest, TextKeepsAtMost255Characters) {
  std::string long_text(300, 'x');
  ticker_set_text(0, long_text.c_str());
  EXPECT_EQ(255, ticker_get_text_length(0));
  EXPECT_EQ(std::string(255, 'x'), ticker_get_text(0));
  ticker_set_text(0, "");
  EXPECT_EQ(0, ticker_get_text_length(0));
}

TEST_F(TickerTest, SlotSixteenIsIgnored) {
  ticker_set_enabled(16, 1);
  ticker_set_text(16, "abc");
  ticker_set_colors(16, 1, 2);
  ticker_set_speed(16, 50);
  ticker_set_reftime(16, 9);
  ticker_set_position(16, px(1, 0, 0), DIR_RIGHT, 100);
  EXPECT_EQ(0, ticker_get_enabled(16));
  EXPECT_EQ(0, ticker_get_text_length(16));
  EXPECT_EQ(0.0, ticker_get_speed(16));
  EXPECT_EQ(0.0, ticker_get_reftime(16));
  int fg = -1, bg = -1;
  ticker_get_colors(16, &fg, &bg);
  EXPECT_EQ(-1, fg);
  for (unsigned i = 0; i < TICKER_COUNT; ++i) {
    EXPECT_EQ(0, ticker_get_enabled(i));
    EXPECT_EQ(0, ticker_get_text_length(i));
  }
}

TEST_F(TickerTest, WindowAtKnownTimes) {
  // "AB" (16 columns), width 20, speed 10, reference 0: position = floor of
  // (now * 10 + 0.5) mod 36.
  const PixelRef start = px(SURFACE_W1, 30, 4);
  ticker_set_text(1, "AB");
  ticker_set_position(1, start, DIR_RIGHT, 20);
  ticker_set_speed(1, 10);
  ticker_set_colors(1, 255, 0);
  ticker_set_enabled(1, 1);
  const struct {
    double now;
    unsigned lead, skip;
  } cases[] = {
      {0.0, 20, 0},   // blank window
      {1.0, 10, 0},   // ten blanks, then the first ten columns of AB
      {2.0, 0, 0},    // the text starts at the start pixel
      {2.5, 0, 5},    // partly scrolled out
      {3.6, 20, 0},   // 36.5 mod 36 is 0.5: blank again
      {0.94, 11, 0},  // 9.9: column 9
      {0.96, 10, 0},  // 10.1: the + 0.5 moves it half a column early
      {-0.06, 0, 15}, // 35.9: position 35, the last text column
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    room_publish();
    ticker_update(1, c.now);
    std::vector<Shade> got = display();
    EXPECT_EQ(expected_window("AB", start, DIR_RIGHT, 255, 0, c.lead, c.skip, 20), got);
  }
  EXPECT_EQ(50, room_get_pixel(start));  // room_content is never touched
}

TEST_F(TickerTest, DisabledOrUnplacedDrawsNothingAndUpdateAllUsesTheClock) {
  ticker_set_text(2, "Hi");
  ticker_set_enabled(2, 1);
  room_publish();
  std::vector<Shade> before = display();
  ticker_update_all();  // enabled, but at none
  EXPECT_EQ(before, display());
  ticker_set_position(2, px(SURFACE_W3, 0, 0), DIR_RIGHT, 40);
  ticker_set_enabled(2, 0);
  ticker_update_all();
  EXPECT_EQ(before, display());
  ticker_set_enabled(2, 1);
  clock_set(1000.0);
  ticker_update_all();
  // The window shows the background or the text somewhere in its 40 columns.
  EXPECT_NE(before, display());
}

TEST_F(TickerTest, EmptyTextCyclesThroughBackgroundOnly) {
  const PixelRef start = px(SURFACE_B, 10, 10);
  ticker_set_position(4, start, DIR_DOWN, 25);
  ticker_set_colors(4, 255, 9);
  ticker_set_enabled(4, 1);
  for (double now : {0.0, 3.3, 17.0}) {
    room_publish();
    ticker_update(4, now);
    EXPECT_EQ(expected_window("", start, DIR_DOWN, 255, 9, 25, 0, 25), display());
  }
  ticker_set_colors(4, 255, 256);
  room_publish();
  std::vector<Shade> before = display();
  ticker_update(4, 5.0);
  EXPECT_EQ(before, display());
}

TEST_F(TickerTest, FutureReferenceTimeStillGivesAPositionInThePeriod) {
  const PixelRef start = px(SURFACE_W2, 0, 10);
  ticker_set_text(5, "Ticker");  // 48 columns
  ticker_set_position(5, start, DIR_RIGHT, 30);
  ticker_set_reftime(5, 100.0);
  ticker_set_speed(5, 7);
  ticker_set_enabled(5, 1);
  // (10 - 100) * 7 + 0.5 = -629.5; floored remainder by 78 is 72.5: position 72.
  room_publish();
  ticker_update(5, 10.0);
  EXPECT_EQ(expected_window("Ticker", start, DIR_RIGHT, 255, 0, 0, 42, 30), display());
}

}  // namespace
