// Movie slots: loading with the conversion to shades, the enabled flag and its
// restart, the clock-driven frame choice (looping, skipping across a pause,
// keeping the remainder), and drawing into room_display along the slot's
// direction, compared with a plain walk of room_step done here.
#include "effects/movie_slots.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/unit/test_support.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "room/draw.h"
#include "room/step.h"

namespace {

std::string write_movie(const char* ext, const std::string& content) {
  std::string path = std::string("/tmp/velora_slots_test_") + std::to_string(getpid()) + ext;
  FILE* f = fopen(path.c_str(), "wb");
  if (f != nullptr) {
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
  }
  return path;
}

// Loads the content into a slot through a file of the given extension.
int load(unsigned slot, const char* ext, const std::string& content) {
  std::string path = write_movie(ext, content);
  int r = movie_slot_load(slot, path.c_str());
  unlink(path.c_str());
  return r;
}

// A .fmm movie of width x height whose frame f has value base[f] + column + row * width.
std::string numbered_movie(int width, int height, const std::vector<int>& durations, const std::vector<int>& base) {
  std::string text = "# FlarionMini Movie " + std::to_string(width) + "x" + std::to_string(height) + "\n";
  for (size_t f = 0; f < durations.size(); f++) {
    text += "@ " + std::to_string(durations[f]) + "\n";
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) text += std::to_string((base[f] + x + y * width) & 0xFF) + " ";
      text += "\n";
    }
  }
  return text;
}

// What the slot's frame drawn at position/direction must leave in room_display:
// the walk done lamp by lamp with room_step on a display of fill.
std::vector<Shade> walked(const MovieFrame* frame, int width, int height, PixelRef position, Direction direction,
                          Shade fill) {
  room_fill(fill);
  room_publish();
  PixelRef column = position;
  Direction column_dir = direction;
  for (int x = 0; x < width; x++) {
    PixelRef cursor = column;
    Direction dir = direction_rotate(column_dir, 2);
    for (int y = 0; y < height; y++) {
      room_set_display_pixel(cursor, frame_get_value(frame, y, x, 0));
      room_step(cursor, dir, &cursor, &dir);
    }
    room_step(column, column_dir, &column, &column_dir);
  }
  const Shade* p = reinterpret_cast<const Shade*>(&room_display);
  return std::vector<Shade>(p, p + sizeof(RoomBuffer));
}

std::vector<Shade> display() {
  const Shade* p = reinterpret_cast<const Shade*>(&room_display);
  return std::vector<Shade>(p, p + sizeof(RoomBuffer));
}

class MovieSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    movie_slots_init();
    clock_set(0);
    room_fill(7);
    room_publish();
  }
  void TearDown() override { movie_slots_free(); }
  // Enables the slot and gives the clock value it restarted at.
  double start(unsigned slot) {
    movie_slot_set_enabled(slot, 1);
    return movie_slot_state(slot)->last_update;
  }
};

TEST_F(MovieSlotsTest, LoadingConvertsToOneChannelOfShades) {
  struct Case {
    const char* what;
    const char* ext;
    std::string content;
    int width, height;
    std::vector<int> values;  // frame 0 after the conversion
  };
  const Case cases[] = {
      {"one bit", ".flm", "# FlarionLights Movie 3x2\n@ 100\n010\n111\n", 3, 2, {0, 255, 0, 255, 255, 255}},
      {"three channels fold into their mean", ".fml",
       "<flm width=\"2\" height=\"1\" channels=\"3\" bits=\"8\"><frame duration=\"5\"><row>FF0000102030</row>", 2, 1,
       {85, 32}},
      {"four bits scale to 255", ".fml", "<flm width=\"3\" height=\"1\"><frame duration=\"5\"><row>07F</row>", 3, 1,
       {0, 119, 255}},
      {"binary of maximum 15", ".bfm",
       std::string("\x23\x54\x26\x66\0\1\0\2\0\1\0\x0f", 12) + std::string(8, '\0') + std::string("\0\0\0\x18", 4) +
           "frms" + std::string("\0\x0a\x0f\x01", 4),
       2, 1, {255, 17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    movie_slot_set_position(4, px(2, 3, 4), DIR_LEFT);
    movie_slot_set_enabled(4, 1);
    ASSERT_EQ(0, load(4, c.ext, c.content));
    const MovieSlot* s = movie_slot_state(4);
    EXPECT_EQ(c.width, s->width);
    EXPECT_EQ(c.height, s->height);
    EXPECT_EQ(1, s->frame_count);
    const MovieFrame* f = movie_get_frame(s->movie, 0);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(1, f->channels);
    EXPECT_EQ(255, f->max_value);
    EXPECT_EQ(c.values, std::vector<int>(f->values, f->values + f->width * f->height));
    // Loading leaves the flag and the place alone.
    EXPECT_EQ(1, movie_slot_get_enabled(4));
    PixelRef p = PIXEL_NONE;
    Direction d = DIR_NONE;
    movie_slot_get_position(4, &p, &d);
    EXPECT_EQ(3, p.x);
    EXPECT_EQ(DIR_LEFT, d);
  }
}

TEST_F(MovieSlotsTest, FailedLoadEmptiesTheSlot) {
  ASSERT_EQ(0, load(2, ".fmm", numbered_movie(2, 2, {100}, {1})));
  movie_slot_set_position(2, px(1, 0, 0), DIR_RIGHT);
  movie_slot_set_enabled(2, 1);
  EXPECT_EQ(-1, movie_slot_load(2, "/no/such/movie.fmm"));
  EXPECT_EQ(nullptr, movie_slot_state(2)->movie);
  EXPECT_EQ(0, movie_slot_state(2)->frame_count);
  EXPECT_EQ(1, movie_slot_get_enabled(2));
  movie_slots_play();
  EXPECT_EQ(7, room_get_display_pixel(px(1, 0, 0)));
  // A file without frames loads but draws nothing.
  EXPECT_EQ(0, load(2, ".flm", "# FlarionLights Movie 4x4\n"));
  movie_slots_play();
  EXPECT_EQ(7, room_get_display_pixel(px(1, 0, 0)));
}

TEST_F(MovieSlotsTest, SlotNumbersOfSixteenOrMoreAreIgnored) {
  EXPECT_EQ(-1, movie_slot_load(16, "/no/such/movie.fmm"));
  movie_slot_set_enabled(16, 1);
  EXPECT_EQ(0, movie_slot_get_enabled(16));
  PixelRef p = px(3, 3, 3);
  Direction d = DIR_UP;
  movie_slot_set_position(99, px(1, 1, 1), DIR_RIGHT);
  movie_slot_get_position(99, &p, &d);
  EXPECT_EQ(3, p.surface);
  EXPECT_EQ(DIR_UP, d);
  EXPECT_EQ(nullptr, movie_slot_state(16));
}

// Three frames of 100 ms: where the slot stands after play steps at the given
// offsets (seconds after the restart), each step continuing from the one before.
// Every step lies half a millisecond off a whole one; the halves add up.
TEST_F(MovieSlotsTest, FramesFollowTheClock) {
  struct Step {
    double at;
    int frame, time_in_frame;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"one step into frame 2", {{0.2505, 2, 50}}},
      {"looping", {{0.3505, 0, 50}}},
      {"small steps keep the remainder and carry the fractions",
       {{0.0405, 0, 40}, {0.0910, 0, 91}, {0.1215, 1, 21}, {0.2995, 2, 99}, {0.3000, 0, 0}}},
      {"a long pause skips whole rounds", {{999.9405, 0, 40}, {1000.0510, 1, 51}}},
      {"the clock set back counts as no time", {{0.1505, 1, 50}, {0.0, 1, 50}, {0.0605, 2, 11}}},
  };
  ASSERT_EQ(0, load(0, ".fmm", numbered_movie(2, 1, {100, 100, 100}, {10, 20, 30})));
  movie_slot_set_position(0, px(1, 0, 0), DIR_RIGHT);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double t0 = start(0);
    for (const Step& st : c.steps) {
      movie_slot_play(0, t0 + st.at);
      EXPECT_EQ(st.frame, movie_slot_state(0)->frame_index) << "at " << st.at;
      EXPECT_EQ(st.time_in_frame, movie_slot_state(0)->time_in_frame) << "at " << st.at;
      EXPECT_EQ(10 * (st.frame + 1), room_get_display_pixel(px(1, 0, 0)));
      EXPECT_EQ(10 * (st.frame + 1) + 1, room_get_display_pixel(px(1, 1, 0)));
    }
  }
}

// A movie of ten 1 s frames shows frame n from n seconds on, whatever the pass
// rate: passes read the clock as the millisecond clock gives it (whole ticks
// through a double, after an offset from "Time") or as the fixed step of a
// headless render gives it (frames / fps).
TEST_F(MovieSlotsTest, OneSecondFramesKeepTimeAtAnyPassRate) {
  std::vector<int> durations(10, 1000), base;
  for (int f = 0; f < 10; f++) base.push_back(f * 20);
  ASSERT_EQ(0, load(0, ".fmm", numbered_movie(1, 1, durations, base)));
  movie_slot_set_position(0, px(1, 0, 0), DIR_RIGHT);
  struct Case {
    const char* what;
    int tick_ms;  // a pass every tick_ms of the millisecond clock; 0: fixed steps
    int fps;      // fixed steps of 1/fps s
  };
  const Case cases[] = {{"1 ms passes", 1, 0},  {"3 ms passes", 3, 0},       {"7 ms passes", 7, 0},
                        {"16 ms passes", 16, 0}, {"headless 30 fps", 0, 30}, {"headless 25 fps", 0, 25},
                        {"headless 7 fps", 0, 7}};
  const double offsets[] = {0.0, 0.1, 3.3, 12345.678};
  for (const Case& c : cases) {
    for (double offset : offsets) {
      SCOPED_TRACE(std::string(c.what) + " after Time " + std::to_string(offset));
      clock_set(offset);
      movie_slot_set_enabled(0, 1);
      movie_slot_play(0, offset);  // a pass at the restart itself: the movie starts at offset exactly
      int wrong = 0;
      long long first_wrong = -1;
      for (long long pass = 1;; pass++) {
        long long ms = c.tick_ms > 0 ? pass * c.tick_ms : pass * 1000 / c.fps;  // exact ms, rounded down
        if (ms > 10000) break;
        double now = c.tick_ms > 0 ? (double)(pass * c.tick_ms) * 0.001 + offset : (double)pass / c.fps + offset;
        movie_slot_play(0, now);
        int due = (int)(ms / 1000 % 10);
        if (movie_slot_state(0)->frame_index != due && wrong++ == 0) first_wrong = ms;
      }
      EXPECT_EQ(0, wrong) << "first at " << first_wrong << " ms";
    }
  }
}

TEST_F(MovieSlotsTest, EnablingRestartsAndDisablingStopsTheClock) {
  ASSERT_EQ(0, load(1, ".fmm", numbered_movie(1, 1, {100, 100}, {10, 20})));
  movie_slot_set_position(1, px(1, 5, 5), DIR_RIGHT);
  double t0 = start(1);
  movie_slot_play(1, t0 + 0.1505);
  EXPECT_EQ(1, movie_slot_state(1)->frame_index);
  movie_slot_set_enabled(1, 1);  // on an enabled slot: back to frame 0
  EXPECT_EQ(0, movie_slot_state(1)->frame_index);
  EXPECT_EQ(0, movie_slot_state(1)->time_in_frame);

  movie_slot_set_enabled(1, 0);
  double off = movie_slot_state(1)->last_update;
  room_publish();
  movie_slot_play(1, off + 5.0);
  EXPECT_EQ(off, movie_slot_state(1)->last_update);
  EXPECT_EQ(7, room_get_display_pixel(px(1, 5, 5)));
}

// The drawn picture equals the lamp-by-lamp walk for places and directions that
// fold over edges and corners, also when the place changes between passes.
TEST_F(MovieSlotsTest, DrawingFollowsTheWalk) {
  const int W = 30, H = 12;
  ASSERT_EQ(0, load(6, ".fmm", numbered_movie(W, H, {1000}, {1})));
  const MovieFrame* frame = movie_get_frame(movie_slot_state(6)->movie, 0);
  struct Place {
    PixelRef position;
    Direction direction;
  };
  const Place places[] = {
      {px(1, 90, 25), DIR_RIGHT}, {px(1, 2, 3), DIR_LEFT},  {px(5, 40, 70), DIR_UP},    {px(2, 79, 0), DIR_DOWN},
      {px(6, 1, 1), DIR_UPRIGHT}, {px(3, 50, 31), DIR_DOWNLEFT}, {px(4, 0, 0), DIR_NONE}, {PIXEL_NONE, DIR_RIGHT},
  };
  double t0 = start(6);
  for (const Place& pl : places) {
    SCOPED_TRACE(std::to_string(pl.position.surface) + "/" + std::to_string(pl.position.x) + "/" +
                 std::to_string(pl.position.y) + " dir " + std::to_string(pl.direction));
    std::vector<Shade> want = walked(frame, W, H, pl.position, pl.direction, 7);
    movie_slot_set_position(6, pl.position, pl.direction);
    room_publish();
    movie_slot_play(6, t0 + 0.5);
    EXPECT_TRUE(want == display());
  }
}

TEST_F(MovieSlotsTest, RunsFoldOntoTheNextWall) {
  ASSERT_EQ(0, load(0, ".fmm", numbered_movie(10, 2, {1000}, {100})));
  movie_slot_set_position(0, px(1, 100, 0), DIR_RIGHT);
  double t0 = start(0);
  movie_slot_play(0, t0 + 0.01);
  for (int x = 0; x < 10; x++) {
    PixelRef where = x < 4 ? px(1, 100 + x, 1) : px(2, x - 4, 1);
    EXPECT_EQ(100 + x + 10, room_get_display_pixel(where)) << "column " << x;
  }
}

TEST_F(MovieSlotsTest, LaterSlotsDrawOverEarlierOnes) {
  ASSERT_EQ(0, load(3, ".fmm", numbered_movie(4, 4, {1000}, {30})));
  ASSERT_EQ(0, load(5, ".fmm", numbered_movie(2, 2, {1000}, {50})));
  movie_slot_set_position(3, px(1, 10, 10), DIR_RIGHT);
  movie_slot_set_position(5, px(1, 11, 11), DIR_RIGHT);
  start(3);
  start(5);
  movie_slots_play();
  EXPECT_EQ(30, room_get_display_pixel(px(1, 10, 10)));
  EXPECT_EQ(50, room_get_display_pixel(px(1, 11, 11)));
  EXPECT_EQ(53, room_get_display_pixel(px(1, 12, 12)));
  EXPECT_EQ(30 + 15, room_get_display_pixel(px(1, 13, 13)));
  // The content underneath is untouched.
  EXPECT_EQ(7, room_get_pixel(px(1, 11, 11)));
}

TEST_F(MovieSlotsTest, FreeReleasesEveryMovie) {
  for (unsigned s : {0u, 15u}) ASSERT_EQ(0, load(s, ".fmm", numbered_movie(2, 2, {10}, {1})));
  movie_slots_free();
  for (unsigned s : {0u, 15u}) {
    const MovieSlot* st = movie_slot_state(s);
    EXPECT_EQ(nullptr, st->movie);
    EXPECT_EQ(0, st->width + st->height + st->frame_count + st->frame_index + st->time_in_frame);
  }
}

}  // namespace
