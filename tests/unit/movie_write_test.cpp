// The movie writers, read back through the real readers: every format keeps
// size, values (within what the format holds), durations and info; the file
// appears under its name only when complete; errors leave nothing behind.
#include "movie/movie_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test drives a MovieWriter through open, info, frame and finish, or into a refusal or an
// abort, on a file in /tmp. Finished files are loaded again with movie_load and compared with
// values the test keeps in memory. The names carry the process id and the extension alone, so two
// passes with the same extension use the same file, and a finished one is unlinked before the
// next.
std::string temp_path(const char* ext) {
  return "/tmp/velora_write_test_" + std::to_string(getpid()) + ext;
}

bool exists(const std::string& name) {
  // Anything by that name counts, a folder too; a stat that fails for whatever reason reads as
  // absent.
  struct stat st;
  return stat(name.c_str(), &st) == 0;
}

// A frame of width x height whose values run through 0..255.
std::vector<unsigned char> ramp(int width, int height, int channels, int seed) {
  // The cast comes first so that the whole product is computed in size_t rather than int.
  std::vector<unsigned char> v((size_t)width * height * channels);
  // 37 has no factor in common with 256, so a value comes back only after 256 bytes: 0, 37, 74,
  // 111, 148 and so on for seed 0. The seed shifts the start by 11, which keeps frames apart.
  for (size_t i = 0; i < v.size(); i++) v[i] = (unsigned char)((i * 37 + seed * 11) % 256);
  return v;
}

// A row of the round-trip table; stored_max is both the maximum expected from the reader and the
// limit for the expected values.
struct FormatCase {
  const char* ext;
  int channels;
  int max_value;       // asked for
  int stored_max;      // what the file holds
};

TEST(MovieWrite, EveryFormatReadsBackThroughItsReader) {
  // .bfm keeps a maximum of 200 as it is, while .fml goes up to the next number of the form 2^n -
  // 1: 100 becomes 127, and 15 stays.
  const FormatCase cases[] = {
      {".bfm", 1, 255, 255}, {".bfm", 3, 200, 200}, {".fmm", 1, 255, 255}, {".fml", 1, 255, 255},
      {".fml", 2, 15, 15},   {".fml", 1, 100, 127}, {".flm", 1, 1, 1},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(std::string(c.ext) + " max " + std::to_string(c.max_value));
    const std::string name = temp_path(c.ext);
    MovieWriter w;
    // Height goes before width: the loaded movie must be 5 wide and 3 high. The sides differ so
    // that a swap would show.
    ASSERT_EQ(movie_writer_open(&w, name.c_str(), 3, 5, c.channels, c.max_value), 0) << w.error;
    movie_writer_info(&w, "title", "Test movie");
    // 65535 is the largest unsigned 16-bit number.
    const int durations[] = {40, 1, 65535};
    std::vector<std::vector<unsigned char>> frames;
    for (int i = 0; i < 3; i++) {
      frames.push_back(ramp(5, 3, c.channels, i));
      ASSERT_EQ(movie_writer_frame(&w, frames.back().data(), durations[i]), 0) << w.error;
    }
    // All frames are handed over by now, yet only finish may make the final name appear.
    EXPECT_FALSE(exists(name));
    ASSERT_EQ(movie_writer_finish(&w), 0) << w.error;
    EXPECT_FALSE(exists(w.temporary));
    Movie* m = movie_load(name.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(movie_get_width(m), 5);
    EXPECT_EQ(movie_get_height(m), 3);
    EXPECT_EQ(movie_get_channels(m), c.channels);
    EXPECT_EQ(movie_get_max_value(m), c.stored_max);
    ASSERT_EQ(movie_get_frame_count(m), 3);
    for (int i = 0; i < 3; i++) {
      const MovieFrame* f = movie_get_frame(m, i);
      EXPECT_EQ(frame_get_duration(f), durations[i]);
      for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 5; x++) {
          for (int k = 0; k < c.channels; k++) {
            int want = frames[i][((size_t)y * 5 + x) * c.channels + k];
            // The writer cuts values off at the stored maximum, not at the one asked for: with 100
            // asked for and 127 stored, 111 comes back as 111 and 148 as 127.
            if (want > c.stored_max) want = c.stored_max;
            ASSERT_EQ(frame_get_value(f, y, x, k), want) << "frame " << i << " at " << y << "," << x;
          }
        }
      }
    }
    ASSERT_GE(movie_get_info_count(m), 1);
    EXPECT_STREQ(movie_get_info(m, 0)->name, "title");
    EXPECT_STREQ(movie_get_info(m, 0)->value, "Test movie");
    movie_free(m);
    // Several rows share an extension and so a name; a file left here would fail the next row's
    // check that nothing exists before finish.
    unlink(name.c_str());
  }
}

// Saving a whole movie scales the values, where the writer used directly cuts them off: 127 of 255
// becomes 0 here, but would be 1 there.
TEST(MovieWrite, SaveConvertsToWhatTheFormatHolds) {
  Movie* m = movie_new(2, 2, 1, 255);
  MovieFrame* f = frame_new(2, 2, 1, 255, 100);
  const unsigned char values[4] = {0, 127, 128, 255};
  for (int i = 0; i < 4; i++) frame_set_value(f, i / 2, i % 2, 0, values[i]);
  // Once appended, the frame is not freed on its own; movie_free below is the only release.
  ASSERT_EQ(movie_append_frame(m, f), 0);
  const std::string name = temp_path(".flm");
  std::string error;
  ASSERT_EQ(movie_save(m, name.c_str(), &error), 0) << error;
  Movie* back = movie_load(name.c_str());
  ASSERT_NE(back, nullptr);
  const unsigned char want[4] = {0, 0, 1, 1};  // rounded to the nearest of 0 and 1
  for (int i = 0; i < 4; i++) EXPECT_EQ(frame_get_value(movie_get_frame(back, 0), i / 2, i % 2, 0), want[i]);
  movie_free(back);
  movie_free(m);
  unlink(name.c_str());
}

TEST(MovieWrite, ErrorsLeaveNothingUnderTheName) {
  MovieWriter w;
  EXPECT_EQ(movie_writer_open(&w, "/tmp/velora_write_test.txt", 2, 2, 1, 255), -1);
  EXPECT_NE(w.error.find("must end in"), std::string::npos);
  // The same writer is opened again after a refusal, so a failed open must leave it fit for
  // another.
  EXPECT_EQ(movie_writer_open(&w, "/nonexistent-folder/x.bfm", 2, 2, 1, 255), -1);
  EXPECT_NE(w.error.find("No such file"), std::string::npos);
  const std::string name = temp_path(".bfm");
  ASSERT_EQ(movie_writer_open(&w, name.c_str(), 2, 2, 1, 255), 0);
  const unsigned char v[4] = {1, 2, 3, 4};
  ASSERT_EQ(movie_writer_frame(&w, v, 10), 0);
  // A frame has been accepted before the abort; w.temporary must still hold the name afterwards
  // for the check below.
  movie_writer_abort(&w);
  EXPECT_FALSE(exists(name));
  EXPECT_FALSE(exists(w.temporary));
}

TEST(MovieWrite, FrameBeyondTheLoadersBoundIsRefused) {
  // Frames of 1024 x 1024 in .bfm are as large as their records, so the bound
  // (64 MiB plus 64 per file byte) never bites; the check holds the arithmetic.
  MovieWriter w;
  const std::string name = temp_path(".bfm");
  ASSERT_EQ(movie_writer_open(&w, name.c_str(), 1024, 1024, 16, 255), 0);
  // This uses up the fixed part of the bound in advance, so the one frame of 1024 * 1024 * 16
  // bytes, 16 MiB, has to be refused.
  w.frame_bytes = MOVIE_FRAME_BYTES_BASE;  // as if the file had held frames without bytes
  std::vector<unsigned char> v((size_t)1024 * 1024 * 16, 7);
  EXPECT_EQ(movie_writer_frame(&w, v.data(), 10), -1);
  EXPECT_NE(w.error.find("memory bound"), std::string::npos);
  // No abort is called first: the refusal itself must have removed the temporary file.
  EXPECT_FALSE(exists(name));
  EXPECT_FALSE(exists(w.temporary));
}

TEST(MovieWrite, FormatByName) {
  EXPECT_EQ(movie_format_of("a.bfm"), MOVIE_FORMAT_BFM);
  EXPECT_EQ(movie_format_of("a.fml"), MOVIE_FORMAT_FML);
  // The extension is matched with its case, and a name that is nothing but an extension has no
  // format.
  EXPECT_EQ(movie_format_of("a.BFM"), MOVIE_FORMAT_NONE);
  EXPECT_EQ(movie_format_of(".bfm"), MOVIE_FORMAT_NONE);
  // 16 needs five bits, and five bits hold up to 31; .fmm gives 255 however little is asked for.
  EXPECT_EQ(movie_format_max_value(MOVIE_FORMAT_FML, 16), 31);
  EXPECT_EQ(movie_format_max_value(MOVIE_FORMAT_FMM, 3), 255);
}

}  // namespace
