// The mapping animation: the whole pipeline against the maps written out with
// float_mod, the known pictures, the frame periods, the cached frames and the
// timer.
#include "effects/anim.h"

#include <gtest/gtest.h>

#include "tests/unit/test_support.h"

#include <cmath>
#include <vector>

#include "platform/clock.h"
#include "room/draw.h"

namespace {

// The pixel maps, folds and shifts as the rule writes them.
double ref_base(int m, int s, double x, double y) {
  // Surfaces come in three sizes, and the divisors are the largest x and y of each, so that the
  // edges land on -1 and 1. Map 0 is the exception on the last two: surface 5 stays within -1..0
  // and surface 6 within 0..1.
  const bool wide = s == 1 || s == 3, narrow = s == 2 || s == 4;
  switch (m) {
    case 0:
      return wide ? x / 103 + y / 31 - 1 : narrow ? y / 31 - x / 79 : s == 5 ? -std::fabs(x / 103 + y / 79 - 1)
                                                                             : std::fabs(x / 103 - y / 79);
    case 1:
      return wide     ? std::fabs(2 * x / 103 - 1) + std::fabs(2 * y / 31 - 1) - 1
             : narrow ? std::fabs(2 * x / 79 - 1) + std::fabs(2 * y / 31 - 1) - 1
                      : std::fabs(2 * x / 103 - 1) + std::fabs(2 * y / 79 - 1) - 1;
    case 2:
      return narrow ? 1 - 2 * x / 79 : 2 * x / 103 - 1;
    case 3:
      return (wide || narrow) ? 2 * y / 31 - 1 : 2 * y / 79 - 1;
  }
  return 0;
}

// A triangle wave that runs back and forth between -1 and 1. With map 1, v = 0.5 gives
// float_mod(3.5, 4) - 1 = 2.5, which is reflected to -0.5. Other map numbers pass v through.
double ref_fold(double v, int m) {
  if (m != 1 && m != 2) return v;
  double t = float_mod((m == 1 ? 5 : 9) * v + 1, 4) - 1;
  return t > 1 ? 2 - t : t;
}

// Each frame moves the value by 1/8. Map 1 jumps from 1 back to -1, map 2 turns round there: for v
// = 0 and n = 12 the first gives -0.5, the second 1.5 reflected to 0.5.
double ref_shift(double v, unsigned n, int m) {
  if (m == 1) return float_mod(v + 1 + n / 8.0, 2) - 1;
  if (m == 2) {
    double t = float_mod(v + 1 + n / 8.0, 4) - 1;
    return t > 1 ? 2 - t : t;
  }
  return v;
}

// Base, fold, shift, fold, in that order. The result -1 becomes shade 0, 0 becomes 127 and 1
// becomes 255. Masking the frame with 31 loses nothing, as the shifts repeat after 16 or 32
// frames.
Shade ref_shade(const int maps[4], unsigned frame, PixelRef p) {
  double post = ref_fold(ref_shift(ref_fold(ref_base(maps[0], p.surface, p.x, p.y), maps[1]), frame & 31, maps[2]),
                         maps[3]);
  return static_cast<Shade>(static_cast<int>((post + 1) * 127.5) & 0xff);
}

template <typename F>
void for_every_lamp(F f) {
  for (int s = 1; s <= 6; s++)
    for (int y = 0; y < surface_rows((SurfaceId)s); y++)
      for (int x = 0; x < surface_columns((SurfaceId)s); x++) f(px(s, x, y));
}

std::vector<Shade> content() {
  const Shade* p = reinterpret_cast<const Shade*>(&room_content);
  return std::vector<Shade>(p, p + sizeof(RoomBuffer));
}

class AnimTest : public ::testing::Test {
 protected:
  // The animation's state outlives a test, so it is stopped here before the next one starts.
  void TearDown() override { anim_stop(); }
};

TEST_F(AnimTest, EveryFrameMatchesThePipelineOnEveryLamp) {
  // The numbers 7, -3 and 9 name no map: as base such a number gives 0, as fold or shift it leaves
  // the value alone.
  const int combos[][4] = {{0, 0, 1, 0}, {0, 2, 2, 1}, {1, 1, 1, 2}, {2, 0, 2, 2}, {3, 2, 1, 1},
                           {1, 0, 0, 0}, {7, 1, 2, 1}, {0, -3, 9, 1}, {2, 1, 2, 0}, {3, 0, 2, 2}};
  for (const auto& maps : combos) {
    SCOPED_TRACE(testing::Message() << maps[0] << " " << maps[1] << " " << maps[2] << " " << maps[3]);
    anim_start(maps[0], maps[1], maps[2], maps[3], 0.5);
    // 70 frames: every cached frame is used again at least once.
    for (unsigned f = 0; f < 70; ++f) {
      // The counter is read before the call because anim_frame draws the frame it names and then
      // moves it on.
      ASSERT_EQ(f, anim_frame_counter());
      anim_frame();
      int bad = 0;
      for_every_lamp([&](PixelRef p) {
        if (room_get_pixel(p) != ref_shade(maps, f, p)) ++bad;
      });
      ASSERT_EQ(0, bad) << "frame " << f;
    }
  }
}

TEST_F(AnimTest, PixelValueIsTheShadeOfTheCurrentFrame) {
  anim_start(0, 1, 2, 2, 0.5);
  for (int f = 0; f < 3; ++f) anim_frame();
  const int maps[4] = {0, 1, 2, 2};
  // Frames 0 to 2 are drawn, so the current one is 3, which the room does not show yet.
  for_every_lamp([&](PixelRef p) { ASSERT_EQ(ref_shade(maps, 3, p), anim_pixel_value(p)); });
}

TEST_F(AnimTest, KnownPictures) {
  anim_start(3, 0, 0, 0, 0.5);
  anim_frame();
  EXPECT_EQ(0, room_get_pixel(px(SURFACE_W2, 7, 0)));
  EXPECT_EQ(255, room_get_pixel(px(SURFACE_W3, 50, 31)));
  EXPECT_EQ(255, room_get_pixel(px(SURFACE_D, 3, 79)));
  std::vector<Shade> first = content();
  anim_frame();
  EXPECT_EQ(first, content());  // no number map: it stands still

  anim_start(2, 0, 0, 0, 0.5);
  anim_frame();
  EXPECT_EQ(255, room_get_pixel(px(SURFACE_W2, 0, 9)));
  EXPECT_EQ(0, room_get_pixel(px(SURFACE_W2, 79, 9)));
  EXPECT_EQ(0, room_get_pixel(px(SURFACE_W1, 0, 9)));
  EXPECT_EQ(255, room_get_pixel(px(SURFACE_W1, 103, 9)));

  anim_start(7, 0, 0, 0, 0.5);
  anim_frame();
  EXPECT_EQ(std::vector<Shade>(ROOM_LAMP_COUNT, 127), content());
}

TEST_F(AnimTest, NumberMapsRepeatAfterSixteenAndThirtyTwoFrames) {
  const struct {
    int number_map;
    unsigned period;
  } cases[] = {{1, 16}, {2, 32}};
  for (const auto& c : cases) {
    anim_start(0, 0, c.number_map, 0, 0.5);
    std::vector<std::vector<Shade>> frames;
    // Runs one frame past the period, so that frames[period] exists. The loop below then shows
    // that the first picture does not return any earlier.
    for (unsigned f = 0; f <= c.period; ++f) {
      anim_frame();
      frames.push_back(content());
    }
    EXPECT_EQ(frames[0], frames[c.period]);
    for (unsigned f = 1; f < c.period; ++f) EXPECT_NE(frames[0], frames[f]) << f;
  }
}

TEST_F(AnimTest, DrawnLampIsOverwrittenAtTheNextFrame) {
  anim_start(1, 0, 0, 0, 0.5);
  anim_frame();
  Shade want = room_get_pixel(px(SURFACE_B, 4, 4));
  // The XOR makes the drawn shade differ from the expected one whatever that is; otherwise the
  // last check could pass without a redraw.
  room_set_pixel(px(SURFACE_B, 4, 4), static_cast<Shade>(want ^ 0x55));
  anim_frame();
  EXPECT_EQ(want, room_get_pixel(px(SURFACE_B, 4, 4)));
}

TEST_F(AnimTest, TimerClampsAndRunsOneFramePerDuePass) {
  const struct {
    double asked, runs;
  } cases[] = {{0, 0.02}, {5, 2}, {0.3, 0.3}};
  for (const auto& c : cases) {
    anim_start(0, 0, 1, 0, c.asked);
    EXPECT_DOUBLE_EQ(c.runs, anim_interval());
  }
  // The clock is set before the start, which makes the first frame due at 50. The second idle call
  // at the same time draws nothing, and ten intervals later a single frame is made up, not ten.
  clock_set(50.0);
  anim_start(0, 0, 1, 0, 1.0);
  anim_idle();
  EXPECT_EQ(1u, anim_frame_counter());
  anim_idle();
  EXPECT_EQ(1u, anim_frame_counter());
  clock_set(60.0);  // late: still one frame
  anim_idle();
  EXPECT_EQ(2u, anim_frame_counter());
  anim_stop();
  clock_set(70.0);
  anim_idle();
  EXPECT_EQ(2u, anim_frame_counter());
  EXPECT_EQ(0.0, anim_interval());
}

}  // namespace
