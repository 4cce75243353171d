"""The camera flying its waypoint loop in the real program: poses read back
with Pos and Front at clock times set with Time, against a model of the blend;
the waypoint commands' replies; keys that cannot hold the flying camera."""

import unittest

import flight_support
import harness

XSERVER = None

# A loop round the room: four poses, fronts not of length 1, one steep.
LOOP = [
    ((2.0, 2.0, 1.0), (1.0, 0.2, 0.0)),
    ((12.0, 2.5, 2.0), (0.1, 1.0, 0.3)),
    ((12.5, 9.0, 3.0), (-1.0, 0.0, 0.9)),
    ((3.0, 8.5, 1.5), (0.0, -0.5, -0.2)),
]
# (clock time, what it tests): between waypoints, exactly on one, before the
# reference time, a whole loop before it.
TIMES = [(10.0, "at the reference"), (11.3, "between 0 and 1"), (13.0, "on waypoint 1"),
         (17.9, "three-quarter loop on"), (9.1, "before the reference"), (2.0, "a whole loop before"),
         (-3.4, "negative clock")]
YIELD = "ScriptWaitAbs -86400"  # ends the script's pass whatever the clock
# How long after Time the pass may reach the flight step (the clock counts in ms).
MAX_DELAY_MS = int(60 * harness.SLOW)


def setUpModule():
    global XSERVER
    XSERVER = harness.XServer().start()


def tearDownModule():
    XSERVER.stop()


def loop_lines(loop):
    return ["CamptIns %d px=%r py=%r pz=%r fx=%r fy=%r fz=%r" % ((i,) + p + f) for i, (p, f) in enumerate(loop)]


class FlightCase(unittest.TestCase):
    def start(self, script):
        prog = harness.Program(XSERVER, args=["window=640x480"], script=script)
        self.addCleanup(prog.close)
        prog.wait_window()
        return prog

    def poses_at(self, speed, reference, times):
        """Flies the loop at speed from reference; at each clock time stops the
        camera one pass later and reads its pose. Returns [(pos, front)]."""
        lines = ["Console off"] + loop_lines(LOOP)
        lines += ["CamptSpeed %r" % speed, "CamptRefTime %r" % reference]
        for t in times:
            lines += ["CamMove on", "Time %r" % t, YIELD, "CamMove off", "Pos", "Front"]
        lines += ["; flown"]
        prog = self.start("\n".join(lines) + "\n")
        prog.wait_log("[script] ; flown")
        log = prog.log_lines()
        pos = [flight_support.triples(l)[0] for l in log if l.startswith("  position is")]
        front = [flight_support.triples(l)[0] for l in log if l.startswith("  front-direction is")]
        self.assertEqual(len(pos), len(times))
        return list(zip(pos, front))

    def test_flight_follows_the_blend(self):
        for speed, reference in ((0.5, 10.0), (-1.5, 10.0), (3.0, 0.0)):
            times = [t for t, _ in TIMES]
            poses = self.poses_at(speed, reference, times)
            for (t, what), (pos, front) in zip(TIMES, poses):
                with self.subTest(speed=speed, time=t, what=what):
                    delay = flight_support.matching_delay(LOOP, reference, speed, t, pos, front, MAX_DELAY_MS)
                    want = flight_support.flight_pose(LOOP, t, reference, speed)
                    self.assertIsNotNone(delay, "reported %r %r, model at %r gives %r" % (pos, front, t, want))

    def test_whole_loop_before_reference_is_waypoint_0(self):
        # Four waypoints at speed 1: 4 s before the reference the loop position
        # is 4, which is waypoint 0. Speed 0 holds waypoint 0 at any time.
        for speed, t in ((1.0, 6.0), (0.0, 1234.5)):
            with self.subTest(speed=speed):
                (pos, front), = self.poses_at(speed, 10.0, [t])
                p0, f0 = flight_support.constrain(*LOOP[0])
                if speed == 1.0:
                    # The clock may have moved on by a millisecond or two.
                    self.assertIsNotNone(flight_support.matching_delay(LOOP, 10.0, speed, t, pos, front, MAX_DELAY_MS))
                    self.assertLess(max(abs(pos[i] - p0[i]) for i in range(3)), 0.05)
                else:
                    for i in range(3):
                        self.assertAlmostEqual(pos[i], p0[i], places=5)
                        self.assertAlmostEqual(front[i], f0[i], places=5)

    def test_command_replies(self):
        script = "\n".join([
            "Console off", "CamptShow", "CamptDel 0", "Start", "CamptIns 0",
            "CamptIns 99 px=1 py=2 pz=30 fx=0.5 fy=-2 fz=0.25", "CamptIns -4 px=9", "CamptSet 5 px=1",
            "CamptSet px=1", "CamptSet 1 PZ=2 fz=-1", "CamptShow", "CamptDel 0", "CamptSpeed 25", "CamptSpeed",
            "CamptRefTime -100000", "CamMove", "CamMove", "CamMove ON", "CamMove offset", "CamptClr", "CamptShow",
            "; done"]) + "\n"
        prog = self.start(script)
        prog.wait_log("[script] ; done")
        log = prog.log_lines()
        replies = [l for l in log[log.index("[script] CamptShow"):] if l.startswith("  ")]
        self.maxDiff = None
        start = "pos (7.280000, 5.600000, 2.240000) front (0.000000, 1.000000, 0.000000)"
        self.assertEqual(replies, [
            "  camera-points: 0",
            "  camera-point 0 does not exist",
            "  camera-point 0 inserted and set to " + start,
            "  camera-point 1 inserted and set to pos (1.000000, 2.000000, 4.280000) front (0.500000, -1.000000, 0.250000)",
            "  camera-point 0 inserted and set to pos (9.000000, 5.600000, 2.240000) front (0.000000, 1.000000, 0.000000)",
            "  camera-point 5 does not exist",
            "  camera-point 0 set to pos (9.000000, 5.600000, 2.240000) front (0.000000, 1.000000, 0.000000)",
            "  camera-point 1 set to pos (7.280000, 5.600000, 2.000000) front (0.000000, 1.000000, -1.000000)",
            "  camera-points: 3",
            "    0: pos (9.000000, 5.600000, 2.240000) front (0.000000, 1.000000, 0.000000)",
            "    1: pos (7.280000, 5.600000, 2.000000) front (0.000000, 1.000000, -1.000000)",
            "    2: pos (1.000000, 2.000000, 4.280000) front (0.500000, -1.000000, 0.250000)",
            "  camera-point 0 deleted",
            "  camera-point-move-speed is now 10.000000 waypoints per second",
            "  camera-point-move-speed is now 10.000000 waypoints per second",
            "  reference time for camera-point-movement is -86400.000000",
            "  camera is now moving",
            "  camera is now stopped",
            "  camera is now moving",
            "  camera is now stopped",
            "  camera-points cleared",
            "  camera-points: 0",
        ])

    def test_keys_and_pos_cannot_hold_a_flying_camera(self):
        # One waypoint, moving on: Pos, Start and the arrow keys move the
        # camera only until the next idle pass puts it back on the waypoint.
        prog = self.start("Console off\nCamptIns 0 px=3 py=4 pz=1 fx=1 fy=0 fz=0\nCamMove on\n"
                          "Pos x=10\nStart\n" + YIELD + "\nPos\n; flying\n")
        prog.wait_log("[script] ; flying")
        self.assertIn("  position is (3.000000, 4.000000, 1.000000)", prog.log_lines())
        prog.keys("Up", "Up", "Page_Up", "Left", "Insert")
        prog.keys("Escape")
        prog.wait_log("[escape] => console on")
        prog.type_line("CamMove off")
        prog.wait_log("  camera is now stopped")
        prog.type_line("Pos")
        prog.type_line("Front")
        prog.wait_log("  front-direction is (1.000000, 0.000000, 0.000000)")
        self.assertIn("  position is (3.000000, 4.000000, 1.000000)", prog.log_lines())

    def test_keys_work_when_moving_with_no_waypoint(self):
        prog = self.start("Console off\nCamMove on\n; ready\n")
        prog.wait_log("[script] ; ready")
        prog.keys("Up", "Up")
        prog.keys("Escape")
        prog.wait_log("[escape] => console on")
        prog.type_line("Pos")
        prog.wait_log("  position is (7.280000, 6.000000, 2.240000)")


if __name__ == "__main__":
    unittest.main()
