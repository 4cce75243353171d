// The mouse: a left-button drag turns the room camera by MOUSE_TURN_PER_PIXEL
// per pixel within the pitch limit, the wheel steps like Up and Down, and the
// mouse does nothing during a waypoint flight or in the other views.
#include <cmath>

#include <gtest/gtest.h>

#include "app/keyboard.h"
#include "app/mouse.h"
#include "render/camera.h"
#include "render/view_kind.h"
#include "render/waypoints.h"

namespace {

const double DEG = M_PI / 180.0;

class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    camera_reset();
    waypoints_reset();
    view_kind = VIEW_ROOM;
    mouse_on_button(MOUSE_LEFT_BUTTON, MOUSE_UP, 0, 0);
  }
  void TearDown() override {
    waypoints_free();
    SetUp();
  }
  // A left drag from (x0, y0) to (x1, y1) in `steps` motion events.
  void drag(int x0, int y0, int x1, int y1, int steps = 1) {
    mouse_on_button(MOUSE_LEFT_BUTTON, MOUSE_DOWN, x0, y0);
    for (int i = 1; i <= steps; ++i) mouse_on_motion(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    mouse_on_button(MOUSE_LEFT_BUTTON, MOUSE_UP, x1, y1);
  }
  void expect_front(double heading, double pitch) {
    EXPECT_NEAR(camera_front.x, std::sin(heading) * std::cos(pitch), 1e-9);
    EXPECT_NEAR(camera_front.y, std::cos(heading) * std::cos(pitch), 1e-9);
    EXPECT_NEAR(camera_front.z, std::sin(pitch), 1e-9);
  }
};

TEST_F(MouseTest, DragsTurnByTheStatedAmount) {
  struct Case {
    int dx, dy, steps;
    double heading, pitch;  // degrees: right and up positive
  } cases[] = {
      {80, 0, 1, 20, 0},    {80, 0, 7, 20, 0},    {-18, 0, 1, -4.5, 0},
      {0, -60, 1, 0, 15},   {0, 40, 4, 0, -10},   {40, -40, 1, 10, 10},
      {1440, 0, 9, 0, 0},   // 360 degrees round
  };
  for (const Case& c : cases) {
    SetUp();
    drag(300, 200, 300 + c.dx, 200 + c.dy, c.steps);
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    expect_front(c.heading * DEG, c.pitch * DEG);
  }
  EXPECT_DOUBLE_EQ(MOUSE_TURN_PER_PIXEL, 0.25 * DEG);
}

// However far or fast the drag, the pitch stops at 63 degrees and the heading stays.
TEST_F(MouseTest, PitchStopsAtTheLimitWithItsHeading) {
  drag(0, 0, 80, 0);
  for (int steps : {1, 3, 50}) {
    drag(0, 1000, 0, 0, steps);
    expect_front(20 * DEG, 63 * DEG);
    drag(0, 0, 0, 2000, steps);
    expect_front(20 * DEG, -63 * DEG);
  }
  drag(0, 0, 0, -20);  // back from the limit by 5 degrees
  expect_front(20 * DEG, -58 * DEG);
  EXPECT_NEAR(vec3_length(camera_front), 1.0, 1e-12);
}

TEST_F(MouseTest, MotionWithoutTheLeftButtonDoesNothing) {
  mouse_on_motion(10, 10);
  mouse_on_motion(200, 300);
  mouse_on_button(2, MOUSE_DOWN, 200, 300);  // the right button
  mouse_on_motion(400, 300);
  expect_front(0, 0);
}

TEST_F(MouseTest, WheelStepsForwardAndBackAndStopsAtTheWall) {
  mouse_on_button(MOUSE_WHEEL_UP, MOUSE_DOWN, 0, 0);
  mouse_on_button(MOUSE_WHEEL_UP, MOUSE_UP, 0, 0);  // the release is no second step
  EXPECT_NEAR(camera_position.y, 5.6 + CAMERA_STEP, 1e-12);
  mouse_on_button(MOUSE_WHEEL_DOWN, MOUSE_DOWN, 0, 0);
  mouse_on_button(MOUSE_WHEEL_DOWN, MOUSE_DOWN, 0, 0);
  EXPECT_NEAR(camera_position.y, 5.6 - CAMERA_STEP, 1e-12);
  // Forward stays horizontal with the view tilted.
  drag(0, 0, 0, -120);
  for (int i = 0; i < 40; ++i) mouse_on_button(MOUSE_WHEEL_UP, MOUSE_DOWN, 0, 0);
  EXPECT_DOUBLE_EQ(camera_position.y, 11.0);
  EXPECT_DOUBLE_EQ(camera_position.z, 2.24);
}

TEST_F(MouseTest, IgnoredDuringAFlightAndOutsideTheRoomView) {
  waypoint_insert(0);
  waypoint_path.moving = true;
  drag(0, 0, 100, 100);
  mouse_on_button(MOUSE_WHEEL_UP, MOUSE_DOWN, 0, 0);
  expect_front(0, 0);
  EXPECT_EQ(camera_position.y, 5.6);
  // Moving with no waypoint leaves the camera to the user, as with the keys.
  waypoints_clear();
  drag(0, 0, 80, 0);
  expect_front(20 * DEG, 0);
  for (ViewKind kind : {VIEW_NET, VIEW_OUTSIDE}) {
    view_kind = kind;
    drag(0, 0, 80, 80);
    mouse_on_button(MOUSE_WHEEL_DOWN, MOUSE_DOWN, 0, 0);
    expect_front(20 * DEG, 0);
    EXPECT_EQ(camera_position.y, 5.6);
  }
}

}  // namespace
