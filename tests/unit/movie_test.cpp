// The movie library: clamped formats, value access, frame and info lists, the
// size bound, and the format conversion of frames.
#include <gtest/gtest.h>

#include <vector>

#include "movie/movie.h"

namespace {

// Clearing first lets `values` be shorter than the frame, or empty, with zeros for the rest. The
// values are stored directly, not through frame_set_value, so they are not cut to `max`, and there
// must be no more of them than the frame holds. The duration of 10 is what later tests expect to
// survive a resize.
MovieFrame* frame_of(int h, int w, int c, int max, const std::vector<int>& values) {
  MovieFrame* f = frame_new(h, w, c, max, 10);
  frame_clear(f);
  for (size_t i = 0; i < values.size(); i++) f->values[i] = (unsigned char)values[i];
  return f;
}

// Goes by the frame's present dimensions, so after a resize to the wrong size the vector differs
// in length.
std::vector<int> values_of(const MovieFrame* f) {
  std::vector<int> v;
  for (int i = 0; i < f->height * f->width * f->channels; i++) v.push_back(f->values[i]);
  return v;
}

// The arguments are height, width, channels and maximum. Sizes are held to 1..1024, channels to
// 1..16, the maximum to 1..255 and durations to 1..65535, with anything outside moved to the
// nearer end.
TEST(Movie, FormatsAreClamped) {
  Movie* m = movie_new(0, 2000, 20, 300);
  EXPECT_EQ(1, movie_get_height(m));
  EXPECT_EQ(1024, movie_get_width(m));
  EXPECT_EQ(16, movie_get_channels(m));
  EXPECT_EQ(255, movie_get_max_value(m));
  movie_free(m);
  struct {
    int duration, want;
  } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {65535, 65535}, {70000, 65535}};
  for (auto c : cases) {
    MovieFrame* f = frame_new(-1, 5, 0, 0, c.duration);
    EXPECT_EQ(c.want, frame_get_duration(f));
    EXPECT_EQ(1, f->height);
    EXPECT_EQ(1, f->channels);
    EXPECT_EQ(1, f->max_value);
    frame_free(f);
  }
}

// Getters give 0 or null and appending gives -1. The calls without a result pass if they return at
// all.
TEST(Movie, NoneIsAcceptedEverywhere) {
  EXPECT_EQ(0, movie_get_height(nullptr));
  EXPECT_EQ(0, movie_get_frame_count(nullptr));
  EXPECT_EQ(nullptr, movie_get_frame(nullptr, 0));
  EXPECT_EQ(-1, movie_append_frame(nullptr, nullptr));
  EXPECT_EQ(0, frame_get_duration(nullptr));
  EXPECT_EQ(0, frame_get_value(nullptr, 0, 0, 0));
  frame_set_value(nullptr, 0, 0, 0, 1);
  frame_resize(nullptr, 1, 1, 1, 1);
  movie_resize(nullptr, 1, 1, 1, 1);
  movie_append_info(nullptr, "a", "b");
  movie_free(nullptr);
  frame_free(nullptr);
}

TEST(Movie, ValuesAreBoundedAndIndexesChecked) {
  MovieFrame* f = frame_of(2, 3, 2, 15, {});
  frame_set_value(f, 1, 2, 1, 200);
  EXPECT_EQ(15, frame_get_value(f, 1, 2, 1));
  frame_set_value(f, 0, 0, 0, 7);
  EXPECT_EQ(7, frame_get_value(f, 0, 0, 0));
  // Each index is checked by itself. Column 3 of row 0 would otherwise fall on flat position 6 of
  // 12, which is the start of row 1 and inside the array.
  for (auto idx : std::vector<std::vector<int>>{{-1, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, -1, 0}, {0, 0, 2}, {0, 0, -1}}) {
    frame_set_value(f, idx[0], idx[1], idx[2], 9);
    EXPECT_EQ(0, frame_get_value(f, idx[0], idx[1], idx[2]));
  }
  frame_free(f);
}

TEST(Movie, FramesAndInfoKeepTheirOrder) {
  Movie* m = movie_new(1, 1, 1, 255);
  EXPECT_EQ(nullptr, movie_get_frame(m, 0));
  MovieFrame* a = frame_new(1, 1, 1, 255, 1);
  MovieFrame* b = frame_new(1, 1, 1, 255, 2);
  MovieFrame* c = frame_new(1, 1, 1, 255, 3);
  EXPECT_EQ(0, movie_append_frame(m, a));
  EXPECT_EQ(0, movie_append_frame(m, c));
  // Inserting at 1 moves `c` up, giving a, b, c.
  EXPECT_EQ(0, movie_insert_frame(m, 1, b));
  MovieFrame* d = frame_new(1, 1, 1, 255, 4);
  EXPECT_EQ(-1, movie_insert_frame(m, 4, d));  // beyond the count: still the caller's
  EXPECT_EQ(-1, movie_insert_frame(m, -1, d));
  // A refused frame has to be freed by the caller, while movie_free releases the accepted ones.
  frame_free(d);
  EXPECT_EQ(3, movie_get_frame_count(m));
  // Frame indexes are clamped to the list, so -3 gives the first and 1000 the last. Only an empty
  // movie gives null.
  EXPECT_EQ(a, movie_get_frame(m, -3));
  EXPECT_EQ(b, movie_get_frame(m, 1));
  EXPECT_EQ(c, movie_get_frame(m, 1000));

  movie_append_info(m, "title", "x");
  movie_insert_info(m, 0, "first", "y");
  // With two entries held, position 5 is ignored. Info lookups are not clamped either: index 2
  // gives null below.
  movie_insert_info(m, 5, "nowhere", "z");
  ASSERT_EQ(2, movie_get_info_count(m));
  EXPECT_STREQ("first", movie_get_info(m, 0)->name);
  EXPECT_STREQ("x", movie_get_info(m, 1)->value);
  EXPECT_EQ(nullptr, movie_get_info(m, 2));
  movie_free(m);
}

TEST(Movie, AppendedFrameIsCentredIntoTheMovie) {
  Movie* m = movie_new(4, 4, 1, 255);
  MovieFrame* f = frame_of(2, 2, 1, 255, {1, 2, 3, 4});
  ASSERT_EQ(0, movie_append_frame(m, f));
  // Appending converts the frame in place, so `f` can still be read. The border is (4 - 2) / 2 = 1
  // on each side.
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0}), values_of(f));
  EXPECT_EQ(10, frame_get_duration(f));
  movie_free(m);
}

// The members ending in 0 and `in` build the source frame; h, w, c and m are the target passed to
// frame_resize, and `want` is the flat result.
struct ResizeCase {
  const char* what;
  int h0, w0, c0, m0;
  std::vector<int> in;
  int h, w, c, m;
  std::vector<int> want;
};

TEST(Movie, FrameResize) {
  // Offsets are halves rounded down: 5 to 2 starts at row 1, 1 to 2 at row 0. Values scale by the
  // ratio of the maxima and round: 7 of 15 becomes 119 of 255, and 128 of 255 becomes 1 of 1.
  // Surplus channels are averaged into the last one kept, so 10, 20, 30, 40 give 10 and 30, the
  // mean of the last three. Added channels repeat the last.
  const ResizeCase cases[] = {
      {"grow 2x2 to 4x4", 2, 2, 1, 255, {1, 2, 3, 4}, 4, 4, 1, 255,
       {0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0}},
      {"shrink 5x5 to 2x2 keeps rows and columns 1 and 2", 5, 5, 1, 255,
       {0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 20, 21, 22, 23, 24, 30, 31, 32, 33, 34, 40, 41, 42, 43, 44}, 2, 2, 1,
       255, {11, 12, 21, 22}},
      {"odd growth puts the empty row at the bottom", 1, 1, 1, 255, {9}, 2, 2, 1, 255, {9, 0, 0, 0}},
      {"one bit to 255", 1, 2, 1, 1, {0, 1}, 1, 2, 1, 255, {0, 255}},
      {"15 to 255", 1, 2, 1, 15, {7, 15}, 1, 2, 1, 255, {119, 255}},
      {"rounds to nearest", 1, 3, 1, 255, {1, 2, 128}, 1, 3, 1, 1, {0, 0, 1}},
      {"four channels fold into two", 1, 1, 4, 255, {10, 20, 30, 40}, 1, 1, 2, 255, {10, 30}},
      {"three channels to one: rounded mean", 1, 2, 3, 255, {1, 1, 2, 255, 0, 0}, 1, 2, 1, 255, {1, 85}},
      {"one channel to three repeats", 1, 1, 1, 10, {5}, 1, 1, 3, 100, {50, 50, 50}},
      {"two channels to four", 1, 1, 2, 255, {3, 9}, 1, 1, 4, 255, {3, 9, 9, 9}},
      {"clamped target", 1, 1, 1, 255, {200}, 0, -4, 0, 0, {1}},
  };
  for (const ResizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    MovieFrame* f = frame_of(c.h0, c.w0, c.c0, c.m0, c.in);
    frame_resize(f, c.h, c.w, c.c, c.m);
    EXPECT_EQ(c.want, values_of(f));
    EXPECT_EQ(10, frame_get_duration(f));
    frame_free(f);
  }
}

TEST(Movie, ResizeConvertsEveryFrame) {
  Movie* m = movie_new(1, 2, 3, 15);
  movie_append_frame(m, frame_of(1, 2, 3, 15, {15, 15, 15, 0, 0, 15}));
  movie_append_frame(m, frame_of(1, 2, 3, 15, {1, 2, 3, 4, 5, 6}));
  movie_resize(m, 1, 2, 1, 255);
  EXPECT_EQ(1, movie_get_channels(m));
  // Folding and scaling combine: 0, 0, 15 has the mean 5, and 5 of 15 is 85 of 255. In the second
  // frame the means 2 and 5 give 34 and 85.
  EXPECT_EQ((std::vector<int>{255, 85}), values_of(movie_get_frame(m, 0)));
  EXPECT_EQ((std::vector<int>{34, 85}), values_of(movie_get_frame(m, 1)));
  movie_free(m);
}

TEST(Movie, SizeBoundGrowsWithTheFile) {
  Movie* m = movie_new(1024, 1024, 1, 255);
  EXPECT_TRUE(movie_frame_fits(m, 1024, 1024, 1, 0));
  // Setting the counter by hand reaches the limit without allocating the frames.
  m->frame_bytes = MOVIE_FRAME_BYTES_BASE;  // as if 64 frames of 1 MiB were held
  EXPECT_FALSE(movie_frame_fits(m, 1024, 1024, 1, 0));
  EXPECT_FALSE(movie_frame_fits(m, 1024, 1024, 1, (1 << 20) / 64 - 1));
  // The last argument adds 64 bytes of allowance per unit, so 16384 pays for exactly one more
  // frame of 1 MiB and 16383 falls 64 bytes short.
  EXPECT_TRUE(movie_frame_fits(m, 1024, 1024, 1, (1 << 20) / 64));
  // Puts the counter back to what an empty frame list holds before the movie is freed.
  m->frame_bytes = 0;
  movie_free(m);
}

}  // namespace
