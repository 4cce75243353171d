"""The drawing commands in the running program: their console lines in the log,
what they put on the walls as seen in screenshots (lines folding over a corner,
text in the built-in font, pictures in grey, random fills), pictures that
cannot be read, and which drawing lines end a script's idle pass."""

import os
import shutil
import subprocess
import tempfile
import unittest

import drawing_support as ds
import harness

XSERVER = None
FIX = None  # pictures and scripts made once for the whole module

START_EYE = (7.28, 5.6, 2.24)
START_FRONT = (0.0, 1.0, 0.0)

# Picture for the BMP files: 32 x 16 pixels in blocks of 4 x 4, 32 colours (so
# ImageMagick writes the palette file with 8 bits per pixel). Several colours
# have a byte sum just below a multiple of 3, so rounding instead of integer
# division shows.
BMP_COLOURS = [
    (250, 10, 30), (0, 200, 101), (40, 40, 200), (255, 255, 255), (1, 0, 0), (120, 121, 122), (200, 150, 0),
    (17, 33, 5), (200, 255, 255), (0, 0, 2), (90, 250, 250), (128, 0, 0), (0, 128, 0), (0, 0, 128),
    (70, 70, 71), (33, 34, 34), (255, 0, 0), (0, 255, 0), (0, 0, 255), (1, 1, 0), (200, 200, 199),
    (10, 20, 31), (60, 120, 180), (180, 120, 60), (99, 100, 100), (250, 250, 250), (5, 5, 4), (222, 111, 0),
    (0, 111, 222), (111, 0, 222), (160, 161, 161), (44, 88, 131),
]
# Picture for the JPEG files: 32 x 16 in blocks of 8 x 8, one block per DCT
# block, so each block decodes flat.
JPEG_COLOURS = [(250, 10, 30), (0, 200, 101), (40, 40, 200), (255, 255, 255),
                (1, 0, 0), (120, 121, 122), (200, 150, 0), (17, 33, 5)]
PIC_W, PIC_H = 32, 16


def bmp_colour(x, y):
    return BMP_COLOURS[(y // 4) * 8 + x // 4]


def jpeg_colour(x, y):
    return JPEG_COLOURS[(y // 8) * 4 + x // 8]


def grey(rgb):
    return sum(rgb) // 3


def luma(rgb):
    return round(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2])


def fix(name):
    return os.path.join(FIX, name)


def make_fixtures():
    ds.write_ppm(fix("bmp_blocks.ppm"), PIC_W, PIC_H, bmp_colour)
    ds.write_ppm(fix("jpeg_blocks.ppm"), PIC_W, PIC_H, jpeg_colour)
    ds.run("convert", fix("bmp_blocks.ppm"), "-type", "TrueColor", "-compress", "none", "BMP3:" + fix("blocks24.bmp"))
    ds.run("convert", fix("bmp_blocks.ppm"), "+dither", "-type", "Palette", "-compress", "none", "BMP3:" + fix("blocks8.bmp"))
    ds.run("cjpeg", "-quality", "100", "-sample", "1x1", "-outfile", fix("blocks.jpg"), fix("jpeg_blocks.ppm"))
    ds.run("cjpeg", "-quality", "100", "-grayscale", "-outfile", fix("blocks_grey.jpg"), fix("jpeg_blocks.ppm"))
    shutil.copy(fix("blocks.jpg"), fix("two  words.jpg"))
    assert ds.bmp_header(fix("blocks24.bmp")) == (40, PIC_W, PIC_H, 24)
    assert ds.bmp_header(fix("blocks8.bmp")) == (40, PIC_W, PIC_H, 8)
    # ImageMagick may merge near colours when it builds a palette: make sure
    # both BMP files still hold the picture exactly.
    with open(fix("bmp_blocks.ppm"), "rb") as f:
        source = harness.parse_ppm(f.read()).data
    for name in ("blocks24.bmp", "blocks8.bmp"):
        back = subprocess.run(["convert", fix(name), "ppm:-"], check=True, stdout=subprocess.PIPE).stdout
        assert harness.parse_ppm(back).data == source, name

    # The reader tests' fixture set: damaged files, other BMP forms, CMYK.
    subprocess.run(["bash", os.path.join(harness.ROOT, "tools", "make_image_fixtures.sh"), FIX], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    assert ds.bmp_header(fix("v4.bmp"))[0] == 108 and ds.bmp_header(fix("v5.bmp"))[0] == 124
    ds.huge_bmp(fix("huge.bmp"), 100000, 100000)
    ds.huge_bmp(fix("limit.bmp"), 8192, 8192)          # exactly the largest size, but the file is short
    ds.huge_bmp(fix("negative_width.bmp"), -32, 16)
    ds.huge_bmp(fix("min_height.bmp"), 4, -2 ** 31)
    ds.jpeg_with_size(fix("baseline.jpg"), fix("huge.jpg"), 65000, 65000)
    os.mkdir(fix("a directory.jpg"))


def setUpModule():
    global XSERVER, FIX
    FIX = tempfile.mkdtemp(prefix="velora-draw-")
    make_fixtures()
    XSERVER = harness.XServer().start()


def tearDownModule():
    XSERVER.stop()
    shutil.rmtree(FIX, ignore_errors=True)


def w1_centre(c, r):
    """Window pixel at the centre of W1 lamp (c, r) from the start pose in a
    640 x 480 window: 8 x 8 pixels per lamp, column 12 at the left edge, row 0
    from y = 112."""
    return (c - 12) * 8 + 4, 112 + 8 * r + 4


class DrawingCase(unittest.TestCase):
    script_count = 0

    def start(self, lines, size=(640, 480), extra=()):
        """Runs the program on a script of the given lines (str or bytes)."""
        DrawingCase.script_count += 1
        path = fix("script%d.ini" % DrawingCase.script_count)
        text = b"".join((line if isinstance(line, bytes) else line.encode()) + b"\n" for line in lines)
        with open(path, "wb") as f:
            f.write(text)
        prog = harness.Program(XSERVER, args=["window=%dx%d" % size, "script=" + path] + list(extra))
        self.addCleanup(prog.close)
        return prog

    def script_output(self, prog):
        """The log lines after the script's "script loaded" report."""
        lines = prog.log_lines()
        for i, line in enumerate(lines):
            if line.startswith("  script loaded ("):
                return lines[i + 1:]
        self.fail("script never loaded:\n" + "\n".join(lines))

    def run_to_exit(self, lines, extra=()):
        prog = self.start(list(lines) + ["Exit"], extra=extra)
        self.assertEqual(prog.wait_exit(), 0, prog.stderr())
        return prog

    def shot_when_ready(self, prog):
        prog.wait_window()
        try:
            prog.wait_log("[script] ; ready")
        except AssertionError as e:
            raise AssertionError("%s\nexit status %s, stderr:\n%s" % (e, prog.proc.poll(), prog.stderr())) from None
        return prog.settled_screenshot()

    def finish(self, prog):
        prog.keys("F4")
        self.assertEqual(prog.wait_exit(), 0, prog.stderr())

    def assert_view(self, shot, eye, front, shade_of, tolerance=1, min_seen=1000):
        seen, bad = ds.check_view(shot, eye, front, shade_of, tolerance=tolerance)
        self.assertGreater(len(seen), min_seen)
        self.assertEqual(bad[:8], [], "%d pixels differ" % len(bad))
        return seen


class MessagesTest(DrawingCase):
    def test_every_drawing_command_reports_its_line(self):
        pic = fix("blocks24.bmp")
        jpg = fix("blocks.jpg")
        spaced = fix("two  words.jpg")
        missing_bmp = fix("no such picture.bmp")
        missing_jpg = fix("missing.jpg")
        cases = [
            ("Pixel W1/0/0 300", "  pixel W1/0/0 has now got color 255"),
            ("Pixel W1/0/0", "  pixel W1/0/0 has now got color 255"),
            ("Pixel W1/3/4 -5", "  pixel W1/3/4 has now got color 0"),
            ("Pixel W2/90/3 17", "  pixel W2/79/3 has now got color 17"),
            ("Pixel B/103/79 4x", "  pixel B/103/79 has now got color 4"),
            ("Pixel nowhere 5", "  pixel ?/?/? has now got color 0"),
            ("Pixel W7/1/1 5", "  pixel ?/?/? has now got color 0"),
            ("Line W1/100/5 right 8 50",
             "  line drawn from pixel W1/100/5 into direction right (8 pixels) in color 50"),
            ("Line W1/0/0 right 20000 7",
             "  line drawn from pixel W1/0/0 into direction right (10000 pixels) in color 7"),
            ("Line D/3/4 upleft -3 999",
             "  line drawn from pixel D/3/4 into direction upleft (0 pixels) in color 255"),
            ("Line W1/0/0 sideways 5 9",
             "  line drawn from pixel W1/0/0 into direction ??? (5 pixels) in color 9"),
            ("Line none right 5 9",
             "  line drawn from pixel ?/?/? into direction right (5 pixels) in color 9"),
            ("Rect W1/0/0 right 600 2 9",
             "  filled rectangle drawn from pixel W1/0/0 into direction right (500x2 pixels) in color 9"),
            ("Rect W3/1/2 downright 3 900 -1",
             "  filled rectangle drawn from pixel W3/1/2 into direction downright (3x500 pixels) in color 0"),
            ("Rect W4/9/9 up",
             "  filled rectangle drawn from pixel W4/9/9 into direction up (0x0 pixels) in color 0"),
            ("ColorSet", "  walls painted in color 0"),
            ("ColorSet 256", "  walls painted in color 255"),
            ("ColorRandom", "  walls painted in random colors from 0 to 255"),
            ("ColorRandom 200 100", "  walls painted in random colors from 200 to 100"),
            ("ColorRandom 300", "  walls painted in random colors from 255 to 255"),
            ("ColorRandom -4 12", "  walls painted in random colors from 0 to 12"),
            ("TextWrite W1/0/0 right 255 256 Hi",
             "  wrote 2 characters to W1/0/0 in direction right in color 255 on color 256"),
            ("TextWrite W1/0/0 right 255 300",
             "  wrote 0 characters to W1/0/0 in direction right in color 255 on color 256"),
            ("TextWrite W2/5/6 downleft 999 -7 two  words",
             "  wrote 10 characters to W2/5/6 in direction downleft in color 256 on color 0"),
            ("TextWrite W1/0/0 north 1 2 x",
             "  wrote 1 characters to W1/0/0 in direction ??? in color 1 on color 2"),
            ("ImageBmp W1/0/0 right " + pic,
             "  image \"%s\" drawn from pixel W1/0/0 into direction right (32x16 pixels)" % pic),
            # The pixel parser reads up to the file name's first slash; no
            # character before it names a surface.
            ("ImageBmp xx upright " + pic,
             "  image \"%s\" drawn from pixel ?/?/? into direction upright (32x16 pixels)" % pic),
            ("ImageJpg W3/5/6 down " + jpg,
             "  image \"%s\" drawn from pixel W3/5/6 into direction down (32x16 pixels)" % jpg),
            ("ImageJpg D/1/2 sideways " + spaced,
             "  image \"%s\" drawn from pixel D/1/2 into direction ??? (32x16 pixels)" % spaced),
            # A failed load says why in a second line.
            ("ImageBmp W1/0/0 right " + missing_bmp, ("  image \"%s\" could not be loaded" % missing_bmp,
                                                      "  \"%s\": no such file" % missing_bmp)),
            ("ImageJpg W1/0/0 right " + missing_jpg, ("  image \"%s\" could not be loaded" % missing_jpg,
                                                      "  \"%s\": no such file" % missing_jpg)),
            ("ImageBmp W1/0/0 right " + jpg, ("  image \"%s\" could not be loaded" % jpg,
                                              "  \"%s\": not a BMP file (it is a JPEG file: use ImageJpg, "
                                              "BackLoadJpg or PixTexLoadJpg)" % jpg)),
            ("ImageJpg W1/0/0 right " + pic, ("  image \"%s\" could not be loaded" % pic,
                                              "  \"%s\": not a JPEG file, or a damaged one (libjpeg: Not a JPEG "
                                              "file: starts with 0x42 0x4d)" % pic)),
        ]
        prog = self.run_to_exit(line for line, _ in cases)
        want = []
        for line, message in cases:
            want += ["[script] " + line] + (list(message) if isinstance(message, tuple) else [message])
        self.assertEqual(self.script_output(prog), want + ["[script] Exit"])


class FoldedLineTest(DrawingCase):
    # From inside the room, looking straight at the W1/W2 corner.
    EYE = (12.0, 9.0, 2.24)
    FRONT = (0.758626, 0.651656, 0.0)  # (2.56, 2.2, 0) normalised

    def test_lines_and_a_rectangle_fold_over_the_w1_w2_corner(self):
        lit = {}
        for c in range(92, 104):          # Line W1/92/10 right 24: W1/92..103, then W2/0..11
            lit[(1, c, 10)] = 255
        for c in range(12):
            lit[(2, c, 10)] = 255
        for c in range(6):                # Line W2/5/20 left 15: W2/5..0, then W1/103..95
            lit[(2, c, 20)] = 128
        for c in range(95, 104):
            lit[(1, c, 20)] = 128
        for r in range(25, 28):           # Rect W1/100/25 right 8 3: 4 columns on each wall
            for c in range(100, 104):
                lit[(1, c, r)] = 60
            for c in range(4):
                lit[(2, c, r)] = 60
        prog = self.start([
            "Console off", "ColorSet 0",
            "Line W1/92/10 right 24 255",
            "Line W2/5/20 left 15 128",
            "Rect W1/100/25 right 8 3 60",
            "Pos x=%f y=%f z=%f" % self.EYE, "Front x=%f y=%f z=%f" % self.FRONT,
            "; ready",
        ])
        shot = self.shot_when_ready(prog)
        seen = self.assert_view(shot, self.EYE, self.FRONT, lambda s, c, r: lit.get((s, c, r), 0), min_seen=500)
        self.assertEqual(sorted(set(lit) - seen), [], "lit lamps out of view")
        self.finish(prog)


class TextTest(DrawingCase):
    def glyph_on_screen(self, shot, column, row):
        """The 15 row bytes of the glyph whose top-left dot is W1 lamp
        (column, row), read as lit (> 128) or dark lamp centres."""
        rows = []
        for r in range(15):
            byte = 0
            for bit in range(8):
                if shot.pixel(*w1_centre(column + bit, row + r))[0] > 128:
                    byte |= 0x80 >> bit
            rows.append(byte)
        return rows

    def test_text_in_the_font_on_an_opaque_and_a_transparent_background(self):
        font = ds.read_font()
        # "Agé%": é is byte 233 in the script file (Windows-1252), one glyph.
        prog = self.start([
            "Console off", "ColorSet 0",
            "TextWrite W1/14/2 right 255 0 Ag",
            "Rect W1/40/14 right 40 17 60",
            b"TextWrite W1/44/15 right 200 256 \xe9%&M",
            "; ready",
        ])
        shot = self.shot_when_ready(prog)
        self.assertEqual(self.glyph_on_screen(shot, 14, 2), font[ord("A")])
        self.assertEqual(self.glyph_on_screen(shot, 22, 2), font[ord("g")])
        self.assertEqual(self.glyph_on_screen(shot, 44, 15), font[233])
        self.assertEqual(self.glyph_on_screen(shot, 68, 15), font[ord("M")])

        opaque = ds.text_dots(font, "Ag", 14, 2)
        transparent = ds.text_dots(font, "\xe9%&M", 44, 15)

        def shade(s, c, r):
            if s == 1 and (c, r) in opaque:
                return 255 if opaque[(c, r)] else 0
            if s == 1 and transparent.get((c, r)):
                return 200
            if s == 1 and 40 <= c < 80 and 14 <= r < 31:
                return 60
            return 0

        self.assert_view(shot, START_EYE, START_FRONT, shade, min_seen=2500)
        self.finish(prog)


class PictureTest(DrawingCase):
    def test_bmp_and_jpeg_pictures_drawn_in_grey(self):
        # Four pictures of 32 x 16 on the visible part of W1 (columns 12..91).
        places = [("ImageBmp", "blocks24.bmp", 14, 0), ("ImageBmp", "blocks8.bmp", 14, 16),
                  ("ImageJpg", "blocks.jpg", 54, 0), ("ImageJpg", "blocks_grey.jpg", 54, 16)]
        prog = self.start(["Console off", "ColorSet 0"] +
                          ["%s W1/%d/%d right %s" % (cmd, c, r, fix(name)) for cmd, name, c, r in places] +
                          ["; ready"])
        shot = self.shot_when_ready(prog)
        out = self.script_output(prog)
        for cmd, name, c, r in places:
            self.assertIn("  image \"%s\" drawn from pixel W1/%d/%d into direction right (32x16 pixels)"
                          % (fix(name), c, r), out)

        expected = {
            "blocks24.bmp": lambda x, y: (grey(bmp_colour(x, y)), 0),
            "blocks8.bmp": lambda x, y: (grey(bmp_colour(x, y)), 0),
            "blocks.jpg": lambda x, y: (grey(jpeg_colour(x, y)), 3),
            "blocks_grey.jpg": lambda x, y: (luma(jpeg_colour(x, y)), 3),
        }
        for _, name, c0, r0 in places:
            with self.subTest(picture=name):
                bad = []
                for y in range(PIC_H):
                    for x in range(PIC_W):
                        want, tol = expected[name](x, y)
                        got = shot.pixel(*w1_centre(c0 + x, r0 + y))
                        if got[0] != got[1] or got[1] != got[2] or abs(got[0] - want) > tol:
                            bad.append(((x, y), want, got))
                self.assertEqual(bad[:8], [])

        # Everything else on W1 and around it stays dark.
        def shade(s, c, r):
            for _, name, c0, r0 in places:
                if s == 1 and c0 <= c < c0 + PIC_W and r0 <= r < r0 + PIC_H:
                    return expected[name](c - c0, r - r0)[0]
            return 0

        self.assert_view(shot, START_EYE, START_FRONT, shade, tolerance=3, min_seen=2500)
        self.finish(prog)


class RandomFillTest(DrawingCase):
    def test_random_fills_and_clamped_sizes_on_screen(self):
        walls = (1, 2, 3, 4)
        cases = [
            # ColorRandom 200 100 gives 100..199; then clamped line, rectangle
            # and pixel on top: Line of 10000 lamps circles the ring of the
            # walls (368 lamps) in row 0, Rect rows of 500 lamps fill rows 20
            # and 21 of every wall.
            (["ColorRandom 200 100", "Line W1/0/0 right 20000 7", "Rect W1/20/20 right 600 2 9",
              "Pixel W1/50/10 300"],
             lambda s, c, r: 7 if s in walls and r == 0 else 9 if s in walls and r in (20, 21)
             else 255 if (s, c, r) == (1, 50, 10) else (100, 199)),
            (["ColorRandom"], lambda s, c, r: (0, 254)),
            (["ColorRandom 7 7"], lambda s, c, r: (7, 7)),
        ]
        for lines, want in cases:
            with self.subTest(lines=lines):
                prog = self.start(["Console off"] + lines + ["; ready"])
                shot = self.shot_when_ready(prog)
                self.assert_view(shot, START_EYE, START_FRONT, want, tolerance=0, min_seen=3000)
                if lines == ["ColorRandom"]:
                    self.assertGreater(len(set(shot.data)), 200)  # really spread over the range
                self.finish(prog)


class HostilePictureTest(DrawingCase):
    def test_unreadable_pictures_fail_with_one_message_and_the_program_goes_on(self):
        bad = [
            ("ImageBmp", "truncated_pixels.bmp"), ("ImageBmp", "truncated_header.bmp"),
            ("ImageBmp", "garbage.bin"), ("ImageJpg", "garbage.bin"),
            ("ImageBmp", "empty.bin"), ("ImageJpg", "empty.bin"),
            ("ImageJpg", "cmyk.jpg"), ("ImageJpg", "truncated_header.jpg"),
            ("ImageBmp", "v4.bmp"), ("ImageBmp", "v5.bmp"),
            ("ImageBmp", "rgba32.bmp"), ("ImageBmp", "pal4.bmp"), ("ImageBmp", "rle8.bmp"),
            ("ImageBmp", "huge.bmp"), ("ImageBmp", "limit.bmp"),
            ("ImageBmp", "negative_width.bmp"), ("ImageBmp", "min_height.bmp"),
            ("ImageJpg", "huge.jpg"),
            ("ImageJpg", "a directory.jpg"), ("ImageBmp", "a directory.jpg"),
        ]
        lines, want = [], []
        for cmd, name in bad:
            line = "%s W1/0/0 right %s" % (cmd, fix(name))
            lines.append(line)
            want += ["[script] " + line, "  image \"%s\" could not be loaded" % fix(name)]
        # A JPEG cut inside its scan data is drawn: the library warns about the
        # early end and fills the missing rows.
        line = "ImageJpg W1/0/0 right " + fix("truncated_scan.jpg")
        lines.append(line)
        want += ["[script] " + line, "  image \"%s\" drawn from pixel W1/0/0 into direction right (70x46 pixels)"
                 % fix("truncated_scan.jpg")]
        lines.append("Pixel W1/5/5 77")
        want += ["[script] Pixel W1/5/5 77", "  pixel W1/5/5 has now got color 77"]
        prog = self.run_to_exit(lines)
        out = self.script_output(prog)
        # Each failure's message is followed by one line with the file's name
        # and the reader's reason.
        reasons = [(out[i - 1], line) for i, line in enumerate(out) if line.startswith('  "')]
        self.assertEqual([m for m, _ in reasons], [w for w in want if w.endswith("could not be loaded")])
        for message, reason in reasons:
            name = message[len('  image "'):-len('" could not be loaded')]
            self.assertTrue(reason.startswith('  "%s": ' % name), reason)
        self.assertEqual([l for l in out if not l.startswith('  "')], want + ["[script] Exit"])


class ScriptPassTest(DrawingCase):
    def test_image_lines_end_the_idle_pass_and_pixel_lines_do_not(self):
        # 20 script lines run per idle pass unless a line ends the pass, and
        # with maxfps=0 a pass draws a frame. 100 Pixel lines take 5 passes,
        # 100 ImageJpg lines 100 passes; the clock tells the two apart by far.
        # (Paced, passes without a frame are too quick to tell apart.)
        jpg = fix("blocks.jpg")
        n = 100
        lines = (["Console off", "Time 0"] + ["Pixel W1/%d/3 9" % (i % 104) for i in range(n)] + ["Time"] +
                 ["Time 0"] + ["ImageJpg W1/0/0 right %s" % (jpg if i % 2 else fix("missing.jpg"))
                               for i in range(n)] + ["Time"])
        prog = self.run_to_exit(lines, extra=["maxfps=0"])
        times = [float(line.split()[-1]) for line in self.script_output(prog)
                 if line.startswith("  current time is ")]
        self.assertEqual(len(times), 4)
        pixels, images = times[1] - times[0], times[3] - times[2]
        self.assertGreater(images, 0.0)
        self.assertGreater(images, 4 * pixels, (pixels, images))


if __name__ == "__main__":
    unittest.main()
