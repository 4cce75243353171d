// The views' core parts: the net layout against the stream frame layout, the
// view names and order, the outside orbit and the walls it leaves out, the
// F2 / F3 keys and the arrow keys in the outside view.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/keyboard.h"
#include "console/console.h"
#include "effects/stream.h"
#include "render/net_layout.h"
#include "render/view_kind.h"
#include "room/room.h"
#include "test_support.h"

namespace {

class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_kind = VIEW_ROOM;
    view_guides = false;
    view_outside_reset();
    camera_reset();
    console_visible = false;
  }
  void TearDown() override { SetUp(); }
};

// Every lamp, through a frame of two different patterns: the net puts each
// lamp on the cell of the frame byte that the stream receiver writes to it.
TEST_F(ViewsTest, NetCellOfEveryLampIsItsStreamFrameByte) {
  std::vector<uint8_t> frame(STREAM_FRAME_ROWS * STREAM_FRAME_COLUMNS);
  for (int pattern = 0; pattern < 2; ++pattern) {
    for (int f = 0; f < STREAM_FRAME_ROWS; ++f) {
      for (int c = 0; c < STREAM_FRAME_COLUMNS; ++c) {
        const int index = f * STREAM_FRAME_COLUMNS + c;
        frame[index] = (uint8_t)(pattern == 0 ? index : index >> 8);
      }
    }
    stream_apply_frame(frame.data());
    std::set<int> cells;
    for (int s = SURFACE_W1; s <= SURFACE_B; ++s) {
      for (int y = 0; y < surface_rows((SurfaceId)s); ++y) {
        for (int x = 0; x < surface_columns((SurfaceId)s); ++x) {
          int column = -1, row = -1;
          ASSERT_TRUE(net_cell(px(s, x, y), &column, &row));
          ASSERT_EQ(frame[row * STREAM_FRAME_COLUMNS + column], room_get_pixel(px(s, x, y)))
              << s << "/" << x << "/" << y << " pattern " << pattern;
          cells.insert(row * STREAM_FRAME_COLUMNS + column);
        }
      }
    }
    EXPECT_EQ(cells.size(), 28416u);  // no two lamps share a cell
  }
}

TEST_F(ViewsTest, NetCellRefusesNoneAndOutOfRange) {
  int column = 0, row = 0;
  EXPECT_FALSE(net_cell(px(0, 0, 0), &column, &row));
  EXPECT_FALSE(net_cell(px(7, 0, 0), &column, &row));
  EXPECT_FALSE(net_cell(px(2, 80, 0), &column, &row));
  EXPECT_FALSE(net_cell(px(5, 0, 80), &column, &row));
}

// The outer corners of every piece, in lamp units of the net.
TEST_F(ViewsTest, NetPointsOfPieceCorners) {
  struct Case {
    int piece;
    double u, v, x, y;
  } cases[] = {
      {0, 0, 0, 0, 40},    {0, 104, 40, 104, 0},  // ceiling half along W1: row 0 next to W1
      {1, 0, 40, 288, 0},  {1, 104, 80, 184, 40}, // the other half, turned half a turn
      {2, 0, 0, 0, 40},    {5, 80, 32, 368, 72},  // W1's top left, W4's bottom right
      {6, 0, 0, 0, 72},    {7, 104, 40, 184, 112}, {7, 0, 80, 288, 72},
  };
  for (const Case& c : cases) {
    double x = 0, y = 0;
    net_point(NET_PIECES[c.piece], c.u, c.v, &x, &y);
    EXPECT_EQ(x, c.x) << "piece " << c.piece;
    EXPECT_EQ(y, c.y) << "piece " << c.piece;
  }
}

TEST_F(ViewsTest, NetFitKeepsTheAspectAndCentres) {
  struct Case {
    int width, height;
    double scale, left, top;
  } cases[] = {
      {1104, 400, 3.0, 0.0, 32.0},
      {640, 480, 640.0 / 368, 0.0, (480 - 112 * (640.0 / 368)) / 2},
      {736, 112 * 2, 2.0, 0.0, 0.0},
      {1600, 200, 200.0 / 112, (1600 - 368 * (200.0 / 112)) / 2, 0.0},
  };
  for (const Case& c : cases) {
    const NetFit fit = net_fit(c.width, c.height);
    EXPECT_DOUBLE_EQ(fit.scale, c.scale) << c.width << "x" << c.height;
    EXPECT_NEAR(fit.left, c.left, 1e-9);
    EXPECT_NEAR(fit.top, c.top, 1e-9);
  }
}

TEST_F(ViewsTest, ViewNamesParseAndCycle) {
  ViewKind kind = VIEW_ROOM;
  EXPECT_TRUE(view_kind_parse("NET", &kind));
  EXPECT_EQ(kind, VIEW_NET);
  EXPECT_TRUE(view_kind_parse("outside", &kind));
  EXPECT_EQ(kind, VIEW_OUTSIDE);
  for (const char* bad : {"", "rooms", "ne", "outside "}) {
    EXPECT_FALSE(view_kind_parse(bad, &kind)) << bad;
    EXPECT_EQ(kind, VIEW_OUTSIDE);
  }
  EXPECT_EQ(view_kind_next(VIEW_ROOM), VIEW_NET);
  EXPECT_EQ(view_kind_next(VIEW_NET), VIEW_OUTSIDE);
  EXPECT_EQ(view_kind_next(VIEW_OUTSIDE), VIEW_ROOM);
  EXPECT_STREQ(view_kind_name(VIEW_OUTSIDE), "outside");
}

unsigned bits(std::initializer_list<int> surfaces) {
  unsigned b = 0;
  for (int s : surfaces) b |= 1u << (s - 1);
  return b;
}

// The walls whose outer face the eye sees, and the ceiling from above.
TEST_F(ViewsTest, OutsideLeavesOutTheWallsTurnedToTheEye) {
  struct Case {
    double heading_degrees;
    unsigned hidden;
  } cases[] = {
      {45, bits({3, 4, 5})},   // beyond the W3/W4 corner, looking at W1 and W2
      {135, bits({1, 4, 5})},  // looking towards W3 and W2
      {225, bits({1, 2, 5})},
      {315, bits({2, 3, 5})},
      {0, bits({3, 5})},       // straight in front of W3: only W3
      {90, bits({4, 5})},
  };
  for (const Case& c : cases) {
    view_outside_reset();
    view_outside_turn(c.heading_degrees * M_PI / 180 - OUTSIDE_HEADING_START, 0.0);
    EXPECT_EQ(view_outside_hidden_surfaces(view_outside_eye()), c.hidden) << c.heading_degrees;
  }
  EXPECT_EQ(view_outside_hidden_surfaces(vec3_set(7, 5, 2)), 0u);  // inside: nothing
}

TEST_F(ViewsTest, OutsideEyeKeepsItsDistanceAndElevationLimits) {
  view_outside_turn(-0.5, 10.0);
  EXPECT_DOUBLE_EQ(view_outside_orbit.elevation, OUTSIDE_ELEVATION_MAX);
  EXPECT_NEAR(view_outside_orbit.heading, OUTSIDE_HEADING_START - 0.5, 1e-12);
  view_outside_turn(-7.0, -10.0);  // wraps into 0 .. 2 pi
  EXPECT_DOUBLE_EQ(view_outside_orbit.elevation, OUTSIDE_ELEVATION_MIN);
  EXPECT_GE(view_outside_orbit.heading, 0.0);
  EXPECT_LT(view_outside_orbit.heading, 2 * M_PI);
  const Vec3 d = vec3_sub(view_outside_eye(), OUTSIDE_TARGET);
  EXPECT_NEAR(vec3_length(d), OUTSIDE_DISTANCE, 1e-9);
  EXPECT_NEAR(std::asin(d.z / OUTSIDE_DISTANCE), OUTSIDE_ELEVATION_MIN, 1e-9);
}

std::string last_line() {
  const char* p = reinterpret_cast<const char*>(console_buffer.rows[console_buffer.input_row - 1]);
  return std::string(p, strnlen(p, CONSOLE_COLUMNS));
}

TEST_F(ViewsTest, F2CyclesTheViewsAndF3TheGuidesInBothConsoleModes) {
  const char* expected[] = {"[f2] => view net", "[f2] => view outside", "[f2] => view room"};
  for (bool shown : {false, true}) {
    console_visible = shown;
    for (const char* line : expected) {
      keyboard_on_special(KEY_F2, 0, 0);
      EXPECT_EQ(last_line(), line);
    }
    EXPECT_EQ(view_kind, VIEW_ROOM);
    keyboard_on_special(KEY_F3, 0, 0);
    EXPECT_TRUE(view_guides);
    EXPECT_EQ(last_line(), "[f3] => guides on");
    keyboard_on_special(KEY_F3, 0, 0);
    EXPECT_FALSE(view_guides);
    EXPECT_EQ(last_line(), "[f3] => guides off");
  }
}

// In the outside view the arrows circle the room; the room camera stays, and
// the keys that have no outside meaning still fly it.
TEST_F(ViewsTest, ArrowsTurnTheOrbitInTheOutsideView) {
  view_kind = VIEW_OUTSIDE;
  keyboard_on_special(KEY_RIGHT, 0, 0);
  keyboard_on_special(KEY_RIGHT, 0, 0);
  keyboard_on_special(KEY_LEFT, 0, 0);
  keyboard_on_special(KEY_UP, 0, 0);
  EXPECT_NEAR(view_outside_orbit.heading, OUTSIDE_HEADING_START + CAMERA_TURN, 1e-12);
  EXPECT_NEAR(view_outside_orbit.elevation, OUTSIDE_ELEVATION_START + CAMERA_TURN, 1e-12);
  keyboard_on_special(KEY_DOWN, 0, 0);
  EXPECT_NEAR(view_outside_orbit.elevation, OUTSIDE_ELEVATION_START, 1e-12);
  EXPECT_EQ(camera_front.x, 0.0);
  EXPECT_EQ(camera_front.y, 1.0);
  EXPECT_EQ(camera_position.y, 5.6);
  keyboard_on_special(KEY_PAGE_UP, 0, 0);
  EXPECT_NEAR(camera_position.z, 2.44, 1e-12);
  // In the net view the arrows fly the room camera as usual.
  view_kind = VIEW_NET;
  keyboard_on_special(KEY_UP, 0, 0);
  EXPECT_NEAR(camera_position.y, 5.8, 1e-12);
}

}  // namespace
