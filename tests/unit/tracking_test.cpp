// The tracking mark: the centre under the camera, the cross with its border and
// tips against a flat-plane model of the four arms, transparent shades, arms
// folding up a wall, and stopping.
#include "effects/tracking.h"

#include <gtest/gtest.h>

#include "tests/unit/test_support.h"

#include <map>
#include <utility>
#include <vector>

#include "render/camera.h"
#include "room/draw.h"

namespace {

typedef std::map<std::pair<int, int>, int> Plane;  // (column, row) -> shade

// Directions on a flat floor away from every edge: column and row change.
void delta(int d, int* dx, int* dy) {
  static const int DX[10] = {0, -1, 0, 1, -1, 0, 1, -1, 0, 1};
  static const int DY[10] = {0, 1, 1, 1, 0, 0, 0, -1, -1, -1};
  *dx = DX[d];
  *dy = DY[d];
}

int turn(int d, int n) {
  static const int CYCLE[8] = {2, 1, 4, 7, 8, 9, 6, 3};
  int i = 0;
  while (CYCLE[i] != d) ++i;
  return CYCLE[((i + n) % 8 + 8) % 8];
}

// The mark as the rule lays it out, on an unbounded plane.
Plane model_mark(int cx, int cy, int size, int fg, int bg) {
  Plane plane;
  auto put = [&](int x, int y, int shade) {
    if (shade < 256) plane[{x, y}] = shade;
  };
  auto beside = [&](int x, int y, int d, int shade) {
    int dx, dy;
    delta(d, &dx, &dy);
    put(x + dx, y + dy, shade);
  };
  put(cx, cy, fg);
  for (int n = 0; n < 8; n += 2) {
    int d = turn(1, n), x = cx, y = cy, dx, dy;
    delta(d, &dx, &dy);
    for (int j = 0; j < size; ++j) {
      x += dx;
      y += dy;
      const bool tip = j == size - 1;
      if (!tip) put(x, y, fg);
      if (bg >= 256) continue;
      if (tip) put(x, y, bg);
      beside(x, y, turn(d, 3), bg);
      beside(x, y, turn(d, -3), bg);
      if (!tip) {
        beside(x, y, turn(d, 2), bg);
        beside(x, y, turn(d, -2), bg);
      }
    }
  }
  return plane;
}

class TrackingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tracking_stop();
    camera_reset();
    room_fill(77);
    room_publish();
  }
  void TearDown() override {
    tracking_stop();
    camera_reset();
  }
};

TEST_F(TrackingTest, CentreIsTheFloorLampUnderTheCamera) {
  const struct {
    double x, y;
    int column, row;
  } cases[] = {{7.3, 5.5, 52, 40}, {0.2, 11.0, 1, 1}, {-3, 20, 0, 0}, {20, -4, 103, 79},
               {14.56, 0, 103, 79}, {0.01, 11.19, 0, 0}, {7.28, 5.6, 52, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    camera_position.x = c.x;
    camera_position.y = c.y;
    PixelRef p = tracking_centre();
    EXPECT_EQ(SURFACE_B, p.surface);
    EXPECT_EQ(c.column, p.x);
    EXPECT_EQ(c.row, p.y);
  }
}

TEST_F(TrackingTest, CrossMatchesTheModelForEverySizeAndShadeMix) {
  camera_position.x = 7.3;
  camera_position.y = 5.5;  // centre B/52/40, 10 lamps from every edge and more
  const struct {
    int fg, bg;
  } shades[] = {{255, 0}, {200, 256}, {256, 30}, {256, 256}, {0, 255}};
  for (int size = 2; size <= 10; ++size) {
    for (const auto& s : shades) {
      SCOPED_TRACE(testing::Message() << size << " " << s.fg << " " << s.bg);
      room_publish();
      tracking_start(size, s.fg, s.bg);
      Plane want = model_mark(52, 40, size, s.fg, s.bg);
      for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 104; ++x) {
          auto it = want.find({x, y});
          ASSERT_EQ(it == want.end() ? 77 : it->second, room_get_display_pixel(px(SURFACE_B, x, y)))
              << x << "/" << y;
        }
      }
      EXPECT_EQ(77, room_get_pixel(px(SURFACE_B, 52, 40)));  // content untouched
    }
  }
}

TEST_F(TrackingTest, SizeThreeDownLeftArmAsListed) {
  // The listed lamps of the first arm around a centre at (52, 40).
  camera_position.x = 7.3;
  camera_position.y = 5.5;
  tracking_start(3, 255, 0);
  const int fg[][2] = {{0, 0}, {-1, 1}, {-2, 2}};
  const int bg[][2] = {{-3, 3}, {-1, 0}, {0, 1}, {-2, 0}, {0, 2}, {-2, 1}, {-1, 2}, {-3, 1}, {-1, 3}, {-3, 2}, {-2, 3}};
  for (const auto& f : fg) EXPECT_EQ(255, room_get_display_pixel(px(SURFACE_B, 52 + f[0], 40 + f[1])));
  // (-1, 0) and (0, 1) are arm pixels of later arms' borders; the rest stay bg.
  for (const auto& b : bg) {
    if ((b[0] == -1 && b[1] == 0) || (b[0] == 0 && b[1] == 1)) continue;
    EXPECT_EQ(0, room_get_display_pixel(px(SURFACE_B, 52 + b[0], 40 + b[1]))) << b[0] << "," << b[1];
  }
}

TEST_F(TrackingTest, ArmsFoldUpTheWall) {
  camera_position.x = 7.3;
  camera_position.y = 11.0;  // centre B/52/1, next to W1
  tracking_start(4, 250, 256);
  EXPECT_EQ(250, room_get_display_pixel(px(SURFACE_B, 52, 1)));
  EXPECT_EQ(250, room_get_display_pixel(px(SURFACE_B, 51, 0)));
  EXPECT_EQ(250, room_get_display_pixel(px(SURFACE_W1, 50, 31)));
  EXPECT_EQ(250, room_get_display_pixel(px(SURFACE_W1, 49, 30)));
  EXPECT_EQ(77, room_get_display_pixel(px(SURFACE_W1, 48, 29)));  // the tip, transparent
  EXPECT_EQ(250, room_get_display_pixel(px(SURFACE_W1, 54, 31)));  // the upright arm
}

TEST_F(TrackingTest, SizeClampsAsSignedByteAndStopRemovesTheMarkAtTheNextPublish) {
  const struct {
    int asked, size;
  } cases[] = {{0, 2}, {1, 2}, {20, 10}, {5, 5}, {300, 10}, {256, 2}, {-1, 2}};
  for (const auto& c : cases) {
    tracking_start(c.asked, 255, 0);
    EXPECT_EQ(c.size, tracking_size()) << c.asked;
  }
  room_publish();
  tracking_idle();
  PixelRef centre = tracking_centre();
  EXPECT_EQ(255, room_get_display_pixel(centre));
  tracking_stop();
  EXPECT_EQ(0, tracking_size());
  room_publish();
  tracking_idle();
  EXPECT_EQ(77, room_get_display_pixel(centre));
}

TEST_F(TrackingTest, MarkFollowsTheCamera) {
  camera_position.x = 3.0;
  camera_position.y = 3.0;
  tracking_start(2, 255, 256);
  PixelRef first = tracking_centre();
  camera_position.x = 10.0;
  room_publish();
  tracking_idle();
  EXPECT_EQ(77, room_get_display_pixel(first));
  EXPECT_EQ(255, room_get_display_pixel(tracking_centre()));
}

}  // namespace
