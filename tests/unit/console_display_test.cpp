#include "console/console_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/log.h"
#include "render/console_texture.h"
#include "render/view.h"
#include "room/font.h"

struct Upload {
  const unsigned char* pixels;
  int width, height;
  unsigned name;
};
static std::vector<Upload> uploads;
static void record_upload(const unsigned char* pixels, int width, int height, unsigned name) {
  uploads.push_back({pixels, width, height, name});
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
static const Rgb GREY = {192, 192, 192};
static const Rgb YELLOW = {255, 255, 0};
static const Rgb MAGENTA = {255, 0, 255};
static const Rgb BLACK = {0, 0, 0};

// Texel at column x, row y (row 0 the bottom edge); stored blue, green, red.
static Rgb texel(int x, int y) {
  const unsigned char* p = console_image() + ((size_t)y * 256 + x) * 3;
  return {p[2], p[1], p[0]};
}

// Checks the 8 x 15 texels of cell (c, r) against a glyph's bits.
static ::testing::AssertionResult cell_shows(int c, int r, const unsigned char* bits, Rgb on) {
  for (int i = 0; i < 15; i++) {
    for (int j = 0; j < 8; j++) {
      int x = 6 + 8 * c + j, y = 250 - 15 * r - i;
      Rgb want = ((bits[i] >> (7 - j)) & 1) ? on : BLACK;
      Rgb got = texel(x, y);
      if (!(got == want))
        return ::testing::AssertionFailure() << "cell (" << c << "," << r << ") texel (" << x << "," << y
                                             << ") is " << got.r << "," << got.g << "," << got.b;
    }
  }
  return ::testing::AssertionSuccess();
}

static const unsigned char* glyph(unsigned char ch) { return FONT_GLYPHS[ch]; }

static const unsigned char CURSOR_BITS[15] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

static int count_magenta() {
  int n = 0;
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++)
      if (texel(x, y) == MAGENTA) n++;
  return n;
}

class ConsoleDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_close();
    uploads.clear();
    texture_set_uploader(record_upload);
    console_init();
  }
  void TearDown() override { texture_set_uploader(nullptr); }
};

TEST_F(ConsoleDisplayTest, InitDrawsFrameAndCursorAndClearsStore) {
  EXPECT_TRUE(console_dirty);
  EXPECT_EQ(console_buffer.input_row, 0);
  EXPECT_EQ(console_buffer.cursor_column, 0);
  for (int i = 0; i < 256; i++) {
    for (int edge : {0, 1, 254, 255}) {
      ASSERT_EQ(texel(i, edge), GREY) << i << "," << edge;
      ASSERT_EQ(texel(edge, i), GREY) << edge << "," << i;
    }
  }
  for (int i = 2; i < 254; i++) {
    EXPECT_EQ(texel(i, 2), BLACK);
    EXPECT_EQ(texel(253, i), BLACK);
  }
  EXPECT_TRUE(cell_shows(0, 0, CURSOR_BITS, MAGENTA));
  EXPECT_EQ(texel(6, 237), MAGENTA);   // cursor row 13 of cell (0, 0)
  EXPECT_EQ(texel(13, 236), MAGENTA);  // row 14, last column
  EXPECT_EQ(texel(14, 236), BLACK);    // next cell
  EXPECT_EQ(count_magenta(), 16);
}

// The image changes, and must be uploaded again, only when what the window
// shows changed: text, input line, cursor or scroll position.
TEST_F(ConsoleDisplayTest, ImageVersionMovesOnlyWithVisibleChanges) {
  typedef void (*Op)();
  struct Case {
    const char* name;
    Op op;
    bool changes;
  } cases[] = {
      {"nothing", [] {}, false},
      {"dirty flag alone", [] { console_dirty = true; }, false},
      {"printed line", [] { console_print("a line"); }, true},
      {"typed key", [] { console_key('k'); }, true},
      {"backspace on the empty input", [] { console_key(8); }, false},
      {"scroll up at the top", console_scroll_up, false},
      {"scroll left at the edge", console_scroll_left, false},
      {"scroll right (the cursor leaves)", console_scroll_right, true},
  };
  for (const Case& c : cases) {
    console_init();
    console_render();
    const unsigned long before = console_image_version();
    c.op();
    console_render();
    EXPECT_EQ(console_image_version() != before, c.changes) << c.name;
    EXPECT_FALSE(console_dirty) << c.name;
  }
}

// console_render only rebuilds; the view uploads, once per frame at most and
// only after a change.
TEST_F(ConsoleDisplayTest, ViewUploadsOnlyAfterAChange) {
  console_texture_forget();
  console_render();
  console_texture_refresh();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].pixels, console_image());
  EXPECT_EQ(uploads[0].width, 256);
  EXPECT_EQ(uploads[0].height, 256);
  EXPECT_EQ(uploads[0].name, 13u);

  console_render();
  console_texture_refresh();
  EXPECT_EQ(uploads.size(), 1u);

  // Two passes rebuild, one frame uploads.
  console_key('a');
  console_render();
  console_key('b');
  console_render();
  EXPECT_EQ(uploads.size(), 1u);
  console_texture_refresh();
  console_texture_refresh();
  EXPECT_EQ(uploads.size(), 2u);

  // A new context needs the image whatever its version.
  console_texture_forget();
  console_texture_refresh();
  EXPECT_EQ(uploads.size(), 3u);
}

TEST_F(ConsoleDisplayTest, GlyphsLandInTheirCells) {
  console_print("first");
  console_print("second");
  console_print("third");
  console_print("xxxxxB");
  console_render();
  const unsigned char* b_bits = glyph('B');
  int set_bits = 0;
  for (int i = 0; i < 15; i++) set_bits += __builtin_popcount(b_bits[i]);
  ASSERT_GT(set_bits, 0);
  // 'B' stands in store row 3, column 5: texel columns 46..53, rows 205 down to 191.
  EXPECT_TRUE(cell_shows(5, 3, b_bits, YELLOW));
  EXPECT_TRUE(cell_shows(0, 0, glyph('f'), YELLOW));
  EXPECT_TRUE(cell_shows(5, 1, glyph('d'), YELLOW));
  // The topmost pixel row of a glyph is its cell's highest texel row.
  for (int j = 0; j < 8; j++) {
    bool set = (b_bits[0] >> (7 - j)) & 1;
    EXPECT_EQ(texel(46 + j, 205), set ? YELLOW : BLACK);
  }
}

TEST_F(ConsoleDisplayTest, CursorMovesAndOldCellIsRestored) {
  console_print("A");
  console_render();
  // Old cursor cell (0, 0) shows 'A' again; the underline sits in cell (0, 1).
  EXPECT_TRUE(cell_shows(0, 0, glyph('A'), YELLOW));
  EXPECT_TRUE(cell_shows(0, 1, CURSOR_BITS, MAGENTA));
  for (int x = 6; x <= 13; x++) {
    EXPECT_EQ(texel(x, 250 - 15 - 13), MAGENTA);
    EXPECT_EQ(texel(x, 250 - 15 - 14), MAGENTA);
    EXPECT_EQ(texel(x, 250 - 15 - 12), BLACK);
  }

  console_key('x');
  console_key('y');
  console_render();
  EXPECT_TRUE(cell_shows(0, 1, glyph('x'), YELLOW));
  EXPECT_TRUE(cell_shows(1, 1, glyph('y'), YELLOW));
  EXPECT_TRUE(cell_shows(2, 1, CURSOR_BITS, MAGENTA));
  EXPECT_EQ(count_magenta(), 16);
}

TEST_F(ConsoleDisplayTest, CursorScrolledOutOfViewIsRemoved) {
  for (int i = 0; i < 30; i++) console_print("row");
  console_key('a');
  console_key('b');
  console_render();
  ASSERT_EQ(console_buffer.input_row - console_buffer.first_row, 15);
  ASSERT_TRUE(cell_shows(2, 15, CURSOR_BITS, MAGENTA));

  console_page_up();
  console_render();
  EXPECT_EQ(count_magenta(), 0);
  // The cell where the cursor stood shows what the store holds there now.
  unsigned char ch = console_buffer.rows[console_buffer.first_row + 15][2];
  EXPECT_EQ(ch, 'w');
  EXPECT_TRUE(cell_shows(2, 15, FONT_GLYPHS[ch], YELLOW));

  console_print("back");  // follows the cursor again
  console_render();
  EXPECT_EQ(count_magenta(), 16);
  EXPECT_TRUE(cell_shows(2, 15, CURSOR_BITS, MAGENTA));
}

TEST_F(ConsoleDisplayTest, OnlyChangedCellsAreRedrawn) {
  console_render();
  EXPECT_EQ(console_cells_drawn(), 2);  // empty store: the cursor out and in

  console_print("hello");
  console_render();
  EXPECT_EQ(console_cells_drawn(), 5 + 2);

  console_dirty = true;
  console_render();
  EXPECT_EQ(console_cells_drawn(), 2);

  // Scrolling right by 15 over 30 'A' and 15 'B': the first 15 cells still show
  // 'A', the last 15 turn to 'B'; the cursor leaves the window.
  console_init();
  console_render();
  console_print((std::string(30, 'A') + std::string(15, 'B')).c_str());
  console_render();
  console_scroll_right();
  console_render();
  EXPECT_EQ(console_cells_drawn(), 15 + 1);
  for (int c = 0; c < 15; c++) EXPECT_TRUE(cell_shows(c, 0, glyph('A'), YELLOW));
  for (int c = 15; c < 30; c++) EXPECT_TRUE(cell_shows(c, 0, glyph('B'), YELLOW));
  EXPECT_EQ(count_magenta(), 0);
}

TEST_F(ConsoleDisplayTest, CellTurningToZeroIsBlack) {
  static const unsigned char EMPTY[15] = {};
  console_print("X");
  console_render();
  ASSERT_TRUE(cell_shows(0, 0, glyph('X'), YELLOW));
  console_scroll_right();  // column 15 of row 0 is empty
  console_render();
  EXPECT_TRUE(cell_shows(0, 0, EMPTY, YELLOW));
}

TEST_F(ConsoleDisplayTest, CatchesUpAfterManyLinesUnseen) {
  console_render();
  char line[16];
  for (int i = 0; i < 50; i++) {
    snprintf(line, sizeof line, "L%02d", i);
    console_print(line);
  }
  console_render();
  // The latest 15 lines above the empty input line with the cursor at its start.
  for (int r = 0; r < 15; r++) {
    snprintf(line, sizeof line, "L%02d", 35 + r);
    for (int c = 0; c < 3; c++)
      ASSERT_TRUE(cell_shows(c, r, FONT_GLYPHS[(unsigned char)line[c]], YELLOW)) << line;
  }
  EXPECT_TRUE(cell_shows(0, 15, CURSOR_BITS, MAGENTA));
  EXPECT_EQ(count_magenta(), 16);
}

TEST(TextureSeam, UploadNeedsUploaderAndPixels) {
  EXPECT_FALSE(background_enabled);
  EXPECT_FALSE(antialias_enabled);
  uploads.clear();
  unsigned char px[12] = {};
  texture_set_uploader(nullptr);
  texture_upload(px, 2, 2, 5);
  EXPECT_TRUE(uploads.empty());
  texture_set_uploader(record_upload);
  texture_upload(nullptr, 2, 2, 5);
  EXPECT_TRUE(uploads.empty());
  texture_upload(px, 2, 2, 5);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].pixels, px);
  EXPECT_EQ(uploads[0].name, 5u);
  texture_set_uploader(nullptr);
}
