// The movie commands MovieStat, MovieFile and MoviePos: slot clamps, switch
// words, file names with blanks, pixel and direction parsing, their messages and
// results.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/unit/test_support.h"

#include <cstdio>
#include <string>

#include "effects/movie_slots.h"

namespace {

struct Line {
  const char* command;
  const char* message;
};

class MovieCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    movie_slots_init();
    console_clear();
  }
  void TearDown() override { movie_slots_free(); }
  // Runs the rows in order without resetting the slots, so a row may build on the ones before it.
  // Clearing the console each time leaves just that command's output, and the assertion on its
  // size guards the access to the first line.
  void expect(const Line* lines, size_t n) {
    for (size_t i = 0; i < n; i++) {
      SCOPED_TRACE(lines[i].command);
      console_clear();
      EXPECT_EQ(0, run(lines[i].command));
      ASSERT_EQ(1u, printed().size());
      EXPECT_EQ(lines[i].message, printed()[0]);
    }
  }
};

// The rows for slot 2 form a chain: "on" twice shows that the word sets rather than toggles, no
// word toggles to disabled, and the unknown "maybe" toggles back to enabled. Slot 99 is clamped to
// 15, -4 to 0, and a slot that is no number counts as 0.
TEST_F(MovieCommandsTest, MovieStatSetsOrToggles) {
  const Line lines[] = {
      {"MovieStat 2 on", "  movie 2 is now enabled"},
      {"MovieStat 2 ON", "  movie 2 is now enabled"},
      {"MovieStat 2", "  movie 2 is now disabled"},
      {"moviestat 2 maybe", "  movie 2 is now enabled"},
      {"MovieStat 2 offset", "  movie 2 is now disabled"},
      {"MovieStat 99 one", "  movie 15 is now enabled"},
      {"MovieStat -4", "  movie 0 is now enabled"},
      {"MovieStat x off", "  movie 0 is now disabled"},
  };
  expect(lines, sizeof lines / sizeof lines[0]);
  EXPECT_EQ(0, movie_slot_get_enabled(2));
  EXPECT_EQ(1, movie_slot_get_enabled(15));
}

TEST_F(MovieCommandsTest, MovieStatRestartsAnEnabledSlot) {
  std::string path = "/tmp/velora_movie_cmd_" + std::to_string(getpid()) + ".flm";
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_NE(nullptr, f);
  fputs("# FlarionLights Movie 1x1\n@ 10\n1\n@ 10\n0\n", f);
  fclose(f);
  ASSERT_EQ(0, run("MovieFile 2 " + path));
  unlink(path.c_str());
  run("MovieStat 2 on");
  // Each frame lasts 10 ms, so 15.5 ms after the last update the movie is 5.5 ms into its second
  // frame, short of the 20 ms at which it would wrap.
  movie_slot_play(2, movie_slot_state(2)->last_update + 0.0155);
  EXPECT_EQ(1, movie_slot_state(2)->frame_index);
  // The slot is already enabled, so the message alone would not show the restart; the frame and
  // the time within it must both return to 0.
  run("MovieStat 2 on");
  EXPECT_EQ(0, movie_slot_state(2)->frame_index);
  EXPECT_EQ(0, movie_slot_state(2)->time_in_frame);
}

TEST_F(MovieCommandsTest, MovieFileReportsAndClampsTheSlot) {
  // A name with inner blanks is the whole rest of the line.
  std::string path = "/tmp/velora movie cmd " + std::to_string(getpid()) + ".fmm";
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_NE(nullptr, f);
  // The header promises two rows and the file gives one; the load still succeeds, and the slot's
  // height of 2, checked below, comes from the header.
  fputs("# FlarionMini Movie 3x2\n@ 40\n1 2 3\n", f);
  fclose(f);
  // These strings must outlive the table, which keeps only their c_str() pointers. Slot 20 is
  // clamped to 15 and -1 to 0; the extra blanks around the number are skipped while those inside
  // the name are kept.
  std::string load15 = "MovieFile 20 " + path;
  std::string load0 = "moviefile   -1   " + path;
  const Line lines[] = {
      {load15.c_str(), "  movie 15 loaded successfully"},
      {load0.c_str(), "  movie 0 loaded successfully"},
  };
  expect(lines, sizeof lines / sizeof lines[0]);
  // A failed load prints the message and the reader's reason.
  const struct {
    const char* command;
    const char* reason;
  } failures[] = {
      {"MovieFile 1 /no/such/file.flm", "  \"/no/such/file.flm\": no such file"},
      {"MovieFile 1", "  no file name given"},
      {"MovieFile 1 /tmp", "  \"/tmp\": the name \"/tmp\" is too short: a movie's name ends in .flm, .fmm, .fml or "
                           ".bfm after at least one character"},
  };
  // Even a failed load returns 0 from the command; the failure shows only in the two printed
  // lines.
  for (const auto& c : failures) {
    SCOPED_TRACE(c.command);
    console_clear();
    EXPECT_EQ(0, run(c.command));
    EXPECT_EQ(std::vector<std::string>({"  movie 1 could not be loaded", c.reason}), printed());
  }
  unlink(path.c_str());
  EXPECT_EQ(3, movie_slot_state(15)->width);
  EXPECT_EQ(2, movie_slot_state(15)->height);
  EXPECT_EQ(nullptr, movie_slot_state(1)->movie);
  // A failed load empties a slot that held a movie.
  run("MovieFile 15 /no/such/file.flm");
  EXPECT_EQ(nullptr, movie_slot_state(15)->movie);
}

TEST_F(MovieCommandsTest, MoviePosSetsAndReports) {
  const Line lines[] = {
      {"MoviePos 0", "  movie 0 is at ?/?/? in direction ???"},
      {"MoviePos 0 W1/0/0 right", "  movie 0 is at W1/0/0 in direction right"},
      {"MoviePos 0", "  movie 0 is at W1/0/0 in direction right"},
      {"moviepos 3 w2/5/6   upleft extra", "  movie 3 is at W2/5/6 in direction upleft"},
      {"MoviePos 3 B/1/2", "  movie 3 is at B/1/2 in direction ???"},
      {"MoviePos 44 nowhere down", "  movie 15 is at ?/?/? in direction down"},
  };
  expect(lines, sizeof lines / sizeof lines[0]);
}

}  // namespace
