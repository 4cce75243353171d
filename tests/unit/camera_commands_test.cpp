// The waypoint commands: every message, the index rules, clamps and named keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "render/waypoints.h"
#include "tests/unit/test_support.h"

namespace {

// The waypoints, the camera pose and the captured output are shared by all tests, so each one
// starts from an empty loop, the start pose and an empty console.
class CameraCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    console_clear();
    waypoints_reset();
    camera_reset();
  }
  void TearDown() override { waypoints_free(); }
};

// Runs each line in order; each must give 0 and print exactly its lines.
struct Step {
  const char* line;
  std::vector<std::string> printed;
};

void run_steps(const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    SCOPED_TRACE(s.line);
    // Cleared before each line, so printed() holds the output of this command alone.
    console_clear();
    EXPECT_EQ(0, run(s.line));
    EXPECT_EQ(s.printed, printed());
  }
}

// One continuous script: each step works on the points the earlier ones left. A new point starts
// from the camera's pose and the keys then override it, in either letter case. CamptIns clamps its
// index (99 appends, -4 inserts at the front), while CamptSet and CamptDel refuse one that does
// not exist. Positions are held inside the room and front components within -1 to 1, without
// normalising. Deleting point 1 moves point 2 down, so the following CamptDel 2 finds nothing.
TEST_F(CameraCommands, EditingTheLoop) {
  run_steps({
      {"CamptShow", {"  camera-points: 0"}},
      {"CamptDel 0", {"  camera-point 0 does not exist"}},
      {"CamptIns 0",
       {"  camera-point 0 inserted and set to pos (7.280000, 5.600000, 2.240000) front (0.000000, 1.000000, 0.000000)"}},
      {"CamptIns 99 px=1 py=2 pz=3 fx=0.5 fy=-2 fz=0.25",
       {"  camera-point 1 inserted and set to pos (1.000000, 2.000000, 3.000000) front (0.500000, -1.000000, 0.250000)"}},
      {"CamptIns -4 PX=100 pY=-1 pz=9",
       {"  camera-point 0 inserted and set to pos (14.360000, 0.200000, 4.280000) front (0.000000, 1.000000, 0.000000)"}},
      {"CamptSet 5 px=1", {"  camera-point 5 does not exist"}},
      {"CamptSet -1 px=1", {"  camera-point -1 does not exist"}},
      {"CamptSet 2 fz=1 fx=-1",
       {"  camera-point 2 set to pos (1.000000, 2.000000, 3.000000) front (-1.000000, -1.000000, 1.000000)"}},
      // No index: the first word reads as 0 and is skipped, so its key is not seen.
      {"CamptSet px=1",
       {"  camera-point 0 set to pos (14.360000, 0.200000, 4.280000) front (0.000000, 1.000000, 0.000000)"}},
      {"CamptSet 0x px=2.5",
       {"  camera-point 0 set to pos (2.500000, 0.200000, 4.280000) front (0.000000, 1.000000, 0.000000)"}},
      {"CamptShow",
       {"  camera-points: 3",
        "    0: pos (2.500000, 0.200000, 4.280000) front (0.000000, 1.000000, 0.000000)",
        "    1: pos (7.280000, 5.600000, 2.240000) front (0.000000, 1.000000, 0.000000)",
        "    2: pos (1.000000, 2.000000, 3.000000) front (-1.000000, -1.000000, 1.000000)"}},
      {"CamptDel 1", {"  camera-point 1 deleted"}},
      {"CamptDel 2", {"  camera-point 2 does not exist"}},
      {"CamptShow",
       {"  camera-points: 2",
        "    0: pos (2.500000, 0.200000, 4.280000) front (0.000000, 1.000000, 0.000000)",
        "    1: pos (1.000000, 2.000000, 3.000000) front (-1.000000, -1.000000, 1.000000)"}},
      {"CamptClr", {"  camera-points cleared"}},
      {"CamptShow", {"  camera-points: 0"}},
  });
}

TEST_F(CameraCommands, IndexColumnIsThreeWide) {
  // An index far above the end appends, so this makes points 0 to 11.
  for (int i = 0; i < 12; ++i) run("CamptIns 9999");
  console_clear();
  run("CamptShow");
  std::vector<std::string> rows = printed();
  // The heading and twelve points; row n + 1 shows point n. Two blanks precede the index column,
  // hence four in front of 7 and three in front of 11.
  ASSERT_EQ(13u, rows.size());
  EXPECT_EQ("    0: pos", rows[1].substr(0, 10));
  EXPECT_EQ("    7: pos", rows[8].substr(0, 10));
  EXPECT_EQ("   11: pos", rows[12].substr(0, 10));
}

// Speed is clamped to -10 to 10 and the reference time at -86400; text that is no number reads as
// 0. CamMove goes by how its word begins: "onward" after ON keeps the camera moving where a toggle
// would stop it, and "off" after "offset" keeps it stopped. With no word or another one, such as
// "x", it toggles.
TEST_F(CameraCommands, SpeedReferenceTimeAndMoving) {
  // 12.5 differs from the times the steps set, so the TIME check below cannot pass on a leftover
  // value.
  clock_set(12.5);
  run_steps({
      {"CamptSpeed", {"  camera-point-move-speed is now 0.000000 waypoints per second"}},
      {"CamptSpeed 25", {"  camera-point-move-speed is now 10.000000 waypoints per second"}},
      {"CamptSpeed -0.25", {"  camera-point-move-speed is now -0.250000 waypoints per second"}},
      {"CamptSpeed abc", {"  camera-point-move-speed is now 0.000000 waypoints per second"}},
      {"CamptSpeed -11", {"  camera-point-move-speed is now -10.000000 waypoints per second"}},
      {"CamptSpeed", {"  camera-point-move-speed is now -10.000000 waypoints per second"}},
      {"CamptRefTime", {"  reference time for camera-point-movement is 0.000000"}},
      {"CamptRefTime -100000", {"  reference time for camera-point-movement is -86400.000000"}},
      {"CamptRefTime 3.5", {"  reference time for camera-point-movement is 3.500000"}},
      {"CamMove", {"  camera is now moving"}},
      {"CamMove", {"  camera is now stopped"}},
      {"CamMove ON", {"  camera is now moving"}},
      {"CamMove onward", {"  camera is now moving"}},
      {"CamMove offset", {"  camera is now stopped"}},
      {"CamMove off", {"  camera is now stopped"}},
      {"CamMove x", {"  camera is now moving"}},
  });
  console_clear();
  EXPECT_EQ(0, run("CamptRefTime TIME"));
  // The clock runs on while the steps execute, hence the wide tolerance.
  EXPECT_NEAR(12.5, waypoint_path.reference_time, 0.5);
  EXPECT_EQ(0, run("CamptRefTime timely"));
  EXPECT_NEAR(12.5, waypoint_path.reference_time, 0.5);
  EXPECT_EQ(-10.0, waypoint_path.speed);  // CamMove touched neither
}

TEST_F(CameraCommands, KeywordsTakeTheirLinesWhole) {
  // "cammovepos x=3" is CamMove with the word "pos": a toggle, no Pos.
  EXPECT_EQ(0, run("cammovepos x=3"));
  EXPECT_EQ("  camera is now moving", last_printed());
  // Still the start position; a Pos command would have moved x to 3.
  EXPECT_EQ(7.28, camera_position.x);
  EXPECT_EQ(0, run("camptshowall"));
  EXPECT_EQ("  camera-points: 0", last_printed());
}

// With a single waypoint the path stands still, so the pose does not depend on speed or time.
TEST_F(CameraCommands, FlyingCameraOverridesPos) {
  run("CamptIns 0 px=3 py=4 pz=1");
  run("CamMove on");
  run("Pos x=10");
  // The idle pass writes the path's pose over the 10 that Pos has just set; once the camera is
  // stopped, the same two calls leave Pos in force.
  waypoints_idle();
  EXPECT_EQ(3.0, camera_position.x);
  run("CamMove off");
  run("Pos x=10");
  waypoints_idle();
  EXPECT_EQ(10.0, camera_position.x);
}

}  // namespace
