// Properties of the built-in font table and of the tool that generates it.
#include "room/font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the glyph table by its shape and then the Python tool that generates it. A glyph is
// FONT_HEIGHT bytes, one for a row, with a bit for a column; the helpers reduce this to the first
// and last used row, the used columns and the kind of code. The table tests need nothing but the
// compiled table. The tool tests run make_font.py through the shell and are skipped where python3
// or, for regeneration, the fonts are not installed.
bool glyph_empty(int c) {
  for (int r = 0; r < FONT_HEIGHT; ++r) {
    if (FONT_GLYPHS[c][r] != 0) return false;
  }
  return true;
}

int first_row(int c) {
  for (int r = 0; r < FONT_HEIGHT; ++r) {
    if (FONT_GLYPHS[c][r] != 0) return r;
  }
  // Marks a glyph without any dot, as 0 is a real row; last_row does the same.
  return -1;
}

int last_row(int c) {
  for (int r = FONT_HEIGHT - 1; r >= 0; --r) {
    if (FONT_GLYPHS[c][r] != 0) return r;
  }
  return -1;
}

unsigned glyph_columns(int c) {
  unsigned bits = 0;
  // A bit ends up set if its column is used in at least one row: rows 0x18 and 0x24 together give
  // 0x3c.
  for (int r = 0; r < FONT_HEIGHT; ++r) bits |= FONT_GLYPHS[c][r];
  return bits;
}

bool is_blank_code(int c) { return c == 0 || c == 9 || c == 10 || c == 13 || c == 32 || c == 160; }

// The ranges hold 94, 2 and 95 codes, the same sum that the table test expects.
bool is_covered_code(int c) { return (c >= 33 && c <= 126) || c == 145 || c == 146 || (c >= 161 && c <= 255); }

// The placeholder is a solid box: rows 3 to 11 with the six middle columns set (0x7e) and the
// other rows empty.
bool is_placeholder(int c) {
  for (int r = 0; r < FONT_HEIGHT; ++r) {
    unsigned char want = (r >= 3 && r <= 11) ? 0x7e : 0x00;
    if (FONT_GLYPHS[c][r] != want) return false;
  }
  return true;
}

// Binary mode keeps the bytes as they are for an exact comparison. A file that cannot be opened
// gives an empty string and no error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

const char* const FONT_DIR = "/usr/share/fonts/X11/misc";

}  // namespace

// The three kinds must cover all 256 codes: 6 blank, 191 characters and the remaining 59 with the
// box. A covered code that shows the box counts as a failure, since its real glyph would be
// missing.
TEST(FontTable, EveryCodeIsBlankPlaceholderOrCharacter) {
  int characters = 0;
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    if (is_blank_code(c)) {
      EXPECT_TRUE(glyph_empty(c));
    } else if (is_covered_code(c)) {
      EXPECT_FALSE(glyph_empty(c));
      EXPECT_FALSE(is_placeholder(c));
      ++characters;
    } else {
      EXPECT_TRUE(is_placeholder(c));
    }
  }
  EXPECT_EQ(characters, 94 + 2 + 95);
}

TEST(FontTable, LettersStandOnRowElevenAndCapitalsStartOnRowThree) {
  for (int c = 'A'; c <= 'Z'; ++c) {
    SCOPED_TRACE(static_cast<char>(c));
    EXPECT_EQ(first_row(c), 3);
    // Row 11 is the baseline, so text lines up when glyphs are drawn side by side.
    EXPECT_EQ(last_row(c), c == 'Q' ? 12 : 11);  // the tail of Q dips one row
  }
  const std::string descenders = "gjpqy";
  for (int c = 'a'; c <= 'z'; ++c) {
    SCOPED_TRACE(static_cast<char>(c));
    EXPECT_GE(first_row(c), 3);
    if (descenders.find(static_cast<char>(c)) != std::string::npos) {
      EXPECT_GE(last_row(c), 12);
    } else {
      EXPECT_EQ(last_row(c), 11);
    }
  }
  // x-height letters start lower than ascenders
  EXPECT_GT(first_row('a'), first_row('b'));
  EXPECT_EQ(first_row('o'), first_row('x'));
}

TEST(FontTable, AccentsOnCapitalsRiseAboveTheCapitalHeight) {
  const int accented[] = {192, 193, 194, 195, 196, 197, 200, 201, 202, 203, 204, 205, 206, 207,
                          209, 210, 211, 212, 213, 214, 217, 218, 219, 220, 221};
  for (int c : accented) {
    SCOPED_TRACE(c);
    // Plain capitals start on row 3, so a mark above them has to reach row 2 or higher, while the
    // letter still stands on row 11.
    EXPECT_LE(first_row(c), 2);
    EXPECT_EQ(last_row(c), 11);
  }
}

TEST(FontTable, DiaeresisLettersAreTheBaseLetterWithDotsAbove) {
  struct Pair {
    int accented;
    char base;
  } pairs[] = {{228, 'a'}, {246, 'o'}, {252, 'u'}, {235, 'e'}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.accented);
    int top = first_row(p.base);
    // From the top row of the base letter downwards both glyphs must be identical; just the rows
    // above may differ.
    for (int r = top; r < FONT_HEIGHT; ++r) EXPECT_EQ(FONT_GLYPHS[p.accented][r], FONT_GLYPHS[(int)p.base][r]) << r;
    // For a base letter starting on row 6 the dots must start on row 4 or higher.
    EXPECT_LT(first_row(p.accented), top - 1);  // dots with a gap above the letter
    EXPECT_EQ(__builtin_popcount(FONT_GLYPHS[p.accented][first_row(p.accented)]), 2);  // two dots
  }
}

TEST(FontTable, SingleQuotesSitHighAndDiffer) {
  for (int c : {145, 146}) {
    SCOPED_TRACE(c);
    EXPECT_LE(last_row(c), 5);
  }
  for (int r = 0; r < FONT_HEIGHT; ++r) {
    // One differing row is enough to pass, so the failure below is reached when all rows are
    // equal.
    if (FONT_GLYPHS[145][r] != FONT_GLYPHS[146][r]) return;
  }
  ADD_FAILURE() << "left and right quotation marks are the same glyph";
}

TEST(FontTable, MostGlyphsKeepTheSideColumnsBlank) {
  int total = 0;
  int inside = 0;
  for (int c = 0; c < 256; ++c) {
    if (!is_covered_code(c)) continue;
    ++total;
    if ((glyph_columns(c) & 0x81) == 0) ++inside;
  }
  // At least 80 percent, in whole numbers: of 191 characters 153 must leave both outer columns
  // (0x81) empty.
  EXPECT_GE(inside * 10, total * 8);
  for (char c : std::string("MWmw_")) EXPECT_NE(glyph_columns(c) & 0x80, 0u) << c;
  for (char c : std::string("AHOaeo0")) EXPECT_EQ(glyph_columns(c) & 0x81, 0u) << c;
}

TEST(FontTool, RegeneratesTheCommittedTable) {
  std::string source = VELORA_SOURCE_DIR;
  if (!file_exists(std::string(FONT_DIR) + "/8x13-ISO8859-1.pcf.gz") || !file_exists(std::string(FONT_DIR) + "/8x13.pcf.gz"))
    GTEST_SKIP() << "the misc-fixed fonts (xfonts-base) are not installed";
  if (std::system("python3 -c pass > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  std::string out = ::testing::TempDir() + "font_regenerated.cpp";
  // Removes output of an earlier run, which could otherwise pass for a fresh result.
  std::remove(out.c_str());
  std::string cmd = "python3 '" + source + "/tools/make_font.py' '" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string generated = read_file(out);
  // read_file returns an empty string for a missing file, so two unreadable files would compare
  // equal without this check.
  EXPECT_FALSE(generated.empty());
  // The match is byte for byte, so a change made by hand in room/font.cpp or in the tool alone
  // fails here.
  EXPECT_EQ(generated, read_file(source + "/room/font.cpp"));
  std::remove(out.c_str());
}

TEST(FontTool, MissingFontsFailWithoutWritingOutput) {
  if (std::system("python3 -c pass > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  std::string source = VELORA_SOURCE_DIR;
  std::string out = ::testing::TempDir() + "font_not_written.cpp";
  // A leftover file would make the last check fail although the tool wrote nothing.
  std::remove(out.c_str());
  std::string cmd = "python3 '" + source + "/tools/make_font.py' --fonts /nonexistent-font-dir '" + out + "' 2> /dev/null";
  EXPECT_NE(std::system(cmd.c_str()), 0);
  EXPECT_FALSE(file_exists(out));
}

TEST(FontTool, CorruptFontFailsWithoutWritingOutput) {
  if (std::system("python3 -c pass > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  std::string source = VELORA_SOURCE_DIR;
  std::string dir = ::testing::TempDir() + "font_corrupt";
  std::string out = dir + "/out.cpp";
  // A gzip file with a PCF signature and a table directory pointing far outside it.
  std::string make = "rm -rf '" + dir + "' && mkdir -p '" + dir + "' && cd '" + dir +
                     "' && printf '\\001fcp\\001\\000\\000\\000\\004\\000\\000\\000\\016\\000\\000\\000"
                     "\\377\\377\\000\\000\\000\\000\\001\\000' | gzip > 8x13-ISO8859-1.pcf.gz"
                     " && cp 8x13-ISO8859-1.pcf.gz 8x13.pcf.gz";
  // Both font names must exist, so that the tool fails on the content and not on a missing file.
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::string cmd = "python3 '" + source + "/tools/make_font.py' --fonts '" + dir + "' '" + out + "' 2> /dev/null";
  EXPECT_NE(std::system(cmd.c_str()), 0);
  EXPECT_FALSE(file_exists(out));
  EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}
