"""Keys sent through the X server: typing at the console, flying the camera
with the console hidden, the tilt limit and the return to the start pose."""

import math
import unittest

import harness

XSERVER = None
START_EYE = (7.28, 5.6, 2.24)
START_FRONT = (0.0, 1.0, 0.0)
TURN = math.pi / 40


def setUpModule():
    global XSERVER
    XSERVER = harness.XServer().start()


def tearDownModule():
    XSERVER.stop()


class KeysCase(unittest.TestCase):
    def start(self, script):
        prog = harness.Program(XSERVER, args=["window=640x480"], script=script)
        self.addCleanup(prog.close)
        prog.wait_window()
        return prog

    def start_pattern(self):
        prog = self.start(harness.w1_pattern_script())
        prog.wait_log("[script] ; pattern ready")
        return prog

    def ask(self, prog, command, answer_prefix):
        """Types command at the (shown) console; returns the line it printed."""
        before = prog.count_log(command)
        prog.type_line(command)
        prog.wait_log(command, count=before + 1)
        deadline = harness.time.time() + 10 * harness.SLOW
        while harness.time.time() < deadline:
            lines = prog.log_lines()
            echo = len(lines) - 1 - lines[::-1].index(command)
            for line in lines[echo + 1:]:
                if line.startswith(answer_prefix):
                    return line
            harness.time.sleep(0.05)
        self.fail("no answer to %r" % command)

    def pose(self, prog):
        """Shows the console, reads Pos and Front, hides the console again."""
        on, off = "[escape] => console on", "[escape] => console off"
        shown_before, hidden_before = prog.count_log(on), prog.count_log(off)
        prog.keys("Escape")
        prog.wait_log(on, count=shown_before + 1)
        pos = self.ask(prog, "Pos", "  position is ")
        front = self.ask(prog, "Front", "  front-direction is ")
        prog.keys("Escape")
        prog.wait_log(off, count=hidden_before + 1)
        return pos, front

    def assert_view(self, prog, eye, front):
        shot = prog.settled_screenshot()
        checked, bad = harness.check_w1_view(shot, eye, front)
        self.assertGreater(checked, 10000)
        self.assertEqual(bad[:10], [])


class ConsoleTypingTest(KeysCase):
    def test_typed_command_runs_and_is_logged_before_its_output(self):
        prog = self.start("; ready\n")
        prog.wait_log("[script] ; ready")
        prog.type_line("Time 5")
        prog.wait_log("Time 5")
        lines = prog.log_lines()
        i = lines.index("Time 5")
        self.assertRegex(lines[i + 1], r"^  current time is 5\.0\d{5}$")
        # A typed unknown word is reported, and a line starting with a blank is not run.
        prog.type_line("frobnicate")
        prog.wait_log("  unknown command (type \"help\" for list of commands)")
        prog.type_line(" Exit")
        prog.wait_log(" Exit")
        self.assertIsNone(prog.proc.poll())
        prog.type_line("Exit")
        self.assertEqual(prog.wait_exit(), 0)


class CameraKeysTest(KeysCase):
    def test_arrow_keys_move_and_turn_the_camera(self):
        prog = self.start_pattern()
        prog.keys(*["Up"] * 6 + ["Down"])          # 5 steps of 0.2 towards W1
        self.assert_view(prog, (7.28, 6.6, 2.24), START_FRONT)
        prog.keys(*["Delete"] * 3 + ["Insert"])    # Delete steps right, Insert left: 2 steps right
        self.assert_view(prog, (7.68, 6.6, 2.24), START_FRONT)
        prog.keys(*["Right"] * 3 + ["Left"])       # two turns of 4.5 degrees to the right
        front = (math.sin(2 * TURN), math.cos(2 * TURN), 0.0)
        self.assert_view(prog, (7.68, 6.6, 2.24), front)
        pos, front_line = self.pose(prog)
        self.assertEqual(pos, "  position is (7.680000, 6.600000, 2.240000)")
        self.assertEqual(front_line, "  front-direction is (%f, %f, 0.000000)" % front[:2])

    def test_home_tilts_no_further_than_63_degrees(self):
        prog = self.start_pattern()
        prog.keys(*["Home"] * 20)
        # The heading stays; the x component, a rounding error away from zero,
        # prints as plain 0.000000.
        _, front = self.pose(prog)
        self.assertEqual(front, "  front-direction is (0.000000, 0.453990, 0.891007)")
        prog.keys(*["End"] * 40)
        _, front = self.pose(prog)
        self.assertEqual(front, "  front-direction is (0.000000, 0.453990, -0.891007)")

    def test_enter_with_console_hidden_restores_the_start_pose(self):
        prog = self.start_pattern()
        prog.keys(*["Up"] * 3 + ["Left"] * 4 + ["Page_Up"] * 2 + ["End"] + ["Insert"] * 2)
        pos, front = self.pose(prog)
        self.assertNotEqual(pos, "  position is (7.280000, 5.600000, 2.240000)")
        prog.keys("Return")
        self.assert_view(prog, START_EYE, START_FRONT)
        pos, front = self.pose(prog)
        self.assertEqual(pos, "  position is (7.280000, 5.600000, 2.240000)")
        self.assertEqual(front, "  front-direction is (0.000000, 1.000000, 0.000000)")


if __name__ == "__main__":
    unittest.main()
