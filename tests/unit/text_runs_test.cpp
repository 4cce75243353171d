// Text columns are stored run by run straight into the surface arrays; this
// checks them against drawing every dot with room_step, from every kind of
// start (edges, corners, every surface) in every direction, and checks the runs
// themselves against stepping.
#include <gtest/gtest.h>

#include "tests/unit/test_support.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "room/draw.h"
#include "room/font.h"
#include "room/step.h"
#include "room/text.h"

namespace {

// Both tests take room_step as the truth and compare the faster code with it. The value 5 is left
// out here; standing still is tried once through DIR_NONE at the end.
const Direction ALL_DIRS[8] = {1, 2, 3, 4, 6, 7, 8, 9};

// Colours from 256 up are transparent. The check must come before the cast, which would turn 256
// into shade 0 and overwrite the lamp.
void put(DrawTarget target, PixelRef p, uint16_t c) {
  if (c >= 256) return;
  if (target == DRAW_DISPLAY) {
    room_set_display_pixel(p, static_cast<Shade>(c));
  } else {
    room_set_pixel(p, static_cast<Shade>(c));
  }
}

// One column dot by dot with room_step, as the font drawing is written.
void column(PixelRef* s, Direction* dir, int bits, uint16_t fg, uint16_t bg, DrawTarget t) {
  // Walking down may cross onto another surface and change position and direction, so it uses
  // copies. The last step then starts from the untouched *s, which puts the next column beside the
  // top of this one.
  PixelRef p = *s;
  Direction down = direction_rotate(*dir, 2);
  for (int r = 0; r < 15; ++r) {
    // Bit 14 is the top row and bit 0 the bottom one. A negative value stands for a blank column.
    put(t, p, bits >= 0 && (bits >> (14 - r)) & 1 ? fg : bg);
    room_step(p, down, &p, &down);
  }
  room_step(*s, *dir, s, dir);
}

int glyph_column_bits(unsigned char c, int bit) {
  int v = 0;
  for (int r = 0; r < 15; ++r) v = (v << 1) | ((FONT_GLYPHS[c][r] >> (7 - bit)) & 1);
  return v;
}

void reference_window(const std::string& text, PixelRef s, Direction d, uint16_t fg, uint16_t bg, DrawTarget t,
                      unsigned lead, unsigned skip, unsigned width) {
  for (; lead > 0 && width > 0; --lead, --width) column(&s, &d, -1, fg, bg, t);
  size_t i = 0;
  // Whole characters are skipped first, then single columns: a skip of 11 drops one character and
  // 3 columns of the next. Skip left over after the text does not shorten the trailing blanks.
  for (; skip >= 8 && i < text.size(); ++i) skip -= 8;
  for (; i < text.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      if (width == 0) return;
      if (skip > 0) {
        --skip;
        continue;
      }
      column(&s, &d, glyph_column_bits(static_cast<unsigned char>(text[i]), bit), fg, bg, t);
      --width;
    }
  }
  // Blank columns in a transparent background would write nothing.
  if (bg >= 256) return;
  for (; width > 0; --width) column(&s, &d, -1, fg, bg, t);
}

std::vector<Shade> bytes(const RoomBuffer& b) {
  const Shade* p = reinterpret_cast<const Shade*>(&b);
  return std::vector<Shade>(p, p + sizeof(RoomBuffer));
}

PixelRef random_start() {
  int s = platform_random() % 6 + 1;
  int cols = surface_columns(static_cast<SurfaceId>(s)), rows = surface_rows(static_cast<SurfaceId>(s));
  // Half of the starts on an edge or a corner of the surface.
  int x = platform_random() % cols, y = platform_random() % rows;
  if (platform_random() % 2) x = (platform_random() % 2) ? 0 : cols - 1;
  if (platform_random() % 2) y = (platform_random() % 2) ? 0 : rows - 1;
  return px(s, x, y);
}

TEST(TextRuns, WindowsMatchDotByDotDrawing) {
  srand(2024);
  // Text and background: both drawn, only the text, only the dots' surroundings, nothing, and both
  // in one shade.
  const uint16_t colours[][2] = {{255, 0}, {200, 256}, {256, 40}, {256, 256}, {9, 9}};
  for (int trial = 0; trial < 600; ++trial) {
    std::string text;
    // The | 1 keeps each byte nonzero; a zero would end c_str() early while reference_window goes
    // on to size().
    for (int n = platform_random() % 12; n > 0; --n) text += static_cast<char>(platform_random() % 256 | 1);
    PixelRef s = random_start();
    Direction d = ALL_DIRS[platform_random() % 8];
    const uint16_t* c = colours[platform_random() % 5];
    unsigned lead = platform_random() % 3 == 0 ? platform_random() % 40 : 0;
    unsigned skip = lead == 0 ? platform_random() % 60 : 0;
    unsigned width = platform_random() % 300;
    DrawTarget t = platform_random() % 2 ? DRAW_DISPLAY : DRAW_CONTENT;
    SCOPED_TRACE(trial);
    room_fill_random(0, 255);
    const std::vector<Shade> fill = bytes(room_content);
    room_publish();
    reference_window(text, s, d, c[0], c[1], t, lead, skip, width);
    const std::vector<Shade> want_content = bytes(room_content), want_display = bytes(room_display);
    // Both drawings must start from the same bytes, so the saved fill is put back and published
    // again before the second one.
    std::memcpy(&room_content, fill.data(), sizeof(RoomBuffer));
    room_publish();
    text_draw_window(text.c_str(), s, d, c[0], c[1], t, lead, skip, width);
    ASSERT_EQ(want_content, bytes(room_content));
    ASSERT_EQ(want_display, bytes(room_display));
  }
}

TEST(TextRuns, RunLengthIsHowFarSteppingStaysOnTheSurface) {
  for (int s = 1; s <= 6; ++s) {
    for (int y = 0; y < surface_rows(static_cast<SurfaceId>(s)); ++y) {
      for (int x = 0; x < surface_columns(static_cast<SurfaceId>(s)); ++x) {
        for (Direction d : ALL_DIRS) {
          PixelRef p = px(s, x, y);
          RoomRun run;
          ASSERT_TRUE(room_run(p, d, &run));
          int n = 1;
          PixelRef q = p;
          Direction e = d;
          for (;;) {
            PixelRef next;
            room_step(q, e, &next, &e);
            // A run ends where the surface or the direction changes, even if stepping could go on.
            // The start lamp counts, so n begins at 1.
            if (next.surface != s || e != d) break;
            ASSERT_EQ(q.x + run.dx, next.x);
            ASSERT_EQ(q.y + run.dy, next.y);
            q = next;
            ++n;
          }
          ASSERT_EQ(n, run.length) << s << "/" << x << "/" << y << " dir " << int(d);
        }
      }
    }
  }
  RoomRun run;
  // No lamp, or a column outside the surface, gives no run; a lamp without a direction is a run of
  // one.
  EXPECT_FALSE(room_run(PIXEL_NONE, DIR_RIGHT, &run));
  EXPECT_FALSE(room_run(px(SURFACE_W2, 90, 0), DIR_RIGHT, &run));
  ASSERT_TRUE(room_run(px(SURFACE_W2, 5, 5), DIR_NONE, &run));
  EXPECT_EQ(1, run.length);
}

}  // namespace
