// The waypoint loop: editing the array, the loop position from clock,
// reference time and speed, and the blend checked against the weight table
// (an independent form of the same polynomial) and the constraint.
#include "render/waypoints.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/clock.h"

namespace {

// The four weights of W0..W3 for a loop fraction u, row by row of the table.
void table_weights(double u, double w[4]) {
  const double rows[4][4] = {
      {0, 1, 0, 0},
      {-0.3333333333333333, -0.5, 1, -0.16666666666666666},
      {0.5, -1, 0.5, 0},
      {-0.16666666666666666, 0.5, -0.5, 0.16666666666666666},
  };
  const double powers[4] = {1, u, u * u, u * u * u};
  for (int k = 0; k < 4; ++k) {
    w[k] = 0;
    for (int p = 0; p < 4; ++p) w[k] += powers[p] * rows[p][k];
  }
}

Vec3 model_blend(double u, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  double w[4];
  table_weights(u, w);
  return vec3_set(w[0] * a.x + w[1] * b.x + w[2] * c.x + w[3] * d.x, w[0] * a.y + w[1] * b.y + w[2] * c.y + w[3] * d.y,
                  w[0] * a.z + w[1] * b.z + w[2] * c.z + w[3] * d.z);
}

void expect_near(Vec3 want, Vec3 got, double tol, const char* what) {
  EXPECT_NEAR(want.x, got.x, tol) << what;
  EXPECT_NEAR(want.y, got.y, tol) << what;
  EXPECT_NEAR(want.z, got.z, tol) << what;
}

Vec3 unit(Vec3 v) {
  vec3_normalize(&v);
  return v;
}

// Four level poses well inside the room; fronts of length 1 pointing round.
const CameraWaypoint LOOP[4] = {
    {{2.0, 2.0, 1.0}, {1.0, 0.0, 0.0}},
    {{12.0, 2.5, 2.0}, {0.0, 1.0, 0.0}},
    {{12.5, 9.0, 3.0}, {-1.0, 0.0, 0.0}},
    {{3.0, 8.5, 1.5}, {0.0, -1.0, 0.0}},
};

class Waypoints : public ::testing::Test {
 protected:
  void SetUp() override {
    waypoints_reset();
    camera_reset();
  }
  void TearDown() override { waypoints_free(); }

  void add(const CameraWaypoint& w) {
    camera_position = w.position;
    camera_front = w.front;
    waypoint_insert(waypoint_path.count);
    camera_reset();
  }
  void add_loop(int n) {
    for (int i = 0; i < n; ++i) add(LOOP[i]);
  }
  // The pose the camera takes at loop position i + u, from the model.
  void expect_pose_at(int i, double u, const char* what) {
    const int n = waypoint_path.count;
    const CameraWaypoint* w = waypoint_path.waypoints;
    const CameraWaypoint &a = w[(i + n - 1) % n], &b = w[i], &c = w[(i + 1) % n], &d = w[(i + 2) % n];
    expect_near(model_blend(u, a.position, b.position, c.position, d.position), camera_position, 1e-12, what);
    expect_near(unit(model_blend(u, a.front, b.front, c.front, d.front)), camera_front, 1e-12, what);
  }
};

TEST_F(Waypoints, InsertCopiesTheCameraAndClampsTheIndex) {
  add(LOOP[0]);
  add(LOOP[1]);
  camera_position = LOOP[2].position;
  EXPECT_EQ(2, waypoint_insert(99));
  camera_position = LOOP[3].position;
  EXPECT_EQ(0, waypoint_insert(-4));
  camera_position = vec3_set(5, 5, 2);
  EXPECT_EQ(2, waypoint_insert(2));
  ASSERT_EQ(5, waypoint_path.count);
  const double xs[5] = {3.0, 2.0, 5.0, 12.0, 12.5};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(xs[i], waypoint_path.waypoints[i].position.x) << i;
  EXPECT_EQ(0.0, waypoint_path.waypoints[2].front.x);
  EXPECT_EQ(1.0, waypoint_path.waypoints[2].front.y);

  waypoint_delete(2);
  waypoint_delete(0);
  ASSERT_EQ(3, waypoint_path.count);
  EXPECT_EQ(2.0, waypoint_path.waypoints[0].position.x);
  EXPECT_EQ(12.5, waypoint_path.waypoints[2].position.x);
  waypoint_delete(3);  // out of range: ignored
  EXPECT_EQ(3, waypoint_path.count);
  for (int i = 0; i < 3; ++i) waypoint_delete(0);
  EXPECT_EQ(0, waypoint_path.count);
  EXPECT_EQ(nullptr, waypoint_path.waypoints);

  add_loop(3);
  waypoints_clear();
  EXPECT_EQ(0, waypoint_path.count);
  EXPECT_EQ(nullptr, waypoint_path.waypoints);
}

TEST_F(Waypoints, TwoWaypointsFollowTheCubic) {
  add_loop(2);
  waypoint_path.speed = 1.0;
  const Vec3 a = LOOP[0].position, b = LOOP[1].position;
  for (double t : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0, 1.3, 2.0, 3.75}) {
    waypoints_fly(t);
    // Between a waypoint and the next: A + (B - A)(2u/3 + u^2 - 2u^3/3), back and forth.
    double u = std::fmod(t, 1.0);
    bool back = std::fmod(t, 2.0) >= 1.0;
    Vec3 from = back ? b : a, to = back ? a : b;
    double s = 2 * u / 3 + u * u - 2 * u * u * u / 3;
    expect_near(vec3_combine(1.0, from, s, vec3_sub(to, from)), camera_position, 1e-12, "position");
    expect_pose_at(back ? 1 : 0, u, "model");
  }
  waypoints_fly(0.5);
  expect_near(vec3_combine(0.5, a, 0.5, b), camera_position, 1e-12, "halfway is the mean");
  waypoints_fly(2.0);
  expect_near(a, camera_position, 0.0, "at 2 exactly A");
  waypoints_fly(1.0);
  expect_near(b, camera_position, 0.0, "at 1 exactly B");
}

TEST_F(Waypoints, LoopPositionFromClockReferenceAndSpeed) {
  add_loop(4);
  struct Case {
    double speed, reference, now, tau;
  };
  const Case cases[] = {
      {0.5, 0.0, 8.0, 0.0},     // four waypoints at half speed: 8 s per loop
      {0.5, 0.0, 3.0, 1.5},
      {1.0, 10.0, 8.5, 2.5},    // 1.5 s before the reference
      {1.0, 10.0, 6.0, 4.0},    // a whole loop before: counts as waypoint 0
      {-1.0, 5.0, 6.0, 3.0},    // backwards: one second after the reference
      {-1.0, 5.0, 5.25, 3.75},
      {0.0, 0.0, 123.0, 0.0},   // speed 0 holds waypoint 0
      {10.0, -86400.0, 86400.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " " << c.reference << " " << c.now);
    waypoint_path.speed = c.speed;
    waypoint_path.reference_time = c.reference;
    EXPECT_DOUBLE_EQ(c.tau, waypoints_loop_position(c.now));
    waypoints_fly(c.now);
    int i = (int)c.tau % 4;
    expect_pose_at(i, c.tau - (int)c.tau, "pose");
  }
  // A whole loop before the reference: exactly waypoint 0, never beyond the list.
  waypoint_path.speed = 1.0;
  waypoint_path.reference_time = 10.0;
  waypoints_fly(6.0);
  expect_near(LOOP[0].position, camera_position, 0.0, "waypoint 0");
}

TEST_F(Waypoints, OneOrNoWaypoint) {
  waypoint_path.moving = true;
  camera_position = vec3_set(30, -1, 2);
  camera_front = vec3_set(0, 3, 0);
  waypoints_idle();  // no waypoint: only the constraint
  expect_near(vec3_set(14.36, 0.2, 2), camera_position, 0.0, "constrained");
  expect_near(vec3_set(0, 1, 0), camera_front, 0.0, "normalised");

  add({{4.0, 5.0, 1.0}, {0.0, 1.0, 5.0}});
  camera_position = vec3_set(1, 1, 1);
  waypoints_idle();
  expect_near(vec3_set(4, 5, 1), camera_position, 0.0, "on the waypoint");
  expect_near(vec3_set(0, 0.4539904997395468, 0.8910065241883678), camera_front, 1e-15, "63 degrees up");
}

TEST_F(Waypoints, IdleLeavesTheCameraAloneWhenStopped) {
  add_loop(4);
  waypoint_path.speed = 1.0;
  camera_position = vec3_set(30, 30, 30);  // the constraint would move it
  waypoints_idle();
  EXPECT_EQ(30.0, camera_position.x);
  waypoint_path.moving = true;
  clock_set(1.0);
  waypoints_idle();
  EXPECT_LT(camera_position.x, 14.37);
}

TEST_F(Waypoints, BlendIsConstrained) {
  // Waypoints on the room's edge and fronts far from length 1: the blend may
  // overshoot, and the constraint brings pose and front back.
  add({{0.2, 0.2, 0.2}, {0.0, 0.0, -1.0}});
  add({{14.36, 11.0, 4.28}, {0.0, 0.0, 1.0}});
  add({{0.2, 11.0, 0.2}, {0.0, 0.0, -1.0}});
  waypoint_path.speed = 1.0;
  for (double t = 0.0; t < 3.0; t += 0.05) {
    waypoints_fly(t);
    EXPECT_GE(camera_position.x, 0.2);
    EXPECT_LE(camera_position.x, 14.36);
    EXPECT_LE(camera_position.z, 4.28);
    EXPECT_NEAR(1.0, vec3_length(camera_front), 1e-12);
    EXPECT_LE(std::fabs(camera_front.z), std::sin(CAMERA_PITCH_LIMIT) + 1e-12);
  }
}

}  // namespace
