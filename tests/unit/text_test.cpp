// Text drawing onto the lamps: whole texts, windows of a text strip, folding over
// edges, transparency and both target buffers.
#include "room/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "room/font.h"
#include "room/room.h"

namespace {

const Shade UNTOUCHED = 77;
const uint16_t FG = 200;
const uint16_t BG = 10;
const uint16_t CLEAR = COLOR_TRANSPARENT;

PixelRef px(uint8_t s, int x, int y) {
  PixelRef p = {s, static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
  return p;
}

// One expected column of a drawn strip: a column of a glyph, or a blank column.
struct Col {
  bool blank;
  unsigned char c;
  int bit;  // 0 is the leftmost glyph column
};

std::vector<Col> glyph(unsigned char c, int from = 0, int to = 8) {
  std::vector<Col> v;
  for (int b = from; b < to; ++b) v.push_back(Col{false, c, b});
  return v;
}

std::vector<Col> blanks(int n) { return std::vector<Col>(n, Col{true, 0, 0}); }

std::vector<Col> operator+(std::vector<Col> a, const std::vector<Col>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

typedef std::function<PixelRef(int col, int row)> Layout;

// Text written right from W1/0/0: glyph column k, row r on W1/k/r.
PixelRef along_w1(int col, int row) { return px(SURFACE_W1, col, row); }

int changed_lamps(const RoomBuffer& buf) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&buf);
  int n = 0;
  for (size_t i = 0; i < sizeof(RoomBuffer); ++i) n += bytes[i] != UNTOUCHED;
  return n;
}

Shade read(DrawTarget target, PixelRef p) {
  return target == DRAW_DISPLAY ? room_get_display_pixel(p) : room_get_pixel(p);
}

// Checks every dot of the expected columns at its place and that nothing else in
// the target changed; the other buffer must stay untouched.
void expect_strip(DrawTarget target, const std::vector<Col>& cols, uint16_t fg, uint16_t bg,
                  const Layout& at = along_w1) {
  int written = 0;
  for (size_t k = 0; k < cols.size(); ++k) {
    for (int r = 0; r < FONT_HEIGHT; ++r) {
      const Col& c = cols[k];
      bool dot = !c.blank && (FONT_GLYPHS[c.c][r] & (0x80 >> c.bit)) != 0;
      uint16_t colour = dot ? fg : bg;
      Shade want = colour < COLOR_TRANSPARENT ? static_cast<Shade>(colour) : UNTOUCHED;
      written += want != UNTOUCHED;
      char name[16];
      pixel_format(at(static_cast<int>(k), r), name);
      ASSERT_EQ(read(target, at(static_cast<int>(k), r)), want) << "column " << k << " row " << r << " at " << name;
    }
  }
  EXPECT_EQ(changed_lamps(target == DRAW_DISPLAY ? room_display : room_content), written);
  EXPECT_EQ(changed_lamps(target == DRAW_DISPLAY ? room_content : room_display), 0);
}

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&room_content, UNTOUCHED, sizeof room_content);
    memset(&room_display, UNTOUCHED, sizeof room_display);
  }
};

}  // namespace

TEST(TextWidth, EightColumnsPerByte) {
  EXPECT_EQ(text_width(""), 0u);
  EXPECT_EQ(text_width("Hello"), 40u);
  EXPECT_EQ(text_width("\xe4\xf6\xfc"), 24u);  // bytes, not characters of some encoding
  EXPECT_EQ(text_width(" "), 8u);
}

TEST_F(TextTest, OneCharacterToTheRightCoversEightColumnsOfFifteenRows) {
  for (DrawTarget target : {DRAW_CONTENT, DRAW_DISPLAY}) {
    SCOPED_TRACE(target);
    SetUp();
    text_draw("R", px(SURFACE_W1, 0, 0), DIR_RIGHT, FG, BG, target);
    expect_strip(target, glyph('R'), FG, BG);
  }
}

TEST_F(TextTest, CharactersFollowEachOtherEightColumnsApart) {
  text_draw("Ag\x01", px(SURFACE_W1, 0, 0), DIR_RIGHT, FG, BG, DRAW_CONTENT);
  expect_strip(DRAW_CONTENT, glyph('A') + glyph('g') + glyph(1), FG, BG);
}

TEST_F(TextTest, WritingDownFoldsTheColumnsOntoTheWallToTheLeft) {
  // Glyph columns run to the left: row 0 on W1 column 0, rows 1..14 on W4
  // columns 79 down to 66; successive glyph columns go down the rows.
  text_draw("R", px(SURFACE_W1, 0, 0), DIR_DOWN, FG, BG, DRAW_CONTENT);
  expect_strip(DRAW_CONTENT, glyph('R'), FG, BG, [](int k, int r) {
    return r == 0 ? px(SURFACE_W1, 0, k) : px(SURFACE_W4, 80 - r, k);
  });
}

TEST_F(TextTest, TextRunsOverEdgesWithGlyphsTurnedLikeTheRun) {
  struct Case {
    const char* name;
    PixelRef start;
    Direction dir;
    Layout at;
  } cases[] = {
      {"W1 into W2", px(SURFACE_W1, 100, 0), DIR_RIGHT,
       [](int k, int r) { return k < 4 ? px(SURFACE_W1, 100 + k, r) : px(SURFACE_W2, k - 4, r); }},
      {"W4 into W1", px(SURFACE_W4, 76, 3), DIR_RIGHT,
       [](int k, int r) { return k < 4 ? px(SURFACE_W4, 76 + k, 3 + r) : px(SURFACE_W1, k - 4, 3 + r); }},
      // Written upwards the columns run to the right; on the ceiling up increases the row.
      {"W1 up onto the ceiling", px(SURFACE_W1, 10, 1), DIR_UP,
       [](int k, int r) { return k < 2 ? px(SURFACE_W1, 10 + r, 1 - k) : px(SURFACE_D, 10 + r, k - 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    text_draw("R", c.start, c.dir, FG, BG, DRAW_CONTENT);
    expect_strip(DRAW_CONTENT, glyph('R'), FG, BG, c.at);
  }
}

TEST_F(TextTest, TransparentColoursAreSteppedOver) {
  // A space with a transparent background writes nothing but still moves 8 lamps.
  text_draw(" A", px(SURFACE_W1, 0, 0), DIR_RIGHT, 0, CLEAR, DRAW_CONTENT);
  expect_strip(DRAW_CONTENT, blanks(8) + glyph('A'), 0, CLEAR);

  SetUp();
  text_draw(" A", px(SURFACE_W1, 0, 0), DIR_RIGHT, CLEAR, BG, DRAW_CONTENT);
  expect_strip(DRAW_CONTENT, blanks(8) + glyph('A'), CLEAR, BG);

  SetUp();
  text_draw("AB", px(SURFACE_W1, 0, 0), DIR_RIGHT, 0xffff, 300, DRAW_DISPLAY);
  EXPECT_EQ(changed_lamps(room_display), 0);
}

TEST_F(TextTest, HighCodesDrawTheirOwnGlyph) {
  ASSERT_NE(memcmp(FONT_GLYPHS[228], FONT_GLYPHS[static_cast<int>('a')], FONT_HEIGHT), 0);
  text_draw("\xe4\xff", px(SURFACE_W1, 0, 0), DIR_RIGHT, FG, BG, DRAW_CONTENT);
  expect_strip(DRAW_CONTENT, glyph(228) + glyph(255), FG, BG);
}

TEST_F(TextTest, DotsThatReachNoLampAreDropped) {
  // From none nothing is drawn at all.
  text_draw("AB", PIXEL_NONE, DIR_RIGHT, FG, BG, DRAW_CONTENT);
  EXPECT_EQ(changed_lamps(room_content), 0);

  // Without a direction only the first dot has a lamp.
  text_draw("AB", px(SURFACE_W1, 5, 5), DIR_NONE, FG, BG, DRAW_CONTENT);
  EXPECT_EQ(changed_lamps(room_content), 1);
  EXPECT_EQ(room_get_pixel(px(SURFACE_W1, 5, 5)), BG);

  // Written diagonally from a bottom corner the first column leaves the wall over
  // the corner at once; the rest of the text goes on from where the run leads.
  SetUp();
  text_draw("\x01\x01", px(SURFACE_W1, 0, 31), DIR_DOWNRIGHT, FG, BG, DRAW_CONTENT);
  EXPECT_EQ(room_get_pixel(px(SURFACE_W1, 0, 31)), BG);
  EXPECT_EQ(room_get_pixel(px(SURFACE_B, 1, 0)), BG);
  EXPECT_GT(changed_lamps(room_content), 2);
  EXPECT_LE(changed_lamps(room_content), 2 * 8 * FONT_HEIGHT);
}

TEST_F(TextTest, WindowDrawsExactlyWidthColumnsOfTheStrip) {
  struct Case {
    const char* name;
    const char* text;
    unsigned lead, skip, width;
    uint16_t bg;
    std::vector<Col> expected;
  } cases[] = {
      {"entering", "A", 5, 0, 20, BG, blanks(5) + glyph('A') + blanks(7)},
      {"entering, clear bg", "A", 5, 0, 20, CLEAR, blanks(5) + glyph('A')},
      {"scrolled out", "A", 0, 3, 20, BG, glyph('A', 3) + blanks(15)},
      {"scrolled out, clear bg", "A", 0, 3, 20, CLEAR, glyph('A', 3)},
      {"skip past the text", "AB", 0, 20, 6, BG, blanks(6)},
      {"skip leftover does not eat blanks", "A", 0, 9, 4, BG, blanks(4)},
      {"whole characters skipped", "\xe4x", 0, 8, 8, BG, glyph('x')},
      {"cut inside the text", "AB", 0, 0, 10, BG, glyph('A') + glyph('B', 0, 2)},
      {"cut inside the lead", "AB", 30, 0, 4, BG, blanks(4)},
      {"lead and skip together", "AB", 2, 11, 8, BG, blanks(2) + glyph('B', 3) + blanks(1)},
      {"empty text", "", 3, 0, 5, BG, blanks(5)},
      {"width 0", "AB", 0, 0, 0, BG, {}},
      {"width 0 with lead", "AB", 5, 0, 0, BG, {}},
      {"exact width", "AB", 0, 0, 16, CLEAR, glyph('A') + glyph('B')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    text_draw_window(c.text, px(SURFACE_W1, 0, 0), DIR_RIGHT, FG, c.bg, DRAW_DISPLAY, c.lead, c.skip, c.width);
    expect_strip(DRAW_DISPLAY, c.expected, FG, c.bg);
  }
}

TEST_F(TextTest, WindowWritesContentWhenAskedAndFoldsLikeText) {
  text_draw_window("R", px(SURFACE_W1, 0, 0), DIR_DOWN, FG, BG, DRAW_CONTENT, 1, 0, 5);
  expect_strip(DRAW_CONTENT, blanks(1) + glyph('R', 0, 4), FG, BG, [](int k, int r) {
    return r == 0 ? px(SURFACE_W1, 0, k) : px(SURFACE_W4, 80 - r, k);
  });
}

TEST_F(TextTest, WindowOfTheWholeTextMatchesTextDraw) {
  const char* text = "Hi \xe4!";
  text_draw(text, px(SURFACE_W2, 70, 4), DIR_RIGHT, FG, BG, DRAW_CONTENT);
  text_draw_window(text, px(SURFACE_W2, 70, 4), DIR_RIGHT, FG, BG, DRAW_DISPLAY, 0, 0, text_width(text));
  EXPECT_EQ(memcmp(&room_content, &room_display, sizeof(RoomBuffer)), 0);
  EXPECT_GT(changed_lamps(room_content), 0);
}
