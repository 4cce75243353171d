"""The three views: the net checked lamp by lamp against the stream layout, the
outside view against its orbit camera, the guides on and off, in the window
(F2, F3, the arrow keys) and headless (view=); and mouse drags in the room view,
read back with Front."""

import math
import unittest

import harness
import headless_support as hs
import test_keys
import views_support as vs

XSERVER = None
# Lamps of 4 pixels in the net; the outside view's lamps 4 to 7 pixels.
WINDOW = (1472, 900)
TURN = 0.25  # degrees per pixel of drag


def setUpModule():
    global XSERVER
    XSERVER = harness.XServer().start()


def tearDownModule():
    XSERVER.stop()


def guide_pixels(shot, box=None):
    x0, y0, x1, y1 = box or (0, 0, shot.width, shot.height)
    return [(x, y) for y in range(y0, y1, 2) for x in range(x0, x1, 2) if vs.is_guide(shot.pixel(x, y))]


class ViewsCase(unittest.TestCase):
    def assert_net(self, shot, label):
        self.assertEqual(vs.check_net(shot, harness.room_shade), [], label)
        # Each surface's name at the centre of each piece (twice for D and B).
        scale, left, top = vs.net_fit(shot.width, shot.height)
        for column, row in ((52, 20), (236, 20), (52, 56), (144, 56), (236, 56), (328, 56), (52, 92), (236, 92)):
            x, y = int(left + column * scale), int(top + row * scale)
            named = [(px, py) for py in range(y - 9, y + 9) for px in range(x - 10, x + 10)
                     if vs.is_guide(shot.pixel(px, py))]
            self.assertGreater(len(named), 10, (label, column, row))

    def assert_outside(self, shot, surfaces, heading, label):
        checked, bad = vs.check_outside(shot, harness.room_shade, surfaces, heading)
        self.assertGreater(checked, 300, label)
        self.assertEqual(bad[:10], [], label)

    def assert_net_guides(self, shot, on):
        """The outline of W1 (its top row of pixels) always; the grid line at
        W1 column 8 only with the guides on."""
        scale, left, top = vs.net_fit(shot.width, shot.height)
        outline = shot.pixel(int(left + 20.5 * scale), math.ceil(top + 40 * scale - 0.5))
        self.assertTrue(vs.is_guide(outline), outline)
        grid = shot.pixel(math.ceil(left + 8 * scale - 0.5), int(top + 50 * scale))
        self.assertEqual(vs.is_guide(grid), on, grid)


class WindowViewsTest(ViewsCase, test_keys.KeysCase):
    def start(self, args, script):
        prog = harness.Program(XSERVER, args=["window=%dx%d" % WINDOW] + args, script=script)
        self.addCleanup(prog.close)
        prog.wait_window()
        return prog

    def press(self, prog, key, line):
        before = prog.count_log(line)
        prog.keys(key)
        prog.wait_log(line, count=before + 1)
        return prog.settled_screenshot()

    def test_views_keys_and_guides(self):
        prog = self.start(["view=net"], harness.room_pattern_script())
        prog.wait_log("[script] ; pattern ready")
        shot = prog.settled_screenshot()
        self.assert_net(shot, "net from view=")
        self.assert_net_guides(shot, False)

        shot = self.press(prog, "F3", "[f3] => guides on")
        self.assert_net_guides(shot, True)
        # The console square covers the net, its outlines and names.
        shot = self.press(prog, "Escape", "[escape] => console on")
        self.assertEqual(guide_pixels(shot, (0, shot.height - 256, 256, shot.height)), [])
        self.assertEqual(vs.check_net(shot, harness.room_shade, [(2, 20, 16), (4, 60, 16), (3, 10, 5)]), [])
        self.press(prog, "Escape", "[escape] => console off")
        shot = self.press(prog, "F3", "[f3] => guides off")
        self.assert_net_guides(shot, False)

        shot = self.press(prog, "F2", "[f2] => view outside")
        self.assert_outside(shot, (1, 2, 6), vs.OUTSIDE_HEADING, "outside")
        # Ten presses of Right turn the view by 45 degrees: the eye beyond W4.
        prog.keys(*["Right"] * 10)
        shot = prog.settled_screenshot()
        self.assert_outside(shot, (2, 6), vs.OUTSIDE_HEADING + 45, "outside turned")
        self.assertEqual(guide_pixels(shot), [])
        shot = self.press(prog, "F3", "[f3] => guides on")
        self.assertGreater(len(guide_pixels(shot)), 500)

        # The room view, with the guides over the lamps but not over the console.
        shot = self.press(prog, "F2", "[f2] => view room")
        self.assertGreater(len(guide_pixels(shot)), 500)
        shot = self.press(prog, "Escape", "[escape] => console on")
        self.assertEqual(guide_pixels(shot, (0, shot.height - 256, 256, shot.height)), [])
        shot = self.press(prog, "F3", "[f3] => guides off")
        self.assertEqual(guide_pixels(shot), [])
        prog.keys("Escape")
        checked, bad = harness.check_view(prog.settled_screenshot(), (7.28, 5.6, 2.24), (0.0, 1.0, 0.0),
                                          harness.room_shade, step=6)
        self.assertGreater(checked, 10000)
        self.assertEqual(bad[:10], [])

    def point_at_window(self, prog):
        prog.xdotool("mousemove", "--window", prog.window, "600", "450")

    def drag(self, prog, dx, dy):
        self.point_at_window(prog)
        prog.xdotool("mousedown", "1")
        prog.xdotool("mousemove_relative", "--", str(dx), str(dy))
        prog.xdotool("mouseup", "1")

    def assert_front(self, prog, heading, pitch):
        h, p = math.radians(heading), math.radians(pitch)
        _, front = self.pose(prog)
        want = (math.sin(h) * math.cos(p), math.cos(h) * math.cos(p), math.sin(p))
        self.assertEqual(front, "  front-direction is (%f, %f, %f)" % tuple(0.0 if abs(v) < 5e-7 else v for v in want))

    def test_mouse_drags_turn_the_camera(self):
        prog = self.start([], "Console off\n; ready\n")
        prog.wait_log("[script] ; ready")
        self.drag(prog, 120, 0)
        self.assert_front(prog, 120 * TURN, 0)
        self.drag(prog, -40, -80)                 # left 10 degrees, up 20
        self.assert_front(prog, 20, 20)
        self.drag(prog, 0, -400)                  # far past the limit: 63 degrees up
        self.assert_front(prog, 20, 63)
        self.drag(prog, 0, 800)
        self.assert_front(prog, 20, -63)
        # The wheel steps like Up and Down: three forward, one back.
        self.point_at_window(prog)
        prog.xdotool("click", "--repeat", "3", "--delay", "40", "4")
        prog.xdotool("click", "5")
        pos, _ = self.pose(prog)
        s, c = math.sin(math.radians(20)), math.cos(math.radians(20))
        self.assertEqual(pos, "  position is (%f, %f, 2.240000)" % (7.28 + 0.4 * s, 5.6 + 0.4 * c))


class HeadlessViewsTest(ViewsCase):
    def render(self, args):
        script = harness.room_pattern_script() + "ScriptWaitRel 0.2\nExit\n"
        r = hs.Render(["render=out/"] + args, script=script)
        self.addCleanup(r.close)
        self.assertEqual(r.rc, 0, r.stderr)
        return r, hs.read_png(r.frames()[-1])

    def test_net_and_outside_headless(self):
        # Lamps of 3.53 pixels: the net at a scale that is not a whole number.
        _, shot = self.render(["window=1300x700", "view=net"])
        self.assert_net(shot, "headless net")
        self.assert_net_guides(shot, False)
        _, shot = self.render(["window=%dx%d" % WINDOW, "view=OUTSIDE"])
        self.assert_outside(shot, (1, 2, 6), vs.OUTSIDE_HEADING, "headless outside")

    def test_unknown_view_says_so_and_keeps_the_room(self):
        r, shot = self.render(["window=640x480", "view=sideways"])
        self.assertIn("view=sideways is not room, net or outside; the view stays room", r.stderr)
        checked, bad = harness.check_view(shot, (7.28, 5.6, 2.24), (0.0, 1.0, 0.0), harness.room_shade, step=8)
        self.assertGreater(checked, 2000)
        self.assertEqual(bad[:10], [])


if __name__ == "__main__":
    unittest.main()
