// The camera commands Start, Pos and Front: named keys, clamps, the constraint
// on the front direction, and their messages.
#include <gtest/gtest.h>

#include "tests/unit/test_support.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command/command.h"
#include "console/console.h"
#include "render/camera.h"

namespace {



class ViewCommandsTest : public ::testing::Test {
 protected:
  // Console and camera are globals shared by all tests, so each test starts from an empty console
  // and the home pose.
  void SetUp() override {
    console_clear();
    camera_reset();
  }
};

TEST_F(ViewCommandsTest, PosKeysAndClamps) {
  struct Case {
    const char* line;
    const char* message;
  };
  // A key is found even inside a word ("px=3", "Posx=9"), in either case, and the first of two
  // equal keys wins. The "=" must follow the letter directly, though a space may come after it.
  // Text that is no number counts as 0, which the clamp lifts to 0.2.
  const Case cases[] = {
      {"Pos", "  position is (7.280000, 5.600000, 2.240000)"},
      {"Pos x=100", "  position is (14.360000, 5.600000, 2.240000)"},
      {"Pos px=3", "  position is (3.000000, 5.600000, 2.240000)"},
      {"Pos z=1 X=2 Y=3", "  position is (2.000000, 3.000000, 1.000000)"},
      {"Pos x=-5 y=100 z=100", "  position is (0.200000, 11.000000, 4.280000)"},
      {"Pos y=abc", "  position is (7.280000, 0.200000, 2.240000)"},
      {"Pos x=1 x=9", "  position is (1.000000, 5.600000, 2.240000)"},
      {"Pos x= 4.5", "  position is (4.500000, 5.600000, 2.240000)"},
      {"Pos x = 4.5", "  position is (7.280000, 5.600000, 2.240000)"},
      {"Posx=9", "  position is (9.000000, 5.600000, 2.240000)"},
      {"Pos y=nan", "  position is (7.280000, 0.200000, 2.240000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // SetUp runs once per test, not per row, so each row needs its own reset; otherwise it would
    // start from the position the row before it left.
    console_clear();
    camera_reset();
    Vec3 front = camera_front;
    EXPECT_EQ(0, run(c.line));
    std::vector<std::string> rows = printed();
    // Stops here if nothing was printed, since rows[0] would then not exist.
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(c.message, rows[0]);
    // Exact comparison, because Pos must leave the front untouched rather than compute it again.
    EXPECT_EQ(front.x, camera_front.x);
    EXPECT_EQ(front.y, camera_front.y);
    EXPECT_EQ(front.z, camera_front.z);
  }
}

TEST_F(ViewCommandsTest, PosKeepsCoordinatesWithoutKeys) {
  run("Pos x=3");
  // The x of the first command survives the second: a missing key keeps the current value, not the
  // home value.
  run("Pos z=4");
  EXPECT_DOUBLE_EQ(3.0, camera_position.x);
  EXPECT_DOUBLE_EQ(5.6, camera_position.y);
  EXPECT_DOUBLE_EQ(4.0, camera_position.z);
}

TEST_F(ViewCommandsTest, FrontIsClampedThenConstrained) {
  struct Case {
    const char* line;
    const char* message;
  };
  // Each component is cut to -1 .. 1 before the length is made 1. So z=5 acts as z=1 and gives 1 /
  // sqrt(2) = 0.707107 for y and z; uncut it would point much more steeply. A row that wants y
  // gone has to say y=0, as the home front has y = 1.
  const Case cases[] = {
      {"Front", "  front-direction is (0.000000, 1.000000, 0.000000)"},
      {"Front x=0 y=1 z=1", "  front-direction is (0.000000, 0.707107, 0.707107)"},
      {"Front z=1", "  front-direction is (0.000000, 0.707107, 0.707107)"},
      {"Front x=0 y=1 z=5", "  front-direction is (0.000000, 0.707107, 0.707107)"},
      {"Front x=1 y=0", "  front-direction is (1.000000, 0.000000, 0.000000)"},
      {"Front x=-3 y=0", "  front-direction is (-1.000000, 0.000000, 0.000000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    console_clear();
    camera_reset();
    Vec3 pos = camera_position;
    EXPECT_EQ(0, run(c.line));
    std::vector<std::string> rows = printed();
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(c.message, rows[0]);
    EXPECT_EQ(pos.x, camera_position.x);
    EXPECT_EQ(pos.y, camera_position.y);
    EXPECT_EQ(pos.z, camera_position.z);
  }
}

TEST_F(ViewCommandsTest, FrontIsLimitedToSixtyThreeDegrees) {
  // About 84 degrees up is asked for; the pitch limit leaves 63. The limiting
  // turn leaves x a rounding error below zero, which must not print as -0.
  run("Front x=0 y=0.1 z=1");
  EXPECT_NEAR(0.0, camera_front.x, 1e-12);
  // cos 63 = 0.453990 and sin 63 = 0.891007.
  EXPECT_EQ("  front-direction is (0.000000, 0.453990, 0.891007)", printed().back());
  EXPECT_NEAR(0.453990, camera_front.y, 1e-6);
  EXPECT_NEAR(0.891007, camera_front.z, 1e-6);
  // The limit holds downwards too, with the sign of z kept.
  run("Front x=0 y=0.1 z=-1");
  EXPECT_NEAR(-0.891007, camera_front.z, 1e-6);
}

TEST_F(ViewCommandsTest, FrontAloneNormalises) {
  // Set directly, past the command's own clamp, to a front of length 3.
  camera_front = vec3_set(0.0, 3.0, 0.0);
  run("Front");
  EXPECT_EQ("  front-direction is (0.000000, 1.000000, 0.000000)", printed().back());
}

TEST_F(ViewCommandsTest, StartResetsSilently) {
  run("Pos x=1 y=1 z=1");
  run("Front x=1 y=0");
  // Pos and Front have printed their own messages; without this the check for silence would see
  // them.
  console_clear();
  // The extra words after Start are ignored and do not make it fail.
  EXPECT_EQ(0, run("Start now please"));
  EXPECT_TRUE(printed().empty());
  EXPECT_DOUBLE_EQ(7.28, camera_position.x);
  EXPECT_DOUBLE_EQ(5.6, camera_position.y);
  EXPECT_DOUBLE_EQ(2.24, camera_position.z);
  EXPECT_DOUBLE_EQ(0.0, camera_front.x);
  EXPECT_DOUBLE_EQ(1.0, camera_front.y);
  EXPECT_DOUBLE_EQ(0.0, camera_front.z);
}

}  // namespace
