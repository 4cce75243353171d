"""The pixel texture on the lamps of the real program and its unloading, a
resampled texture on screen against ImageMagick's scaling, failed loads that
keep the old texture, and the background commands."""

import shutil
import tempfile
import unittest

import harness
import texture_support

XSERVER = None
PICTURES = None
START_EYE = (7.28, 5.6, 2.24)
FRONT_W1 = (0.0, 1.0, 0.0)


def setUpModule():
    global XSERVER, PICTURES
    PICTURES = tempfile.mkdtemp(prefix="velora-pictures-")
    texture_support.make_pictures(PICTURES)
    XSERVER = harness.XServer().start()


def tearDownModule():
    XSERVER.stop()
    shutil.rmtree(PICTURES, ignore_errors=True)


def picture(name):
    return PICTURES + "/" + name


class TextureCase(unittest.TestCase):
    def start(self, script, size=(640, 480)):
        prog = harness.Program(XSERVER, args=["window=%dx%d" % size], script=script)
        self.addCleanup(prog.close)
        prog.wait_window()
        return prog

    def command(self, prog, line, reply):
        """Shows the console, types line, waits for its reply, hides the console
        and waits for a frame without it."""
        on, off = "[escape] => console on", "[escape] => console off"
        shown, hidden, replies = prog.count_log(on), prog.count_log(off), prog.count_log(reply)
        prog.keys("Escape")
        prog.wait_log(on, count=shown + 1)
        prog.type_line(line)
        prog.wait_log(reply, count=replies + 1)
        prog.keys("Escape")
        prog.wait_log(off, count=hidden + 1)
        return prog.settled_screenshot()

    def assert_lamps(self, shot, left, right):
        """Every W1 lamp in view (start pose, 640 x 480: 8 pixels per lamp
        column from column 12) shows `left` in its left half and `right` in its
        right half, in rows 1 to 30 of the wall."""
        bad = []
        for c in range(12, 92):
            x0 = (c - 12) * 8
            for y in range(130, 360, 9):
                for x, want in ((x0 + 1, left), (x0 + 2, left), (x0 + 5, right), (x0 + 6, right)):
                    got = shot.pixel(x, y)
                    if any(abs(g - want) > 2 for g in got):
                        bad.append(((x, y), want, got))
        self.assertEqual(bad[:8], [])

    def test_pixel_texture_on_the_lamps_then_unloaded(self):
        prog = self.start("Console off\nColorSet 200\n; plain\n")
        prog.wait_log("[script] ; plain")
        # No texture yet: the lamps' plain grey.
        self.assert_lamps(prog.settled_screenshot(), 200, 200)
        shot = self.command(prog, "PixTexLoadBmp " + picture("half.bmp"), "  pixel texture loaded")
        # White texels keep the lamp's grey, black ones turn it black.
        self.assert_lamps(shot, 200, 0)
        checked, bad = harness.check_view(
            shot, START_EYE, FRONT_W1, lambda s, c, r: 200, step=3, margin=1.5)
        self.assertGreater(len(bad), checked // 3)  # half of every lamp is now black
        shot = self.command(prog, "PixTexUnload", "  pixel texture unloaded")
        self.assert_lamps(shot, 200, 200)
        checked, bad = harness.check_view(shot, START_EYE, FRONT_W1, lambda s, c, r: 200, step=3)
        self.assertGreater(checked, 10000)
        self.assertEqual(bad[:8], [])
        # A JPEG works the same way: its quarters are white-black over black-white.
        shot = self.command(prog, "PixTexLoadJpg " + picture("quads.jpg"), "  pixel texture loaded")
        top, bottom = shot.pixel(8 * 40 + 1, 112 + 8 * 10 + 1), shot.pixel(8 * 40 + 1, 112 + 8 * 10 + 6)
        self.assertTrue(all(abs(v - 200) <= 8 for v in top), top)
        self.assertTrue(all(v <= 8 for v in bottom), bottom)

    def test_failed_loads_keep_the_texture(self):
        failures = ["PixTexLoadBmp " + picture("missing.bmp"), "PixTexLoadBmp " + picture("damaged.bmp"),
                    "PixTexLoadJpg " + picture("damaged.jpg"), "PixTexLoadJpg " + picture("half.bmp"),
                    "PixTexLoadBmp " + picture("quads.jpg"), "PixTexLoadBmp " + PICTURES, "PixTexLoadBmp"]
        script = ["Console off", "ColorSet 200", "PixTexLoadBmp " + picture("half.bmp")] + failures + ["; tried"]
        prog = self.start("\n".join(script) + "\n")
        prog.wait_log("[script] ; tried")
        log = prog.log_lines()
        self.assertEqual(log.count("  pixel texture loaded"), 1)
        self.assertEqual(log.count("  pixel texture not loaded"), len(failures))
        self.assert_lamps(prog.settled_screenshot(), 200, 0)

    def test_resampled_texture_matches_imagemagick(self):
        # From 0.2 units in front of W1 lamp 52/15, one lamp fills 358 x 358
        # pixels of a 1024 x 768 window: every texel of the 64 x 64 texture
        # spans more than 5 pixels. The screen must show the texture that
        # ImageMagick's -scale makes of the same file, sampled linearly.
        eye = (7.35, 11.0, 2.31)
        for name in ("blocks.bmp", "blocks.jpg"):
            with self.subTest(picture=name):
                loader = "PixTexLoadBmp" if name.endswith(".bmp") else "PixTexLoadJpg"
                prog = self.start("Console off\nColorSet 255\nPos x=7.35 y=11 z=2.31\n%s %s\n; ready\n"
                                  % (loader, picture(name)), size=(1024, 768))
                prog.wait_log("[script] ; ready")
                self.assertIn("  pixel texture loaded", prog.log_lines())
                shot = prog.settled_screenshot()
                texels = texture_support.scaled_rgb(picture(name), 64, 64)
                checked, bad = 0, []
                for py in range(200, 568, 3):
                    for px in range(340, 684, 3):
                        at = texture_support.w1_texture_coords(1024, 768, eye, FRONT_W1, px, py)
                        if at is None or at[:2] != (52, 15):
                            continue
                        s, t = at[2:]
                        if min(s, t, 1 - s, 1 - t) < 0.02:
                            continue  # the lamp's edges blend with its neighbours
                        want = texture_support.sample_linear(texels, s, t)
                        got = shot.pixel(px, py)
                        checked += 1
                        if any(abs(g - w) > 4 for g, w in zip(got, want)):
                            bad.append(((px, py), [round(w, 1) for w in want], got))
                self.assertGreater(checked, 10000)
                self.assertEqual(bad[:8], [])
                prog.close()

    def test_background_commands(self):
        script = ["Console off", "ColorSet 0", "BackGr", "BackGr off", "BackGr on", "BackGr x",
                  "BackLoadBmp " + picture("missing.bmp"), "BackLoadBmp " + picture("red.bmp"),
                  "BackLoadJpg " + picture("red.bmp"), "BackLoadJpg " + picture("blocks.jpg"),
                  "BackLoadBmp " + picture("damaged.bmp"), "BackLoadBmp", "BackGr on",
                  "AntiAlias", "AntiAlias offset", "AntiAlias ON", "; ready"]
        prog = self.start("\n".join(script) + "\n")
        prog.wait_log("[script] ; ready")
        log = prog.log_lines()
        replies = [l for l in log[log.index("[script] BackGr"):] if l.startswith("  ")]
        # Each failed load says why in one more line.
        reasons = [replies[i + 1] for i, l in enumerate(replies) if l == "  background not loaded"]
        self.assertEqual(reasons, [
            '  "%s": no such file' % picture("missing.bmp"),
            '  "%s": not a JPEG file, or a damaged one (libjpeg: Not a JPEG file: starts with 0x42 0x4d)'
            % picture("red.bmp"),
            '  "%s": damaged BMP file (it ends inside its pixels)' % picture("damaged.bmp"),
            "  no file name given"])
        replies = [l for l in replies if l not in reasons]
        self.assertEqual(replies, [
            "  background is now turned on", "  background is now turned off", "  background is now turned on",
            "  background is now turned off", "  background not loaded", "  background loaded",
            "  background not loaded", "  background loaded", "  background not loaded",
            "  background not loaded", "  background is now turned on", "  antialiasing is now turned on",
            "  antialiasing is now turned off", "  antialiasing is now turned on"])
        # A loaded background lies behind the room: with antialiasing off no
        # red shows through the black lamps.
        shot = self.command(prog, "AntiAlias off", "  antialiasing is now turned off")
        lit = [(x, y) for y in range(0, 480, 2) for x in range(0, 640, 2) if shot.pixel(x, y) != (0, 0, 0)]
        self.assertEqual(lit[:10], [])
        self.command(prog, "BackUnload", "  background unloaded")


if __name__ == "__main__":
    unittest.main()
