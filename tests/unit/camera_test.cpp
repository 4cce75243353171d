// Camera pose, vector operations and the camera constraint.
#include <cmath>

#include <gtest/gtest.h>

#include "render/camera.h"

namespace {

// Allows for rounding in sines, roots and divisions; checks that pass 0 instead demand the exact
// value.
const double EPS = 1e-12;
const double PI = 3.14159265358979323846;

void expect_vec(Vec3 v, double x, double y, double z, double eps = EPS) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

// Angle of the front above (positive) or below the horizontal plane.
double pitch(Vec3 f) { return std::atan2(f.z, std::hypot(f.x, f.y)); }

// The pose is global, so each test starts from the reset one and not from what the previous test
// left.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override { camera_reset(); }
};

TEST_F(CameraTest, ResetRestoresStartPose) {
  // Both vectors are moved away from the start pose first, or a reset that did nothing would pass.
  camera_position = vec3_set(1, 2, 3);
  camera_front = vec3_set(0, 0, -1);
  camera_reset();
  expect_vec(camera_position, 7.28, 5.6, 2.24, 0);
  expect_vec(camera_front, 0, 1, 0, 0);
}

// The allowed box is 0.2 to 14.36 in x, 0.2 to 11.0 in y and 0.2 to 4.28 in z. Values on the
// bounds stay as they are, and NaN ends up on the lower bound, so no NaN remains in the position.
TEST_F(CameraTest, ConstrainClampsPositionToRoomLessMargin) {
  struct Case {
    Vec3 in, out;
  } cases[] = {
      {{20, -5, 3}, {14.36, 0.2, 3}},
      {{-1, 20, -1}, {0.2, 11.0, 0.2}},
      {{5, 5, 10}, {5, 5, 4.28}},
      {{0.2, 11.0, 4.28}, {0.2, 11.0, 4.28}},
      {{NAN, 1, 1}, {0.2, 1, 1}},
  };
  for (const Case& c : cases) {
    camera_position = c.in;
    // A front that is already valid, so that only the position needs correcting.
    camera_front = vec3_set(0, 1, 0);
    camera_constrain();
    SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
    expect_vec(camera_position, c.out.x, c.out.y, c.out.z, 0);
  }
}

TEST_F(CameraTest, ConstrainNormalisesFrontAndLimitsPitch) {
  // Cosine and sine of 63 degrees, and the square root of one half. A front steeper than the limit
  // keeps its heading, scaled to C63, and gets S63 with its own sign as z. For (-3, -4, 50) the
  // horizontal length is 5 and the pitch about 84 degrees, so the heading (-0.6, -0.8) is scaled
  // by C63.
  const double C63 = 0.4539904997395468, S63 = 0.8910065241883678, H = 0.7071067811865475;
  struct Case {
    Vec3 in, out;
  } cases[] = {
      {{0, 2, 0}, {0, 1, 0}},
      {{0, 1, 1}, {0, H, H}},         // 45 degrees stays
      {{0, 1, 3}, {0, C63, S63}},     // about 71.6 degrees up: back to 63
      {{1, 0, -3}, {C63, 0, -S63}},   // the same downwards, heading +x kept
      {{-3, -4, 50}, {-0.6 * C63, -0.8 * C63, S63}},
      // No horizontal part: the heading becomes +y and the pitch the limit, so
      // the front never stays parallel to the up vector.
      {{0, 0, 1}, {0, C63, S63}},
      {{0, 0, -1}, {0, C63, -S63}},
      {{0, 0, 0}, {0, C63, S63}},     // a zero front normalises to straight up
      {{1e-200, 0, 1}, {0, C63, S63}},  // horizontal part underflows to zero
  };
  for (const Case& c : cases) {
    camera_front = c.in;
    camera_constrain();
    SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
    expect_vec(camera_front, c.out.x, c.out.y, c.out.z);
    EXPECT_NEAR(vec3_length(camera_front), 1.0, EPS);
  }
}

TEST_F(CameraTest, ConstrainKeepsFrontJustInsideTheLimit) {
  // A millionth of a radian below the limit: the front must come back as it went in, not snapped
  // to the limit.
  double a = CAMERA_PITCH_LIMIT - 1e-6;
  camera_front = vec3_set(0, std::cos(a), std::sin(a));
  Vec3 before = camera_front;
  camera_constrain();
  expect_vec(camera_front, before.x, before.y, before.z, 1e-15);
}

TEST_F(CameraTest, ConstrainIsStableOnItsOwnResult) {
  // About 72 degrees down, so the first call has to pull it back. The second starts on the limit
  // itself, where rounding must not make the front drift.
  camera_front = vec3_set(2, -1, -7);
  camera_constrain();
  Vec3 once = camera_front;
  camera_constrain();
  expect_vec(camera_front, once.x, once.y, once.z);
}

// The length is the root of summed squares, which sets the smallest usable input: 1e-150 squares
// to 1e-300 and still normalises, while 1e-170 squares to zero.
TEST(Vec3Test, NormalizeZeroBecomesUpOtherwiseUnitLength) {
  struct Case {
    Vec3 in, out;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 1}},
      {{3, 0, 4}, {0.6, 0, 0.8}},
      {{0, -5, 0}, {0, -1, 0}},
      {{1e-150, 0, 0}, {1, 0, 0}},
      {{1e-170, 0, 0}, {0, 0, 1}},  // the squares underflow: counts as zero
  };
  for (const Case& c : cases) {
    Vec3 v = c.in;
    vec3_normalize(&v);
    expect_vec(v, c.out.x, c.out.y, c.out.z);
  }
}

TEST(Vec3Test, ArithmeticAndDot) {
  Vec3 a = vec3_set(1, 2, 3), b = vec3_set(-4, 0.5, 2);
  expect_vec(vec3_add(a, b), -3, 2.5, 5, 0);
  expect_vec(vec3_sub(a, b), 5, 1.5, 1, 0);
  // Twice a minus b: 2 + 4, 4 - 0.5 and 6 - 2. These values have exact binary forms, so no
  // tolerance is needed.
  expect_vec(vec3_combine(2, a, -1, b), 6, 3.5, 4, 0);
  Vec3 c = a;
  vec3_scale(&c, -2);
  expect_vec(c, -2, -4, -6, 0);
  EXPECT_DOUBLE_EQ(vec3_dot(a, b), 3.0);
  EXPECT_DOUBLE_EQ(vec3_length(vec3_set(2, 3, 6)), 7.0);
}

TEST(Vec3Test, AngleDividesByTheSecondVectorOnly) {
  // Both vectors have length 1 in the first two checks, so the result is the plain angle between
  // them.
  EXPECT_NEAR(vec3_angle(vec3_set(1, 0, 0), vec3_set(0, 1, 0)), PI / 2, EPS);
  EXPECT_NEAR(vec3_angle(vec3_set(0, 1, 0), vec3_set(0, 1, 0)), 0, EPS);
  // acos(2 / 4): the second vector's length enters squared, the first's not at all.
  EXPECT_NEAR(vec3_angle(vec3_set(0, 1, 0), vec3_set(0, 2, 0)), PI / 3, EPS);
}

// A positive angle about +z takes +y to +x, a turn to the right seen from above, and about the
// left vector it raises the front. Reversing either the axis or the angle reverses the turn.
TEST(Vec3Test, RotateFollowsTheAxisAndItsSign) {
  struct Case {
    Vec3 v, k;
    double a;
    Vec3 out;
  } cases[] = {
      {{0, 1, 0}, {0, 0, 1}, PI / 2, {1, 0, 0}},
      {{0, 1, 0}, {0, 0, 2}, PI / 2, {1, 0, 0}},    // the axis is normalised first
      {{0, 1, 0}, {0, 0, 0}, PI / 2, {1, 0, 0}},    // a zero axis counts as +z
      {{0, 1, 0}, {0, 0, 1}, -PI / 2, {-1, 0, 0}},
      {{0, 1, 0}, {-1, 0, 0}, PI / 2, {0, 0, 1}},   // about the left vector: up
      {{0, 1, 0}, {1, 0, 0}, PI / 2, {0, 0, -1}},
      {{1, 0, 0}, {0, 1, 0}, PI / 2, {0, 0, 1}},
      {{2, 3, 4}, {1, 1, 1}, 2 * PI, {2, 3, 4}},
      {{1, 2, 3}, {1, 1, 1}, 2 * PI / 3, {2, 3, 1}},  // a third of a turn permutes the axes
  };
  for (const Case& c : cases) {
    Vec3 v = c.v;
    vec3_rotate(&v, c.k, c.a);
    SCOPED_TRACE(testing::Message() << "axis " << c.k.x << "," << c.k.y << "," << c.k.z << " angle " << c.a);
    expect_vec(v, c.out.x, c.out.y, c.out.z, 1e-12);
  }
}

TEST(Vec3Test, RotateKeepsLengthAndComponentAlongAxis) {
  Vec3 k = vec3_set(1, 2, 3);
  Vec3 kn = k;
  // The component along the axis is measured with a unit vector, while vec3_rotate gets the axis
  // at its full length.
  vec3_normalize(&kn);
  Vec3 v = vec3_set(0.3, -0.4, 1.2);
  Vec3 r = v;
  vec3_rotate(&r, k, 0.7);
  EXPECT_NEAR(vec3_length(r), vec3_length(v), EPS);
  EXPECT_NEAR(vec3_dot(r, kn), vec3_dot(v, kn), EPS);
  // A rotation that left v alone would pass both checks above; this one rules that out.
  EXPECT_GT(vec3_length(vec3_sub(r, v)), 0.1);
}

// Forward is the front without its z part, brought to unit length, and left is that vector turned
// a quarter: (x, y) becomes (-y, x). The front itself need not have unit length, as (0, -3, -1)
// shows, and up does not depend on it.
TEST_F(CameraTest, BasisGivesForwardLeftAndUp) {
  struct Case {
    Vec3 front, h, s;
  } cases[] = {
      {{0, 1, 0}, {0, 1, 0}, {-1, 0, 0}},
      {{0.6, 0, 0.8}, {1, 0, 0}, {0, 1, 0}},
      {{0, -3, -1}, {0, -1, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    camera_front = c.front;
    Vec3 h, s, u;
    camera_basis(&h, &s, &u);
    expect_vec(h, c.h.x, c.h.y, c.h.z);
    expect_vec(s, c.s.x, c.s.y, c.s.z);
    expect_vec(u, 0, 0, 1, 0);
  }
}

TEST_F(CameraTest, TurnAndMoveChangeThePose) {
  camera_turn(CAMERA_UP, PI / 2);
  expect_vec(camera_front, 1, 0, 0);
  // Adds the direction times 2 to the start position: 7.28 + 2, 5.6 - 4 and 2.24 + 1.
  camera_move(vec3_set(1, -2, 0.5), 2);
  expect_vec(camera_position, 9.28, 1.6, 3.24);
}

TEST_F(CameraTest, RepeatedTiltStopsAtThePitchLimitKeepingHeading) {
  // 4.5 degrees, so the limit of 63 is reached after 14 of the 30 steps. Unconstrained, the tilt
  // would come to 135 degrees, past the vertical, and the heading would flip.
  const double step = PI / 40;
  for (int dir = -1; dir <= 1; dir += 2) {
    camera_front = vec3_set(0.6, 0.8, 0);
    double last = 0;
    for (int i = 0; i < 30; i++) {
      Vec3 h, s, u;
      // Taken anew in each step, because the left vector must fit the front that the last
      // constrain produced.
      camera_basis(&h, &s, &u);
      camera_turn(s, dir * step);
      camera_constrain();
      // Multiplied by dir, the pitch grows in both runs, so one pair of checks serves tilting up
      // and down.
      double p = dir * pitch(camera_front);
      SCOPED_TRACE(testing::Message() << "dir " << dir << " step " << i);
      EXPECT_GE(p, last - EPS);
      EXPECT_LE(p, CAMERA_PITCH_LIMIT + EPS);
      // Dividing by the horizontal length takes the pitch out and leaves the heading, which must
      // stay (0.6, 0.8) even while steps are being cut back.
      double hl = std::hypot(camera_front.x, camera_front.y);
      EXPECT_NEAR(camera_front.x / hl, 0.6, EPS);
      EXPECT_NEAR(camera_front.y / hl, 0.8, EPS);
      last = p;
    }
    // The front must end on the limit itself, not merely stay below it.
    EXPECT_NEAR(last, CAMERA_PITCH_LIMIT, EPS);
  }
}

}  // namespace
