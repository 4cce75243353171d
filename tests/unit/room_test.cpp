// Lamp stores, lamp access, lamp and direction names, numeric helpers.
#include "room/room.h"

#include <gtest/gtest.h>

#include "tests/unit/test_support.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {


// Ten bytes are exactly enough: W1/103/31 has 9 characters and its ending NUL. Returning a
// std::string copies the text before buf goes away.
std::string name_of(PixelRef p) {
  char buf[10];
  pixel_format(p, buf);
  return buf;
}

// The longest direction name, downright, also has 9 characters and fills the ten bytes with its
// NUL.
std::string name_of(Direction d) {
  char buf[10];
  direction_format(d, buf);
  return buf;
}

TEST(RoomSurfaces, SizesAddUpToTheWholeRoom) {
  // Index 0 is the id of no surface and has no lamps, so the loop can start there without changing
  // the sum: 2 * 104 * 32 + 2 * 80 * 32 + 2 * 104 * 80 = 28416.
  const int cols[7] = {0, 104, 80, 104, 80, 104, 104};
  const int rows[7] = {0, 32, 32, 32, 32, 80, 80};
  int total = 0;
  for (int s = 0; s <= 6; s++) {
    EXPECT_EQ(surface_columns((SurfaceId)s), cols[s]) << s;
    EXPECT_EQ(surface_rows((SurfaceId)s), rows[s]) << s;
    total += surface_columns((SurfaceId)s) * surface_rows((SurfaceId)s);
  }
  EXPECT_EQ(total, ROOM_LAMP_COUNT);
  // Ids past the last surface give a size of 0, so a loop over their rows or columns does nothing;
  // the store lookup below gives null for them.
  EXPECT_EQ(surface_columns(7), 0);
  EXPECT_EQ(surface_rows(255), 0);
  EXPECT_EQ(room_buffer_surface(&room_content, 0), nullptr);
  EXPECT_EQ(room_buffer_surface(&room_content, 7), nullptr);
  EXPECT_EQ(room_buffer_surface(&room_content, SURFACE_D), room_content.d);
  EXPECT_EQ(room_buffer_surface(&room_display, SURFACE_W3), room_display.w3);
}

TEST(RoomSurfaces, PixelValidity) {
  EXPECT_TRUE(pixel_valid(px(1, 103, 31)));
  EXPECT_TRUE(pixel_valid(px(6, 103, 79)));
  EXPECT_FALSE(pixel_valid(PIXEL_NONE));
  // Column 80 exists on W1 but not on W2, whose last is 79: the limit depends on the surface.
  EXPECT_FALSE(pixel_valid(px(2, 80, 0)));
  EXPECT_FALSE(pixel_valid(px(1, 0, 32)));
  EXPECT_FALSE(pixel_valid(px(7, 0, 0)));
}

// Lamp access writes exactly the addressed slot of the row-major arrays.
TEST(RoomAccess, WritesLandInRowMajorSlots) {
  memset(&room_content, 0, sizeof room_content);
  room_set_pixel(px(SURFACE_W2, 7, 3), 42);
  room_set_pixel(px(SURFACE_D, 103, 79), 9);
  room_set_pixel(px(SURFACE_B, 1, 1), 77);
  // The slot is y times the surface's own column count plus x, here 3 * 80 + 7 = 247. With the 104
  // columns of D and B it would be 319.
  EXPECT_EQ(room_content.w2[3 * 80 + 7], 42);
  EXPECT_EQ(room_content.d[79 * 104 + 103], 9);
  EXPECT_EQ(room_content.b[1 * 104 + 1], 77);
  EXPECT_EQ(room_get_pixel(px(SURFACE_W2, 7, 3)), 42);
  EXPECT_EQ(room_get_pixel(px(SURFACE_D, 103, 79)), 9);
  EXPECT_EQ(room_get_pixel(px(SURFACE_B, 1, 1)), 77);
}

TEST(RoomAccess, NoneAndOffSurfaceAreIgnored) {
  // Filled with 5 and not 0, so a read that reaches a real lamp gives 5 and fails the check for 0.
  memset(&room_content, 5, sizeof room_content);
  RoomBuffer before;
  memcpy(&before, &room_content, sizeof before);
  // Some of these would hit a real lamp without a column check: W2/80/0 is slot 80, the same as
  // W2/0/1. Others fall just past the end, such as W1/0/32 at 32 * 104 = 3328.
  const PixelRef bad[] = {PIXEL_NONE,     px(0, 3, 3),    px(7, 0, 0),     px(255, 1, 1),
                          px(2, 90, 0),   px(2, 80, 31),  px(1, 0, 32),    px(5, 104, 0),
                          px(6, 0, 80),   px(4, 65535, 65535)};
  for (PixelRef p : bad) {
    room_set_pixel(p, 200);
    room_set_display_pixel(p, 200);
    EXPECT_EQ(room_get_pixel(p), 0) << name_of(p) << " " << (int)p.surface;
    EXPECT_EQ(room_get_display_pixel(p), 0);
  }
  // Shows that none of the ignored writes landed anywhere in the content, not even on another
  // surface.
  EXPECT_EQ(memcmp(&before, &room_content, sizeof before), 0);
}

TEST(RoomAccess, OverlaysLiveOnlyUntilTheNextPublish) {
  memset(&room_content, 0, sizeof room_content);
  memset(&room_display, 0, sizeof room_display);
  const PixelRef p = px(SURFACE_W3, 50, 20);
  room_set_pixel(p, 10);
  // A content write is not displayed until room_publish copies it over.
  EXPECT_EQ(room_get_display_pixel(p), 0);
  room_publish();
  EXPECT_EQ(room_get_display_pixel(p), 10);
  EXPECT_EQ(memcmp(&room_content, &room_display, sizeof room_content), 0);

  room_set_display_pixel(p, 250);
  EXPECT_EQ(room_get_display_pixel(p), 250);
  EXPECT_EQ(room_get_pixel(p), 10);  // content never sees the overlay
  // The publish copies the whole content, so the overlay of 250 is lost although the lamp's
  // content did not change.
  room_publish();
  EXPECT_EQ(room_get_display_pixel(p), 10);
}

TEST(RoomAccess, PublishCopiesEverySurface) {
  for (int s = 1; s <= 6; s++) {
    int n = surface_columns((SurfaceId)s) * surface_rows((SurfaceId)s);
    Shade* a = room_buffer_surface(&room_content, (SurfaceId)s);
    // Adding s gives every surface its own sequence, so surfaces copied into each other's place
    // would be noticed. Values wrap at the size of a Shade.
    for (int i = 0; i < n; i++) a[i] = (Shade)(i * 7 + s);
  }
  // Cleared so that the match below can come from the publish alone.
  memset(&room_display, 0, sizeof room_display);
  room_publish();
  EXPECT_EQ(memcmp(&room_content, &room_display, sizeof room_content), 0);
}

// A text and the lamp it should give; surface 0 with x and y 0 is the result for a text that names
// no lamp.
struct ParseCase {
  const char* text;
  int surface, x, y;
};

TEST(PixelParse, Table) {
  // Coordinates are clamped to the named surface instead of being refused: W2/100/5 becomes column
  // 79, -3 becomes 0. Characters that name no surface are skipped, so Wall3 reads as surface 3.
  // Both slashes are required, but the numbers after them may be missing.
  const ParseCase cases[] = {
      {"W1/0/0", 1, 0, 0},
      {"w1/0/0", 1, 0, 0},
      {"1/0/0", 1, 0, 0},
      {"W2/100/5", 2, 79, 5},
      {"W1/200/40", 1, 103, 31},
      {"d/5/200", 5, 5, 79},
      {"W1/-3/4", 1, 0, 4},
      {"W3/70000/1", 3, 103, 1},
      {"W4/79/31", 4, 79, 31},
      {"Floor/3/4", 6, 3, 4},
      {"c/5/5", 5, 5, 5},
      {"F/1/2", 6, 1, 2},
      {"B/103/79", 6, 103, 79},
      {"D/7/9 rest of the line", 5, 7, 9},
      {"W2/ 12/  +3", 2, 12, 3},        // leading blanks and a sign, like atoi
      {"W2/12abc/3x", 2, 12, 3},        // reading stops at a non-digit
      {"W2//", 2, 0, 0},                // no digits read as 0
      {"W2/99999999999999999999/-99999999999999999999", 2, 79, 0},  // no overflow
      {"Wall3/1/1", 3, 1, 1},
      {"x/1/2", 0, 0, 0},                // no surface character
      {"W5/1/1", 0, 0, 0},               // W and 5 are skipped
      {"W1/5", 0, 0, 0},                 // only one slash
      {"W1 5 5", 0, 0, 0},               // no slash
      {"", 0, 0, 0},
      {"/1/2", 0, 0, 0},
      {"x/W1/2", 0, 0, 0},               // only the part before the first slash names
  };
  for (const ParseCase& c : cases) {
    PixelRef p = pixel_parse(c.text);
    EXPECT_EQ(p.surface, c.surface) << c.text;
    EXPECT_EQ(p.x, c.x) << c.text;
    EXPECT_EQ(p.y, c.y) << c.text;
  }
  // A null text is taken like one that names nothing.
  EXPECT_EQ(pixel_parse(nullptr).surface, 0);
}

TEST(PixelFormat, Table) {
  struct {
    PixelRef p;
    const char* text;
  } cases[] = {
      {PIXEL_NONE, "?/?/?"},
      {px(7, 1, 1), "?/?/?"},
      {px(5, 7, 9), "D/7/9"},
      {px(1, 3, 4), "W1/3/4"},
      {px(2, 79, 31), "W2/79/31"},
      {px(3, 103, 0), "W3/103/0"},
      {px(4, 0, 31), "W4/0/31"},
      {px(6, 103, 79), "B/103/79"},
      {px(2, 500, 40), "W2/79/31"},          // clamped before printing
      {px(5, 65535, 65535), "D/103/79"},     // the longest name fits 10 bytes
  };
  for (const auto& c : cases) EXPECT_EQ(name_of(c.p), c.text);
}

TEST(PixelFormat, ParsesBackEveryValidName) {
  // Takes a sample, each seventh row and fifth column, starting at 0. All positions lie on the
  // surface, so clamping cannot hide a wrong name.
  for (int s = 1; s <= 6; s++)
    for (int y = 0; y < surface_rows((SurfaceId)s); y += 7)
      for (int x = 0; x < surface_columns((SurfaceId)s); x += 5) {
        PixelRef q = pixel_parse(name_of(px(s, x, y)).c_str());
        EXPECT_TRUE(q.surface == s && q.x == x && q.y == y) << name_of(px(s, x, y));
      }
}

TEST(DirectionText, ParseTable) {
  // A direction matches when the text begins with its name, in any case. Diagonals have to be
  // tried before the plain names: downleft also begins with down and would otherwise give 2. The
  // text leftover matches no diagonal and falls back to left. Leading blanks are not skipped.
  struct {
    const char* text;
    int dir;
  } cases[] = {
      {"downleft", 1}, {"leftdown", 1}, {"DownLeft", 1}, {"downleftish", 1},
      {"down", 2},     {"DOWN", 2},     {"downwards", 2},
      {"downright", 3}, {"rightdown", 3},
      {"left", 4},     {"leftover", 4}, {"Left ", 4},
      {"right", 6},    {"Right,", 6},
      {"upleft", 7},   {"leftup", 7},
      {"up", 8},       {"upwards", 8},  {"Up", 8},
      {"upright", 9},  {"RightUp", 9},  {"UPRIGHT", 9}, {"rightup", 9},
      {"u", 0},        {"dow", 0},      {"", 0},        {" down", 0},
      {"north", 0},    {"rig", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(direction_parse(c.text), c.dir) << c.text;
  // Null gives 0, the same as an unknown word.
  EXPECT_EQ(direction_parse(nullptr), 0);
}

TEST(DirectionText, FormatTableAndRoundTrip) {
  // The index is the direction's number, laid out like a numeric keypad: 7, 8, 9 point up and 1,
  // 2, 3 down. The middle key 5 and 0 are no directions.
  const char* names[10] = {"???", "downleft", "down", "downright", "left",
                           "???", "right",    "upleft", "up",      "upright"};
  for (int d = 0; d <= 9; d++) {
    EXPECT_EQ(name_of((Direction)d), names[d]) << d;
    // The question marks do not parse back to a direction, so 0 and 5 are left out of the round
    // trip.
    if (d != 0 && d != 5) {
      EXPECT_EQ(direction_parse(names[d]), d);
    }
  }
  // Numbers past the table must not be used as an index into it.
  EXPECT_EQ(name_of((Direction)10), "???");
  EXPECT_EQ(name_of((Direction)255), "???");
}

TEST(NumericHelpers, ClampInt) {
  EXPECT_EQ(clamp_int(-5, 0, 10), 0);
  EXPECT_EQ(clamp_int(15, 0, 10), 10);
  EXPECT_EQ(clamp_int(7, 0, 10), 7);
  EXPECT_EQ(clamp_int(0, 0, 10), 0);
  EXPECT_EQ(clamp_int(10, 0, 10), 10);
  // Raised to lo first, then lowered to hi: an inverted range gives hi.
  EXPECT_EQ(clamp_int(5, 10, 0), 0);
}

TEST(NumericHelpers, ClampDouble) {
  // A NaN fails every ordered comparison, so a clamp that merely asks whether the value is below
  // lo would let it through. Here it has to come out as the lower bound.
  EXPECT_DOUBLE_EQ(clamp_double(NAN, 0.1, 10), 0.1);
  EXPECT_DOUBLE_EQ(clamp_double(-INFINITY, 0.1, 10), 0.1);
  EXPECT_DOUBLE_EQ(clamp_double(INFINITY, 0.1, 10), 10);
  EXPECT_DOUBLE_EQ(clamp_double(0.0, 0.1, 10), 0.1);
  EXPECT_DOUBLE_EQ(clamp_double(11.5, 0.1, 10), 10);
  EXPECT_DOUBLE_EQ(clamp_double(3.25, 0.1, 10), 3.25);
}

TEST(NumericHelpers, FloatMod) {
  // For a negative a the rows agree with b - fmod(-a, b): -1 and 4 give 4 - 1 = 3, -6 and 3 give 3
  // - 0 = 3. Results for negative input thus lie above 0 and reach b itself, while those for other
  // input start at 0 and stay below b. A caller using the result as an index must allow for b.
  struct {
    double a, b, want;
  } cases[] = {
      {-2, 1, 1},  // a negative whole multiple gives b, not 0
      {2.5, 1, 0.5}, {0, 3, 0}, {7, 3, 1}, {-1, 4, 3}, {-4.5, 4, 3.5}, {6, 3, 0}, {-6, 3, 3},
  };
  for (const auto& c : cases) EXPECT_NEAR(float_mod(c.a, c.b), c.want, 1e-12) << c.a << " " << c.b;
}

}  // namespace
