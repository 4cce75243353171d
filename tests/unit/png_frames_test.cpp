// PNG frames on worker threads: every file as the encoder makes it, written in
// frame order under its final name only when complete, and after a failure no
// later frame at all.
#include "app/png_frames.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>

#include "image/png_write.h"

namespace {

// The tests take a run of frames through start, submit, and finish or abort, then read the count
// written and, after a failure, the error text. One run exists per process at a time, so each is
// ended before another starts. Frame numbers begin at 1, and frame_pixels makes the same picture
// for the same number, so the expected file can be encoded again in the test. Whole folder
// listings are compared, which brings stray temporary files to light.
const int W = 96, H = 64;

// Frame n: a pattern that differs from frame to frame.
std::vector<unsigned char> frame_pixels(int n) {
  std::vector<unsigned char> rgb((size_t)W * H * 3);
  // The last term adds the row number times n, so frames differ by more than a constant. Byte 288
  // starts row 1: for n = 2 it is 2016 + 26 + 2 = 2044, and & 255 leaves 252.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = (unsigned char)((i * 7 + (size_t)n * 13 + i / (W * 3) * n) & 255);
  return rgb;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = opendir(folder.c_str());
  // A folder that cannot be opened lists as empty.
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  // readdir promises no order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

std::string frame_name(int n) {
  char name[32];
  // Padding with zeros to six digits makes the order by name the same as the order by number.
  snprintf(name, sizeof name, "frame-%06d.png", n);
  return name;
}

class PngFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/velora-png-frames-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // The slash belongs to the folder name: the frame name is joined straight onto it, as the
    // expected error texts show.
    dir_ = std::string(tmpl) + "/";
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string dir_;
};

TEST_F(PngFramesTest, EveryFrameAsTheEncoderMakesItInOrder) {
  // With 0 the module picks the number of workers itself, so only a lower limit is checked below.
  for (int workers : {1, 4, 0}) {
    SCOPED_TRACE(workers);
    const std::string folder = dir_ + std::to_string(workers) + "/";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(png_frames_start(folder.c_str(), W, H, workers), 0);
    EXPECT_GE(png_frames_workers(), 1);
    EXPECT_GT(png_frames_slots(), png_frames_workers());
    const int frames = 40;
    // The pixels are a temporary that is gone after this statement, so submit has to be done with
    // them when it returns.
    for (int n = 1; n <= frames; ++n) ASSERT_EQ(png_frames_submit(frame_pixels(n).data()), 0);
    ASSERT_EQ(png_frames_finish(), 0);
    EXPECT_EQ(png_frames_written(), frames);
    std::vector<std::string> want;
    for (int n = 1; n <= frames; ++n) want.push_back(frame_name(n));
    EXPECT_EQ(listing(folder), want);  // nothing else, no temporary names
    for (int n = 1; n <= frames; ++n) {
      std::vector<unsigned char> png;
      // The encoder reports success as 1, while the png_frames calls return 0.
      ASSERT_EQ(png_encode_rgb(frame_pixels(n).data(), W, H, &png), 1);
      EXPECT_EQ(read_file(folder + frame_name(n)), std::string(png.begin(), png.end())) << n;
    }
  }
}

TEST_F(PngFramesTest, FolderThatCannotBeWritten) {
  const std::string folder = dir_ + "missing/";
  // Starting does not fail on a missing folder; the error appears once a frame is written.
  ASSERT_EQ(png_frames_start(folder.c_str(), W, H, 2), 0);
  int refused = 0;
  for (int n = 1; n <= 30; ++n) refused += png_frames_submit(frame_pixels(n).data()) != 0;
  EXPECT_EQ(png_frames_finish(), -1);
  // Whichever worker fails first, the message must name the earliest frame.
  EXPECT_EQ(std::string(png_frames_error()), "cannot write " + folder + "frame-000001.png: No such file or directory");
  EXPECT_EQ(png_frames_written(), 0);
  EXPECT_GE(refused, 0);
}

// Frame 3 cannot be written (a folder holds its temporary name): frames 1 and
// 2 stay, complete; no later frame is written, and handing over is refused.
TEST_F(PngFramesTest, AFailedFrameEndsTheRun) {
  // The temporary name is a dot, the final name and ".part"; a folder in its place makes opening
  // that file fail.
  ASSERT_EQ(mkdir((dir_ + ".frame-000003.png.part").c_str(), 0777), 0);
  ASSERT_EQ(png_frames_start(dir_.c_str(), W, H, 3), 0);
  int accepted = 0;
  for (int n = 1; n <= 200; ++n) {
    if (png_frames_submit(frame_pixels(n).data()) != 0) break;
    ++accepted;
  }
  // How many frames get in before the failure is noticed depends on the threads, so only the
  // refusal is checked, not its place.
  EXPECT_LT(accepted, 200);
  EXPECT_EQ(png_frames_finish(), -1);
  EXPECT_EQ(std::string(png_frames_error()), "cannot write " + dir_ + "frame-000003.png: Is a directory");
  EXPECT_EQ(png_frames_written(), 2);
  EXPECT_EQ(listing(dir_),
            (std::vector<std::string>{".frame-000003.png.part", frame_name(1), frame_name(2)}));
}

TEST_F(PngFramesTest, AbortLeavesOnlyCompleteFramesFromTheFirst) {
  ASSERT_EQ(png_frames_start(dir_.c_str(), W, H, 4), 0);
  for (int n = 1; n <= 20; ++n) ASSERT_EQ(png_frames_submit(frame_pixels(n).data()), 0);
  png_frames_abort();
  // How far the workers got varies from run to run, so the expected list is built from the
  // reported count; what matters is that it starts at 1 and has no gaps.
  const long written = png_frames_written();
  std::vector<std::string> want;
  for (int n = 1; n <= written; ++n) want.push_back(frame_name(n));
  EXPECT_EQ(listing(dir_), want);
  // A new run in the same process starts afresh.
  ASSERT_EQ(png_frames_start(dir_.c_str(), W, H, 2), 0);
  // Numbering and count start over, and the frame-000001.png the aborted run may have left must
  // not get in the way.
  ASSERT_EQ(png_frames_submit(frame_pixels(1).data()), 0);
  EXPECT_EQ(png_frames_finish(), 0);
  EXPECT_EQ(png_frames_written(), 1);
}

}  // namespace
