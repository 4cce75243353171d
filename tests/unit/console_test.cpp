/*
 * Drives the console's text store through printed lines, single keys and scroll calls, then reads
 * rows, cursor and window position straight from the global console_buffer. Printed text lands
 * above the input row, which moves down until it reaches the last of 256 rows; from then on the
 * oldest row is dropped. The window of 30 columns by 16 rows follows the cursor on prints and
 * keys, but not on scrolling. Buffer, dirty flag and log are shared, so the ConsoleTest fixture
 * resets them before each test.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "console/log.h"

// A row filled to its last column has no closing zero, so the loop also stops at CONSOLE_COLUMNS.
static std::string row_text(int row) {
  const unsigned char* r = console_buffer.rows[row];
  size_t n = 0;
  while (n < (size_t)CONSOLE_COLUMNS && r[n]) n++;
  return std::string((const char*)r, n);
}

// Looks at the full width: text left behind a zero would escape row_text but not this check.
static bool row_empty(int row) {
  for (int i = 0; i < CONSOLE_COLUMNS; i++)
    if (console_buffer.rows[row][i]) return false;
  return true;
}

static void type(const std::string& s) {
  // unsigned char passes bytes above 127 as codes 128 to 255; as plain char they could become
  // negative, like the ignored -1 in KeyCodes.
  for (unsigned char ch : s) console_key(ch);
}

// Runs first, before any fixture has touched the flags.
TEST(ConsoleFlags, BothStartOn) {
  EXPECT_TRUE(console_dirty);
  EXPECT_TRUE(console_visible);
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_close();
    console_clear();
    // Lowered last, so a test that finds the flag raised knows its own calls did it.
    console_dirty = false;
  }
};

TEST_F(ConsoleTest, PrintAppendsAboveInputRow) {
  console_print("first");
  console_print("");
  console_print("third");
  EXPECT_EQ(row_text(0), "first");
  EXPECT_TRUE(row_empty(1));  // an empty print is a blank history row
  EXPECT_EQ(row_text(2), "third");
  EXPECT_EQ(console_buffer.input_row, 3);
  EXPECT_TRUE(row_empty(3));
  EXPECT_TRUE(console_dirty);
}

TEST_F(ConsoleTest, PrintCutsLongTextTo256) {
  std::string text(300, 'q');
  // Marks the last character that fits. Finding it in column 255 with row 1 empty shows that the
  // other 44 are dropped, not wrapped.
  text[255] = 'z';
  console_print(text.c_str());
  EXPECT_EQ(console_buffer.rows[0][255], 'z');
  EXPECT_TRUE(row_empty(1));
  EXPECT_EQ(console_buffer.input_row, 1);
  // A shorter print over a used row leaves no rest of the older text.
  console_clear();
  console_print("ab");
  EXPECT_EQ(row_text(0), "ab");
  EXPECT_EQ(console_buffer.rows[0][2], 0);
}

TEST_F(ConsoleTest, ThreeHundredLinesKeepTheLatest255) {
  char line[32];
  for (int i = 0; i < 300; i++) {
    snprintf(line, sizeof line, "line %d", i);
    console_print(line);
  }
  EXPECT_EQ(console_buffer.input_row, 255);
  for (int r = 0; r < 255; r++) {
    snprintf(line, sizeof line, "line %d", 45 + r);
    ASSERT_EQ(row_text(r), line) << "row " << r;
  }
  EXPECT_TRUE(row_empty(255));
  // The window shows the input row as its bottom row.
  EXPECT_EQ(console_buffer.first_row, 240);
}

TEST_F(ConsoleTest, PartialInputMovesDownUnderPrintedLine) {
  type("abc");
  console_print("message");
  EXPECT_EQ(row_text(0), "message");
  EXPECT_EQ(row_text(1), "abc");
  EXPECT_EQ(console_buffer.input_row, 1);
  EXPECT_EQ(console_buffer.cursor_column, 3);
  type("d");
  EXPECT_EQ(row_text(1), "abcd");
}

TEST_F(ConsoleTest, PartialInputSurvivesFullStore) {
  // Fills rows 0 to 254 and puts the input on the last row, so the next print must drop row 0
  // instead of moving the input down.
  for (int i = 0; i < 255; i++) console_print("x");
  ASSERT_EQ(console_buffer.input_row, 255);
  type("hey");
  console_print("late");
  EXPECT_EQ(console_buffer.input_row, 255);
  EXPECT_EQ(row_text(254), "late");
  EXPECT_EQ(row_text(255), "hey");
  EXPECT_EQ(console_buffer.cursor_column, 3);
}

TEST_F(ConsoleTest, KeyCodes) {
  struct Case {
    int code;
    bool stored;
  } cases[] = {
      {0, false}, {7, false}, {9, false}, {11, false}, {13, false}, {27, false}, {31, false},
      {32, true}, {65, true}, {127, true}, {200, true}, {255, true}, {256, false}, {-1, false},
  };
  // Codes 8 and 10 are left out because they edit and enter the line. 256 and -1 must be refused
  // before any cut to a byte, which would turn them into 0 and 255, and 255 is a valid character.
  for (const Case& c : cases) {
    console_clear();
    console_dirty = false;
    console_key(c.code);
    if (c.stored) {
      EXPECT_EQ(console_buffer.cursor_column, 1) << c.code;
      EXPECT_EQ(console_buffer.rows[0][0], (unsigned char)c.code) << c.code;
      EXPECT_TRUE(console_dirty) << c.code;
    } else {
      EXPECT_EQ(console_buffer.cursor_column, 0) << c.code;
      EXPECT_TRUE(row_empty(0)) << c.code;
      EXPECT_EQ(console_buffer.input_row, 0) << c.code;
      EXPECT_FALSE(console_dirty) << c.code;
    }
  }
}

TEST_F(ConsoleTest, InputLineHolds254Characters) {
  // 254 characters are the limit, so column 254 keeps its zero and the next key is dropped.
  type(std::string(254, 'k'));
  EXPECT_EQ(console_buffer.cursor_column, 254);
  console_key('z');  // the line is full
  EXPECT_EQ(console_buffer.cursor_column, 254);
  EXPECT_EQ(console_buffer.rows[0][254], 0);
  console_key(8);
  EXPECT_EQ(console_buffer.cursor_column, 253);
  EXPECT_EQ(console_buffer.rows[0][253], 0);
  EXPECT_EQ(console_buffer.rows[0][252], 'k');
}

TEST_F(ConsoleTest, BackspaceOnEmptyLineChangesNothing) {
  console_print("above");
  console_dirty = false;
  console_key(8);
  EXPECT_EQ(console_buffer.cursor_column, 0);
  EXPECT_EQ(console_buffer.input_row, 1);
  EXPECT_EQ(row_text(0), "above");
  EXPECT_FALSE(console_dirty);
}

TEST_F(ConsoleTest, EnterKeepsLineAsHistory) {
  type("help");
  console_key(10);
  EXPECT_EQ(row_text(0), "help");
  EXPECT_EQ(console_buffer.input_row, 1);
  EXPECT_EQ(console_buffer.cursor_column, 0);
  EXPECT_TRUE(row_empty(1));
  // On a full store Enter makes room first.
  console_clear();
  for (int i = 0; i < 255; i++) console_print("x");
  type("cmd");
  console_key(10);
  EXPECT_EQ(console_buffer.input_row, 255);
  EXPECT_EQ(row_text(254), "cmd");
  EXPECT_TRUE(row_empty(255));
}

TEST_F(ConsoleTest, ReadInputRespectsCapacity) {
  type("abcdef");
  char buf[8];
  memset(buf, 'X', sizeof buf);
  // The capacity counts the closing zero: 4 leaves room for "abc", and 1 for an empty string.
  console_read_input(buf, 4);
  EXPECT_STREQ(buf, "abc");
  console_read_input(buf, 8);
  EXPECT_STREQ(buf, "abcdef");
  console_read_input(buf, 1);
  EXPECT_STREQ(buf, "");

  console_clear();
  std::string full(254, 'm');
  type(full);
  char line[256];
  console_read_input(line, sizeof line);
  EXPECT_EQ(std::string(line), full);
}

TEST_F(ConsoleTest, WindowFollowsCursorHorizontally) {
  struct Case {
    int typed;
    int first_column;
  } cases[] = {{0, 0}, {20, 0}, {29, 0}, {30, 1}, {40, 11}, {100, 71}, {254, 225}};
  // The cursor stands at most in visible column 29, so while typing the window starts at the
  // cursor column less 29, or at 0: 100 typed gives 71.
  for (const Case& c : cases) {
    console_clear();
    type(std::string(c.typed, 'w'));
    EXPECT_EQ(console_buffer.first_column, c.first_column) << c.typed << " typed";
  }
  // 40 typed: cursor in visible column 29; deleting 15 leaves it in column 20.
  console_clear();
  type(std::string(40, 'w'));
  ASSERT_EQ(console_buffer.first_column, 11);
  for (int i = 0; i < 15; i++) console_key(8);
  EXPECT_EQ(console_buffer.cursor_column, 25);
  // 25 - 20 = 5. With the window still at 11 the cursor would be in view in column 14, but
  // deleting moves the window left before the cursor reaches its edge.
  EXPECT_EQ(console_buffer.first_column, 5);
  for (int i = 0; i < 25; i++) console_key(8);
  EXPECT_EQ(console_buffer.first_column, 0);
}

TEST_F(ConsoleTest, PageUpThenPrintBringsInputBack) {
  for (int i = 0; i < 40; i++) console_print("x");
  ASSERT_EQ(console_buffer.first_row, 25);
  console_page_up();
  // A page is 14 rows, 25 - 14 = 11, which puts input row 40 at 29 rows below the window's top,
  // beyond its last row 15.
  EXPECT_EQ(console_buffer.first_row, 11);
  EXPECT_GT(console_buffer.input_row - console_buffer.first_row, 15);  // out of view
  console_print("back");
  EXPECT_EQ(console_buffer.input_row - console_buffer.first_row, 15);

  console_page_up();
  console_key('a');
  EXPECT_EQ(console_buffer.input_row - console_buffer.first_row, 15);
}

TEST_F(ConsoleTest, ScrollOperationsStepAndClamp) {
  typedef void (*Op)();
  struct Case {
    const char* name;
    Op op;
    bool rows;  // first row (else first column)
    int start, expected;
  } cases[] = {
      {"left", console_scroll_left, false, 100, 85},
      {"left clamp", console_scroll_left, false, 10, 0},
      {"right", console_scroll_right, false, 100, 115},
      {"right clamp", console_scroll_right, false, 220, 226},
      {"up", console_scroll_up, true, 100, 97},
      {"up clamp", console_scroll_up, true, 1, 0},
      {"down", console_scroll_down, true, 100, 103},
      {"down clamp", console_scroll_down, true, 239, 240},
      {"page up", console_page_up, true, 100, 86},
      {"page up clamp", console_page_up, true, 5, 0},
      {"page down", console_page_down, true, 100, 114},
      {"page down clamp", console_page_down, true, 230, 240},
      // At a bound nothing moves, so the image need not be rebuilt.
      {"left at the edge", console_scroll_left, false, 0, 0},
      {"right at the edge", console_scroll_right, false, 226, 226},
      {"up at the top", console_scroll_up, true, 0, 0},
      {"page down at the bottom", console_page_down, true, 240, 240},
  };
  for (const Case& c : cases) {
    console_clear();
    // Chosen so that following the cursor would show: bringing row 120 or column 50 into view
    // would move the other index from 0 to 105 or 21, which the last check rules out.
    console_buffer.input_row = 120;
    console_buffer.cursor_column = 50;
    int& index = c.rows ? console_buffer.first_row : console_buffer.first_column;
    index = c.start;
    console_dirty = false;
    c.op();
    EXPECT_EQ(index, c.expected) << c.name;
    EXPECT_EQ(console_dirty, c.start != c.expected) << c.name;
    // No following of the cursor: the other index is untouched.
    int& other = c.rows ? console_buffer.first_column : console_buffer.first_row;
    EXPECT_EQ(other, 0) << c.name;
  }
}

TEST_F(ConsoleTest, OutOfRangeIndexesAreClampedBeforeUse) {
  // Impossible positions written straight into the buffer. The print pulls 400 back to 255, 999 to
  // 240 and the negative values to 0, so its text lands in row 254.
  console_buffer.input_row = 400;
  console_buffer.cursor_column = -7;
  console_buffer.first_row = 999;
  console_buffer.first_column = -3;
  console_print("safe");
  EXPECT_EQ(console_buffer.input_row, 255);
  EXPECT_EQ(row_text(254), "safe");
  EXPECT_EQ(console_buffer.cursor_column, 0);
  EXPECT_EQ(console_buffer.first_row, 240);
  EXPECT_EQ(console_buffer.first_column, 0);
}

// Printed lines and entered input lines go to the log; empty ones do not.
TEST_F(ConsoleTest, LinesReachTheLog) {
  char path[] = "/tmp/console_test_logXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  log_open(path);
  console_print("printed");
  console_print("");
  type("entered");
  console_key(10);
  console_key(10);  // empty input line
  // Longer than a row: the store cuts it to 256 characters, while the log keeps the full 400.
  std::string long_text(400, 'L');
  console_print(long_text.c_str());
  log_close();

  std::ifstream in(path);
  std::string line;
  std::string tails[4];
  int n = 0;
  while (std::getline(in, line)) {
    // Stops before a surplus line could run past tails; the length check then keeps substr(20)
    // valid, which cuts off the 20 characters ahead of the text.
    ASSERT_LT(n, 3) << line;
    ASSERT_GT(line.size(), 20u);
    tails[n++] = line.substr(20);
  }
  EXPECT_EQ(n, 3);
  EXPECT_EQ(tails[0], "Console: printed");
  EXPECT_EQ(tails[1], "Console: entered");
  EXPECT_EQ(tails[2], "Console: " + long_text);
  unlink(path);
}
