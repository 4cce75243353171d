// Game of Life on the closed box: generations against the in-place algorithm
// written out with room_for_each and room_step, the known patterns, corners
// with seven neighbours, the kept low bits, and the timer.
#include "effects/life.h"

#include <gtest/gtest.h>

#include "tests/unit/test_support.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/platform.h"
#include "room/draw.h"
#include "room/step.h"

namespace {

// The generation exactly as the rule states it: a decide pass that counts bit 7
// of the eight neighbours reached with room_step (none reads 0) and sets or
// clears bit 6, then a commit pass that copies bit 6 into bit 7.
Shade reference_decide(PixelRef p, int) {
  static const Direction ORDER[8] = {1, 2, 3, 4, 6, 7, 8, 9};
  int live = 0;
  for (Direction d : ORDER) {
    PixelRef q;
    Direction e;
    room_step(p, d, &q, &e);
    if (room_get_pixel(q) & 0x80) ++live;
  }
  Shade v = room_get_pixel(p);
  if (live == 3 || (live == 2 && (v & 0x80))) return static_cast<Shade>(v | 64);
  return static_cast<Shade>(v & 191);
}

Shade reference_commit(PixelRef p, int) {
  Shade v = room_get_pixel(p);
  return static_cast<Shade>(((v & 64) << 1) | (v & 127));
}

void reference_step() {
  room_for_each(reference_decide, 0);
  room_for_each(reference_commit, 0);
}

std::vector<Shade> content() {
  const Shade* p = reinterpret_cast<const Shade*>(&room_content);
  return std::vector<Shade>(p, p + sizeof(RoomBuffer));
}

void set_content(const std::vector<Shade>& v) { std::memcpy(&room_content, v.data(), sizeof(RoomBuffer)); }

class LifeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    life_stop();
    room_fill(0);
  }
  void TearDown() override { life_stop(); }
};

TEST_F(LifeTest, EveryGenerationMatchesTheInPlaceRuleOnRandomRooms) {
  // Dense, sparse and mid rooms; several generations each, so patterns that
  // cross edges and corners are compared too.
  const struct {
    unsigned seed;
    int alive_in_256;
  } rooms[] = {{1, 128}, {2, 40}, {3, 200}, {4, 80}};
  for (const auto& r : rooms) {
    SCOPED_TRACE(r.seed);
    srand(r.seed);
    Shade* lamp = reinterpret_cast<Shade*>(&room_content);
    for (int i = 0; i < ROOM_LAMP_COUNT; ++i) {
      int low = platform_random() & 0x7f;  // bits 0 to 6 random, bit 6 too
      lamp[i] = static_cast<Shade>(((platform_random() & 255) < r.alive_in_256 ? 0x80 : 0) | low);
    }
    std::vector<Shade> model = content();
    for (int g = 0; g < 12; ++g) {
      std::vector<Shade> before = content();
      set_content(model);
      reference_step();
      model = content();
      set_content(before);
      life_step();
      ASSERT_EQ(model, content()) << "generation " << g;
    }
  }
}

TEST_F(LifeTest, BlackStaysBlackAndWhiteDiesToSixtyThree) {
  life_step();
  EXPECT_EQ(std::vector<Shade>(ROOM_LAMP_COUNT, 0), content());
  room_fill(255);
  life_step();
  EXPECT_EQ(std::vector<Shade>(ROOM_LAMP_COUNT, 63), content());
  life_step();
  EXPECT_EQ(std::vector<Shade>(ROOM_LAMP_COUNT, 63), content());
}

TEST_F(LifeTest, BlinkerOscillatesAndNewbornShowsOneNinetyTwo) {
  for (int x = 40; x <= 42; ++x) room_set_pixel(px(SURFACE_W1, x, 10), 255);
  life_step();
  EXPECT_EQ(255, room_get_pixel(px(SURFACE_W1, 41, 10)));
  EXPECT_EQ(63, room_get_pixel(px(SURFACE_W1, 40, 10)));
  EXPECT_EQ(63, room_get_pixel(px(SURFACE_W1, 42, 10)));
  EXPECT_EQ(192, room_get_pixel(px(SURFACE_W1, 41, 9)));
  EXPECT_EQ(192, room_get_pixel(px(SURFACE_W1, 41, 11)));
  // Back again: the ends, 63 after dying, are born with their low bits kept.
  life_step();
  EXPECT_EQ(255, room_get_pixel(px(SURFACE_W1, 40, 10)));
  EXPECT_EQ(255, room_get_pixel(px(SURFACE_W1, 42, 10)));
  EXPECT_EQ(0, room_get_pixel(px(SURFACE_W1, 41, 9)));
}

TEST_F(LifeTest, SurvivalKeepsLowBits) {
  // 128 with two live neighbours survives as 192; 192 in its place stays 192.
  for (Shade centre : {Shade(128), Shade(192), Shade(128 + 5)}) {
    room_fill(0);
    room_set_pixel(px(SURFACE_W2, 20, 20), centre);
    room_set_pixel(px(SURFACE_W2, 19, 20), 255);
    room_set_pixel(px(SURFACE_W2, 21, 20), 255);
    life_step();
    EXPECT_EQ(192 | (centre & 63), room_get_pixel(px(SURFACE_W2, 20, 20)));
  }
}

TEST_F(LifeTest, CornerLampHasSevenNeighbours) {
  // W1/0/31: all seven real neighbours alive (so it dies from overcrowding, and
  // the one over the corner counts dead); with exactly three of them alive it is
  // born.
  PixelRef corner = px(SURFACE_W1, 0, 31);
  const Direction dirs[8] = {1, 2, 3, 4, 6, 7, 8, 9};
  std::vector<PixelRef> around;
  for (Direction d : dirs) {
    PixelRef q;
    Direction e;
    room_step(corner, d, &q, &e);
    if (pixel_valid(q)) around.push_back(q);
  }
  ASSERT_EQ(7u, around.size());
  for (size_t i = 0; i < 3; ++i) room_set_pixel(around[i], 128);
  life_step();
  EXPECT_EQ(192, room_get_pixel(corner));
}

TEST_F(LifeTest, TimerRunsAtTheNextPassWithClampedInterval) {
  const struct {
    double asked, runs;
  } cases[] = {{0.01, 0.1}, {50, 10}, {0.5, 0.5}, {0, 0.1}};
  for (const auto& c : cases) {
    life_start(c.asked);
    EXPECT_DOUBLE_EQ(c.runs, life_interval());
  }
  clock_set(100.0);
  life_start(5.0);
  room_fill(255);
  life_idle();  // due at once
  EXPECT_EQ(63, room_get_pixel(px(SURFACE_W1, 5, 5)));
  room_fill(255);
  life_idle();  // not yet due again
  EXPECT_EQ(255, room_get_pixel(px(SURFACE_W1, 5, 5)));
  life_step();  // by hand, the schedule untouched
  EXPECT_EQ(63, room_get_pixel(px(SURFACE_W1, 5, 5)));
  clock_set(106.0);
  room_fill(255);
  life_idle();
  EXPECT_EQ(63, room_get_pixel(px(SURFACE_W1, 5, 5)));
  life_stop();
  EXPECT_EQ(0.0, life_interval());
  clock_set(200.0);
  room_fill(255);
  life_idle();
  EXPECT_EQ(255, room_get_pixel(px(SURFACE_W1, 5, 5)));
}

}  // namespace
