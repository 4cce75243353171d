// The drawing commands: argument reading and clamping, what lands on
// room_content, and every message, with pictures made by ImageMagick.
#include <gtest/gtest.h>

#include "tests/unit/test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command/command.h"
#include "console/console.h"
#include "room/draw.h"
#include "room/room.h"

namespace {




// Runs command lines through run() and checks three things: the result, the printed rows and the
// lamps left in the room. The fixture empties the console and paints the room 0 before a test, so
// lamps_not(0) counts exactly the lamps a command has lit, and at() checks where they are. Exact
// counts matter as much as single lamps, because they show that nothing was drawn elsewhere. The
// image tests build on the same fixture and add a temporary directory for pictures made with the
// convert program.
Shade at(SurfaceId s, int x, int y) { return room_get_pixel(PixelRef{s, static_cast<uint16_t>(x), static_cast<uint16_t>(y)}); }

// Lamps of the whole room that differ from v.
int lamps_not(Shade v) {
  int n = 0;
  // Surface ids start at 1 and SURFACE_COUNT is itself a valid id, hence the <=.
  for (SurfaceId s = 1; s <= SURFACE_COUNT; ++s)
    for (int y = 0; y < surface_rows(s); ++y)
      for (int x = 0; x < surface_columns(s); ++x) n += at(s, x, y) != v ? 1 : 0;
  return n;
}

class DrawCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_clear();
    // Shade 0 is the baseline of the lamp counts; a test that draws twice must refill the room or
    // count both drawings together.
    room_fill(0);
  }
};

TEST_F(DrawCommandsTest, Messages) {
  struct Case {
    const char* line;
    int result;
    const char* message;
  };
  const Case cases[] = {
      {"Pixel W1/3/4 200", 0, "  pixel W1/3/4 has now got color 200"},
      {"Pixel W1/0/0 300", 0, "  pixel W1/0/0 has now got color 255"},
      {"Pixel W1/0/0 -4", 0, "  pixel W1/0/0 has now got color 0"},
      {"Pixel W2/90/3 7", 0, "  pixel W2/79/3 has now got color 7"},
      {"Pixel ?", 0, "  pixel ?/?/? has now got color 0"},
      {"Pixel x/1/2 9", 0, "  pixel ?/?/? has now got color 0"},
      {"Pixel", 0, "  pixel ?/?/? has now got color 0"},
      {"Line W1/100/5 right 8 50", 0, "  line drawn from pixel W1/100/5 into direction right (8 pixels) in color 50"},
      {"Line W1/0/0 right 20000 7", 0, "  line drawn from pixel W1/0/0 into direction right (10000 pixels) in color 7"},
      {"Line W1/0/0 ??? 5 300", 0, "  line drawn from pixel W1/0/0 into direction ??? (5 pixels) in color 255"},
      {"Line ?/?/? upwards -3", 0, "  line drawn from pixel ?/?/? into direction up (0 pixels) in color 0"},
      {"Rect W1/0/0 right 600 2 9", 0,
       "  filled rectangle drawn from pixel W1/0/0 into direction right (500x2 pixels) in color 9"},
      {"Rect B/5/6 DownLeft 3 700 -1", 0,
       "  filled rectangle drawn from pixel B/5/6 into direction downleft (3x500 pixels) in color 0"},
      {"ColorSet 77", 0, "  walls painted in color 77"},
      {"ColorSet 999", 0, "  walls painted in color 255"},
      {"ColorSet", 0, "  walls painted in color 0"},
      {"ColorRandom", 0, "  walls painted in random colors from 0 to 255"},
      {"ColorRandom 200 100", 0, "  walls painted in random colors from 200 to 100"},
      {"ColorRandom 20", 0, "  walls painted in random colors from 20 to 255"},
      {"ColorRandom -5 999", 0, "  walls painted in random colors from 0 to 255"},
      {"TextWrite W1/0/0 right 255 256 Hi", 0,
       "  wrote 2 characters to W1/0/0 in direction right in color 255 on color 256"},
      {"TextWrite W1/0/0 right 255 256", 0,
       "  wrote 0 characters to W1/0/0 in direction right in color 255 on color 256"},
      {"TextWrite D/1/2 up 999 -7   two  words ", 0,
       "  wrote 11 characters to D/1/2 in direction up in color 256 on color 0"},
      {"TextWrite", 0, "  wrote 0 characters to ?/?/? in direction ??? in color 0 on color 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // printed() must hold the output of this case alone, or the row count below would grow with
    // the table.
    console_clear();
    EXPECT_EQ(c.result, run(c.line));
    std::vector<std::string> rows = printed();
    // Fatal on purpose: with no printed row, rows[0] below would read past the end of the vector.
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(c.message, rows[0]);
  }
}

TEST_F(DrawCommandsTest, PixelSetsAndReports) {
  run("Pixel W1/3/4 200");
  EXPECT_EQ(200, at(SURFACE_W1, 3, 4));
  // Without a color the command reports the lamp and leaves it as it is, so the 200 must survive.
  run("Pixel W1/3/4");
  EXPECT_EQ("  pixel W1/3/4 has now got color 200", last_printed());
  EXPECT_EQ(200, at(SURFACE_W1, 3, 4));
  run("Pixel W2/90/3 7");
  EXPECT_EQ(7, at(SURFACE_W2, 79, 3));
  run("Pixel ? 9");
  // Two lamps are lit by now, W1/3/4 and W2/79/3. A remainder of 0 shows that the unreadable
  // position set nothing.
  EXPECT_EQ(0, lamps_not(0) - 2);
}

// W1 has columns 0 to 103, so a line of 8 from column 100 puts four lamps there and the other four
// in columns 0 to 3 of W2.
TEST_F(DrawCommandsTest, LineFoldsOverTheEdge) {
  run("Line W1/100/5 right 8 50");
  for (int x = 100; x <= 103; ++x) EXPECT_EQ(50, at(SURFACE_W1, x, 5));
  for (int x = 0; x <= 3; ++x) EXPECT_EQ(50, at(SURFACE_W2, x, 5));
  EXPECT_EQ(0, at(SURFACE_W2, 4, 5));
  EXPECT_EQ(8, lamps_not(0));
}

TEST_F(DrawCommandsTest, LongLineGoesRoundTheRing) {
  // The length is cut to 10000, which is 27 full rounds of 368 lamps (9936) and 64 more. Lamps met
  // again are just painted again, so the count stays at one ring.
  run("Line W1/0/0 right 20000 7");
  EXPECT_EQ(368, lamps_not(0));  // the wall ring of row 0, several times over
}

TEST_F(DrawCommandsTest, UnknownDirectionSetsOnlyTheStartLamp) {
  run("Line W1/10/10 ??? 5 9");
  EXPECT_EQ(1, lamps_not(0));
  EXPECT_EQ(9, at(SURFACE_W1, 10, 10));
  // A 4x4 rectangle would light 16 lamps; without a known direction it adds just its start lamp,
  // which brings the total from 1 to 2.
  run("Rect W1/20/10 sideways 4 4 9");
  EXPECT_EQ(2, lamps_not(0));
}

TEST_F(DrawCommandsTest, RectIsClamped) {
  run("Rect W1/0/0 right 600 2 9");
  EXPECT_EQ(2 * 368, lamps_not(0));  // 500 per row wraps the 368-lamp ring
  // The second rectangle uses the same shade and lies inside the first, so without this fill the
  // count would stay at 736 instead of 6.
  room_fill(0);
  run("Rect W1/0/0 right 3 2 9");
  EXPECT_EQ(6, lamps_not(0));
}

TEST_F(DrawCommandsTest, ColorFills) {
  run("ColorSet 77");
  EXPECT_EQ(0, lamps_not(77));
  run("ColorSet");
  EXPECT_EQ(0, lamps_not(0));
  // The bounds are given in reverse and get swapped; the upper one is exclusive, so shades run
  // from 100 to 199.
  run("ColorRandom 200 100");
  int lo = 255, hi = 0;
  for (int x = 0; x < 104; ++x)
    for (int y = 0; y < 80; ++y) {
      // The explicit int is needed because at() returns a Shade while lo and hi are int, and
      // std::min cannot deduce one type from both.
      lo = std::min<int>(lo, at(SURFACE_B, x, y));
      hi = std::max<int>(hi, at(SURFACE_B, x, y));
    }
  EXPECT_GE(lo, 100);
  EXPECT_LE(hi, 199);
}

TEST_F(DrawCommandsTest, TextWriteDrawsGlyphs) {
  run("TextWrite W1/0/0 right 255 0 H");
  int lit = 0;
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 15; ++y) lit += at(SURFACE_W1, x, y) == 255 ? 1 : 0;
  EXPECT_GT(lit, 0);
  // The background 0 equals the fill, so just the glyph's dots differ from 0. Equal counts mean no
  // dot fell outside the 8x15 cell.
  EXPECT_EQ(lit, lamps_not(0));
  room_fill(100);
  run("TextWrite W1/0/0 right 256 0 H");  // transparent foreground keeps the lit dots
  int kept = 0;
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 15; ++y) kept += at(SURFACE_W1, x, y) == 100 ? 1 : 0;
  EXPECT_EQ(lit, kept);
  // The cell has 120 lamps. Its lit dots keep 100 and the other 120 - lit turn 0, so those are the
  // lamps missing from the whole room.
  EXPECT_EQ(ROOM_LAMP_COUNT - (8 * 15 - lit), lamps_not(0));
}

class ImageCommandsTest : public DrawCommandsTest {
 protected:
  void SetUp() override {
    // The override replaces the base version, so it has to be called by hand; otherwise the lamps
    // of an earlier test would be counted.
    DrawCommandsTest::SetUp();
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/draw_commands_test_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(0, std::system(cmd.c_str()));
  }
  // A picture of the given size in one colour, written by ImageMagick.
  std::string make(const std::string& name, const char* size, const char* colour, const char* format) {
    std::string path = dir_ + "/" + name;
    // The single quotes protect the parentheses in rgb(...) and blanks in the file name from the
    // shell. TrueColor stops ImageMagick from choosing a palette or grey format for a one-colour
    // picture, and the prefix before the path fixes the file format whatever the extension.
    std::string cmd = std::string("convert -size ") + size + " 'xc:" + colour + "' -type TrueColor " + format + ":'" +
                      path + "' 2>/dev/null";
    EXPECT_EQ(0, std::system(cmd.c_str())) << cmd;
    return path;
  }
  // Made by SetUp for one test and removed with its contents by TearDown.
  std::string dir_;
};

// The failure message and the reason line after it.
std::vector<std::string> last_two(const std::string& a, const std::string& b) { return {a, b}; }
// Reads the end of the console, while the overload with two arguments builds the expected value.
// With fewer than two rows it returns what there is, so a comparison fails instead of indexing
// before the start.
std::vector<std::string> last_two() {
  std::vector<std::string> rows = printed();
  if (rows.size() < 2) return rows;
  return {rows[rows.size() - 2], rows.back()};
}

TEST_F(ImageCommandsTest, MissingFileIsReported) {
  for (const char* kw : {"ImageBmp", "ImageJpg"}) {
    SCOPED_TRACE(kw);
    // The blank is deliberate: the name is not quoted in the command, so the rest of the line has
    // to be taken as the file name.
    std::string name = dir_ + "/missing file.bmp";
    EXPECT_EQ(1, run(std::string(kw) + " W1/0/0 right " + name));
    EXPECT_EQ(last_two("  image \"" + name + "\" could not be loaded", "  \"" + name + "\": no such file"),
              last_two());
    EXPECT_EQ(1, run(std::string(kw) + " W1/0/0 right"));
    EXPECT_EQ(last_two("  image \"\" could not be loaded", "  no file name given"), last_two());
    EXPECT_EQ(0, lamps_not(0));
  }
}

TEST_F(ImageCommandsTest, NotAPictureIsReported) {
  std::string path = dir_ + "/text.jpg";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fputs("this is not a picture\n", f);
  std::fclose(f);
  EXPECT_EQ(1, run("ImageBmp W1/0/0 right " + path));
  // 74 68 are the hex codes of "th", the start of the text written above. The .jpg ending plays no
  // part in the refusal.
  EXPECT_EQ(last_two("  image \"" + path + "\" could not be loaded",
                     "  \"" + path + "\": not a BMP file (it begins with 74 68, not \"BM\")"),
            last_two());
  EXPECT_EQ(1, run("ImageJpg W1/0/0 right " + path));
  EXPECT_EQ("  image \"" + path + "\" could not be loaded", last_two()[0]);
  // A find result of 0 means the row starts with this text; what libjpeg adds after it is left
  // open.
  EXPECT_EQ(0u, last_two()[1].find("  \"" + path + "\": not a JPEG file, or a damaged one (libjpeg: "));
}

TEST_F(ImageCommandsTest, BmpIsDrawnInGrey) {
  std::string path = make("my pic.bmp", "3x2", "rgb(30,60,90)", "BMP3");
  // The image commands return 1 for a drawn picture as well as for a failed one, so the message
  // tells the two apart.
  EXPECT_EQ(1, run("ImageBmp W1/10/4 right " + path));
  EXPECT_EQ("  image \"" + path + "\" drawn from pixel W1/10/4 into direction right (3x2 pixels)", last_printed());
  // The shade is the mean of the three channels, (30 + 60 + 90) / 3 = 60. As the picture has one
  // colour, this test cannot notice swapped rows or columns.
  for (int x = 10; x < 13; ++x)
    for (int y = 4; y < 6; ++y) EXPECT_EQ(60, at(SURFACE_W1, x, y));
  EXPECT_EQ(6, lamps_not(0));
}

TEST_F(ImageCommandsTest, JpegIsDrawnInGrey) {
  std::string path = make("pic.jpg", "5x3", "rgb(200,200,200)", "JPEG");
  // The lower-case keyword shows that the case of a command does not matter.
  EXPECT_EQ(1, run("imagejpg W3/20/2 down " + path));
  EXPECT_EQ("  image \"" + path + "\" drawn from pixel W3/20/2 into direction down (5x3 pixels)", last_printed());
  EXPECT_EQ(15, lamps_not(0));
  // JPEG is lossy, so the decoded grey may be a few steps away from 200.
  EXPECT_NEAR(200, at(SURFACE_W3, 20, 2), 3);
}

}  // namespace
