"""Screenshots of the running program: the console square and the room seen
from the start pose."""

import re
import unittest

import harness

XSERVER = None

GREY = (192, 192, 192)
YELLOW = (255, 255, 0)
MAGENTA = (255, 0, 255)
BLACK = (0, 0, 0)
START_EYE = (7.28, 5.6, 2.24)
START_FRONT = (0.0, 1.0, 0.0)


def setUpModule():
    global XSERVER
    XSERVER = harness.XServer().start()


def tearDownModule():
    XSERVER.stop()


class ViewCase(unittest.TestCase):
    def start(self, **kw):
        prog = harness.Program(XSERVER, **kw)
        self.addCleanup(prog.close)
        prog.wait_window()
        return prog

    def assert_console_square(self, shot):
        """The 256 x 256 console at the lower left of a black room."""
        h = shot.height
        square = lambda x, y: shot.pixel(x, h - 1 - y)  # y counts up from the bottom edge
        for i in range(256):
            for edge in (0, 1, 254, 255):
                self.assertEqual(square(edge, i), GREY, ("frame column", edge, i))
                self.assertEqual(square(i, edge), GREY, ("frame row", edge, i))
        # Just outside the square lies the (black) room.
        for i in range(0, 260, 5):
            self.assertEqual(square(256, i), BLACK, ("right of square", i))
            self.assertEqual(square(i, 256), BLACK, ("above square", i))
        inner = [square(x, y) for y in range(2, 254) for x in range(2, 254)]
        self.assertEqual(set(inner) - {BLACK, YELLOW, MAGENTA}, set(), "only text colours inside")
        self.assertGreater(inner.count(YELLOW), 1000)
        # Cursor underline: the last two pixel rows of cell (0, 15), the bottom
        # visible row, which holds the empty input line.
        underline = [(x, y) for y in (11, 12) for x in range(6, 14)]
        for x, y in underline:
            self.assertEqual(square(x, y), MAGENTA, ("cursor", x, y))
        self.assertEqual(inner.count(MAGENTA), len(underline))
        # The frame's inner margin (texel columns 2 to 5) stays black.
        for y in range(2, 254):
            for x in range(2, 6):
                self.assertEqual(square(x, y), BLACK)

    def test_console_square_then_escape_hides_it(self):
        for size in ((640, 480), (1024, 768)):
            with self.subTest(size=size):
                prog = self.start(args=["window=%dx%d" % size], script="ColorSet 0\n; ready\n")
                prog.wait_log("[script] ; ready")
                shot = prog.settled_screenshot()
                self.assertEqual((shot.width, shot.height), size)
                self.assert_console_square(shot)

                prog.keys("Escape")
                prog.wait_log("[escape] => console off")
                shot = prog.settled_screenshot()
                h = shot.height
                lit = [(x, y) for y in range(h - 260, h) for x in range(0, 260) if shot.pixel(x, y) != BLACK]
                self.assertEqual(lit, [])
                prog.keys("F4")
                self.assertEqual(prog.wait_exit(), 0)

    def test_console_keeps_its_size_in_a_small_window(self):
        prog = self.start(args=["window=100x100"], script="ColorSet 0\n; ready\n")
        prog.wait_log("[script] ; ready")
        shot = prog.settled_screenshot()
        self.assertEqual((shot.width, shot.height), (640, 400))
        self.assert_console_square(shot)

    def test_start_pose_shows_w1_columns_12_to_92(self):
        prog = self.start(args=["window=640x480"], script=harness.w1_pattern_script())
        prog.wait_log("[script] ; pattern ready")
        shot = prog.settled_screenshot()
        # 80 lamp columns across 640 pixels: 8 pixels each, column 12 at the left
        # edge and column 91 ending at the right edge; rows 0 to 31 from y = 112.
        for c in range(12, 92):
            x0 = (c - 12) * 8
            for x in (x0, x0 + 7):
                self.assertEqual(shot.pixel(x, 240), (harness.column_shade(c),) * 3, ("column", c, x))
        for x in range(0, 640, 8):
            self.assertEqual(shot.pixel(x, 112), (harness.TOP_SHADE,) * 3)
            self.assertEqual(shot.pixel(x, 367), (harness.BOTTOM_SHADE,) * 3)
            self.assertEqual(shot.pixel(x, 111), BLACK)  # the ceiling above
            self.assertEqual(shot.pixel(x, 368), BLACK)  # the floor below
        checked, bad = harness.check_w1_view(shot, START_EYE, START_FRONT)
        self.assertGreater(checked, 10000)
        self.assertEqual(bad[:10], [])

    def test_every_surface_in_place_from_several_poses(self):
        # All six surfaces carry a pattern that names each lamp's column or
        # row; each pose must show exactly the lamps the room's layout puts
        # under each pixel (the pose is taken from the Pos and Front replies).
        poses = [
            ("W1", "Pos x=7.28 y=5.6 z=2.24", "Front x=0 y=1 z=0"),
            ("W2", "Pos x=4 y=5.6 z=2.24", "Front x=1 y=0 z=0"),
            ("W3", "Pos x=7.28 y=8 z=2.24", "Front x=0 y=-1 z=0"),
            ("W4", "Pos x=10 y=5.6 z=2.24", "Front x=-1 y=0 z=0"),
            ("ceiling", "Pos x=7.28 y=3 z=1", "Front x=0 y=0.1 z=1"),
            ("floor", "Pos x=7.28 y=8 z=4", "Front x=0.3 y=-0.1 z=-1"),
            ("corner W1/W2/D", "Pos x=3 y=2 z=1.2", "Front x=1 y=0.8 z=0.6"),
            ("corner W3/W4/B", "Pos x=12 y=9 z=3.5", "Front x=-1 y=-0.7 z=-0.5"),
        ]
        number = r"(-?\d+\.\d+)"
        triple = re.compile(r"\(%s, %s, %s\)$" % (number, number, number))
        for name, pos, front in poses:
            with self.subTest(pose=name):
                prog = self.start(args=["window=640x480"], script=harness.room_pattern_script(extra=[pos, front]))
                prog.wait_log("[script] ; pattern ready")
                log = prog.log_lines()
                eye = tuple(map(float, triple.search([l for l in log if l.startswith("  position is")][-1]).groups()))
                look = tuple(map(float, triple.search([l for l in log if l.startswith("  front-direction is")][-1]).groups()))
                shot = prog.settled_screenshot()
                checked, bad = harness.check_view(shot, eye, look, harness.room_shade, step=4)
                self.assertGreater(checked, 2500)
                self.assertEqual(bad[:8], [])
                prog.close()

    def test_background_tiles_stay_behind_the_room(self):
        # The tiles lie on the far plane: with the room drawn over them (a
        # black room, no smoothing) none of their white may show.
        prog = self.start(args=["window=640x480"], script="ColorSet 0\nConsole off\nBackGr on\n; ready\n")
        prog.wait_log("[script] ; ready")
        self.assertIn("  background is now turned on", prog.log_lines())
        shot = prog.settled_screenshot()
        lit = [(x, y) for y in range(0, 480, 2) for x in range(0, 640, 2) if shot.pixel(x, y) != BLACK]
        self.assertEqual(lit[:10], [])


if __name__ == "__main__":
    unittest.main()
