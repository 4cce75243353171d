// Worms: the draws in their written order against a model fed by the same
// generator, clamps, one painted lamp per worm and move, unpainted start lamps,
// rebirth over a corner, the shade drift's bounds and the timer.
#include "effects/worms.h"

#include <gtest/gtest.h>

#include "tests/unit/test_support.h"

#include <cstdlib>
#include <vector>

#include "platform/clock.h"
#include "platform/platform.h"
#include "room/draw.h"
#include "room/step.h"

namespace {

// Counts corner rebirths in the model over all seeds and is never reset, so the check at the end
// of the step test needs just one rebirth in any run.
int model_rebirths = 0;

struct ModelWorm {
  PixelRef head;
  Direction dir;
  int shade;
};

// Draws surface, column and row in that order. The surface comes first because it sets the two
// moduli: surface 2 has 80 columns and 32 rows, surface 5 has 104 columns and 80 rows.
PixelRef model_pixel() {
  PixelRef p;
  p.surface = static_cast<uint8_t>(platform_random() % 6 + 1);
  const int cols = (p.surface == 2 || p.surface == 4) ? 80 : 104;
  const int rows = p.surface <= 4 ? 32 : 80;
  p.x = static_cast<uint16_t>(platform_random() % cols);
  p.y = static_cast<uint16_t>(platform_random() % rows);
  return p;
}

// The draw gives 1 to 8, and values from 5 up move one higher, so 5 never comes out: 4 stays 4, 5
// becomes 6 and 8 becomes 9.
Direction model_direction() {
  int d = platform_random() % 8 + 1;
  return static_cast<Direction>(d >= 5 ? d + 1 : d);
}

// Each worm takes all its numbers before the next one starts. Drawing all heads first and then all
// directions would give different worms from the same seed.
std::vector<ModelWorm> model_start(int count) {
  std::vector<ModelWorm> w(static_cast<size_t>(count));
  for (ModelWorm& m : w) {
    m.head = model_pixel();
    m.dir = model_direction();
    m.shade = platform_random() & 255;
  }
  return w;
}

void model_step(std::vector<ModelWorm>& worms, std::vector<std::pair<PixelRef, int>>* painted) {
  for (ModelWorm& m : worms) {
    // The second number is drawn only when the first is below 511, so a worm that keeps its
    // direction uses one number here and a turning one uses two.
    if (platform_random() < 511) m.dir = direction_rotate(m.dir, platform_random() % 2 == 1 ? 1 : -1);
    if (platform_random() < 511) {
      // The change runs from -32 to 32. A shade of 250 with a change of 20 reaches 270 and is held
      // at 255.
      m.shade += platform_random() % 65 - 32;
      m.shade = m.shade < 0 ? 0 : m.shade > 255 ? 255 : m.shade;
    }
    PixelRef q;
    Direction e;
    room_step(m.head, m.dir, &q, &e);
    m.head = q;
    m.dir = e;
    // Surface 0 means the step found no lamp. The worm gets a new place and direction within the
    // same move but keeps its shade.
    if (q.surface == 0) {
      ++model_rebirths;
      m.head = model_pixel();
      m.dir = model_direction();
    }
    painted->push_back({m.head, m.shade});
  }
}

bool same(PixelRef a, PixelRef b) { return a.surface == b.surface && a.x == b.x && a.y == b.y; }

class WormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    worms_stop();
    room_fill(0);
  }
  void TearDown() override { worms_stop(); }
};

TEST_F(WormsTest, RandomNumbersStayInTheFifteenBitRange) {
  srand(99);
  int top = 0;
  for (int i = 0; i < 200000; ++i) {
    int r = platform_random();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, PLATFORM_RANDOM_MAX);
    if (r > top) top = r;
  }
  EXPECT_GT(top, 32000);
}

TEST_F(WormsTest, StartAndStepsFollowTheDrawsInOrder) {
  for (unsigned seed : {1u, 2u, 77u}) {
    SCOPED_TRACE(seed);
    srand(seed);
    worms_start(300, 0.1);
    // Seeding again replays the numbers that worms_start has just used.
    srand(seed);
    std::vector<ModelWorm> model = model_start(300);
    ASSERT_EQ(300, worms_count());
    for (int i = 0; i < 300; ++i) {
      ASSERT_TRUE(same(model[i].head, worms_table()[i].head)) << i;
      ASSERT_EQ(model[i].dir, worms_table()[i].direction);
      ASSERT_EQ(model[i].shade, worms_table()[i].shade);
    }
    // Enough moves for turns, drifts and rebirths over corners to happen.
    unsigned state = seed * 7919u;
    for (int step = 0; step < 400; ++step) {
      // Both sides start each move from the same seed, so a differing number of draws in one move
      // cannot shift the numbers of the next.
      srand(state);
      worms_step();
      srand(state);
      std::vector<std::pair<PixelRef, int>> painted;
      model_step(model, &painted);
      for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(same(model[i].head, worms_table()[i].head)) << "step " << step << " worm " << i;
        ASSERT_EQ(model[i].dir, worms_table()[i].direction);
        ASSERT_EQ(model[i].shade, worms_table()[i].shade);
      }
      // The later worm in the table paints last.
      for (auto it = painted.rbegin(); it != painted.rend(); ++it) {
        bool later = false;
        // Entries before it in reverse order belong to worms that painted later. If one hit the
        // same lamp, this worm's shade has been covered and is not compared.
        for (auto jt = painted.rbegin(); jt != it; ++jt) later = later || same(jt->first, it->first);
        if (!later) {
          ASSERT_EQ(it->second, room_get_pixel(it->first));
        }
      }
      state = state * 1103515245u + 12345u;
    }
  }
  EXPECT_GT(model_rebirths, 0);  // the comparison covered worms reborn over a corner
}

TEST_F(WormsTest, ClampsCountAndInterval) {
  const struct {
    int count;
    double interval;
    int runs;
    double every;
  } cases[] = {{5, 0, 30, 0.02}, {1000, 10, 300, 2}, {100, 0.5, 100, 0.5}, {-4, -1, 30, 0.02}};
  // Counts are held within 30 to 300 and intervals within 0.02 to 2; the third case lies inside
  // both ranges and passes unchanged.
  for (const auto& c : cases) {
    worms_start(c.count, c.interval);
    EXPECT_EQ(c.runs, worms_count());
    EXPECT_DOUBLE_EQ(c.every, worms_interval());
  }
}

TEST_F(WormsTest, FirstPassPaintsOneLampPerWormAndNeverTheStartLamps) {
  for (unsigned seed = 10; seed < 30; ++seed) {
    srand(seed);
    room_fill(0);
    clock_set(10.0);
    worms_start(30, 1.0);
    std::vector<PixelRef> starts;
    for (int i = 0; i < 30; ++i) starts.push_back(worms_table()[i].head);
    room_fill(7);  // no worm shade can be told from 7 only if it is 7
    // The clock has not moved since the start, yet the heads must change: the first pass is due at
    // once.
    worms_idle();
    int painted = 0;
    const Shade* lamp = reinterpret_cast<const Shade*>(&room_content);
    for (int i = 0; i < ROOM_LAMP_COUNT; ++i) painted += lamp[i] != 7;
    // The count can fall below 30 when worms share a lamp or paint shade 7.
    EXPECT_LE(painted, 30);
    for (int i = 0; i < 30; ++i) {
      bool head_is_start = same(worms_table()[i].head, starts[i]);
      EXPECT_FALSE(head_is_start);
    }
    for (PixelRef s : starts) {
      bool is_some_head = false;
      for (int i = 0; i < 30; ++i) is_some_head = is_some_head || same(worms_table()[i].head, s);
      // Another worm may have moved onto this start lamp and painted it, so such lamps are left
      // out.
      if (!is_some_head) {
        EXPECT_EQ(7, room_get_pixel(s));
      }
    }
    worms_idle();  // not due yet
    EXPECT_EQ(painted, [&] {
      int n = 0;
      for (int i = 0; i < ROOM_LAMP_COUNT; ++i) n += lamp[i] != 7;
      return n;
    }());
  }
}

TEST_F(WormsTest, StopFreezesAndStartMakesNewWorms) {
  srand(3);
  clock_set(0.0);
  worms_start(40, 0.02);
  worms_idle();
  std::vector<Shade> trails(reinterpret_cast<const Shade*>(&room_content),
                            reinterpret_cast<const Shade*>(&room_content) + ROOM_LAMP_COUNT);
  worms_stop();
  // A jump far beyond the 0.02 interval would make a running effect move, so an unchanged room
  // shows that the stop holds.
  clock_set(100.0);
  worms_idle();
  EXPECT_EQ(0, std::memcmp(trails.data(), &room_content, ROOM_LAMP_COUNT));
  EXPECT_EQ(40, worms_count());
  worms_start(30, 0.02);
  EXPECT_EQ(30, worms_count());
  EXPECT_EQ(0, std::memcmp(trails.data(), &room_content, ROOM_LAMP_COUNT));  // trails stay
}

}  // namespace
