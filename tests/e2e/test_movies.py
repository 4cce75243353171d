"""Movies on the running program under Xvfb: movie files in the four formats
loaded with MovieFile, placed with MoviePos and played with MovieStat, checked
in screenshots at known clock times against an independent model of the
conversion, the frame timing and the walk over the room (frames, looping, a
run folding onto W2, slot 5 over slot 3); disabling removes the picture while
Pixel still reads the content; files that cannot be loaded give their message
and the program runs on."""

import os
import unittest

import drawing_support as ds
import effects_support as fx
import harness
import movies_support as ms
from movies_support import mf

XSERVER = None
START_EYE = (7.28, 5.6, 2.24)
START_FRONT = (0.0, 1.0, 0.0)
BACKGROUND = 60


def setUpModule():
    global XSERVER
    XSERVER = harness.XServer().start()


def tearDownModule():
    XSERVER.stop()


class Clip:
    """One movie: its file, its slot and place, and the greys of every frame."""

    def __init__(self, slot, name, data, durations, greys, where, direction="right"):
        self.slot, self.name, self.data = slot, name, data
        self.durations, self.greys = durations, greys
        s, c, r = where
        self.start = (s, c, r)
        self.place = "%s/%d/%d %s" % (fx.NAMES[s], c, r, direction)
        self.direction = fx.DIRS[direction]

    def load_lines(self):
        return ["MovieFile %d %s" % (self.slot, self.name), "MoviePos %d %s" % (self.slot, self.place)]

    def lamps_at(self, ms_since_start):
        frame = self.greys[ms.frame_due(self.durations, ms_since_start)]
        return ms.walk(frame, self.start, self.direction)


def frames(width, height, count, value):
    return [[[value(k, x, y) for x in range(width)] for y in range(height)] for k in range(count)]


def mini_clip(slot, where):
    """.fmm, 20 x 8, frames of 10, 20 and 10 seconds."""
    durations = [10000, 20000, 10000]
    values = frames(20, 8, 3, lambda k, x, y: (x * 37 + y * 71 + k * 97) % 180 + 40)
    data = mf.mini(20, 8, list(zip(durations, values)), info=[("title", "mini")])
    return Clip(slot, "clip.fmm", data, durations, values, where)


def colour_clip(slot, where):
    """.fml with three channels of 8 bits, 16 x 10, two frames of 30 seconds."""
    durations = [30000, 30000]
    values = frames(16, 10, 2, lambda k, x, y: ((x * 50 + k * 60) % 256, (y * 40) % 256, 200))
    data = mf.xml(16, 10, list(zip(durations, values)), channels=3, bits=8, info=[("title", "colour")])
    greys = [[[ms.grey(p, 255) for p in row] for row in f] for f in values]
    return Clip(slot, "colour.fml", data, durations, greys, where)


def bits_clip(slot, where):
    """.flm, 12 x 6, two frames of 30 seconds of a checker that moves on."""
    durations = [30000, 30000]
    values = frames(12, 6, 2, lambda k, x, y: (x + y + k) % 2)
    data = mf.lights(12, 6, list(zip(durations, values)))
    return Clip(slot, "bits.flm", data, durations, [[[255 * v for v in row] for row in f] for f in values], where)


def nibble_clip(slot, where):
    """.bfm and 4-bit values: 12 x 6, maximum 15, one frame."""
    values = frames(12, 6, 1, lambda k, x, y: (x + 3 * y) % 16)
    data = mf.binary(12, 6, [(500, values[0])], max_value=15)
    return Clip(slot, "nibble.bfm", data, [500], [[[ms.grey(v, 15) for v in row] for row in values[0]]], where)


class MovieCase(unittest.TestCase):
    def start(self, clips, extra_files=None):
        """The program idling in a dark-grey room with the console hidden; the
        movie files are written into its folder, then loaded and placed."""
        lines = ["Console off", "ColorSet %d" % BACKGROUND] + ms.Stepper.START
        prog = harness.Program(XSERVER, args=["window=640x480"], script="\n".join(lines) + "\n",
                               files=ms.Stepper.files())
        self.addCleanup(prog.close)
        files = dict((c.name, c.data) for c in clips)
        files.update(extra_files or {})
        for name, data in files.items():
            with open(os.path.join(prog.dir, name), "wb") as f:
                f.write(data if isinstance(data, bytes) else data.encode("latin-1"))
        prog.wait_window()
        stepper = ms.Stepper(prog)
        stepper.run([line for c in clips for line in c.load_lines()])
        for c in clips:
            prog.wait_log("  movie %d loaded successfully" % c.slot)
        return prog, stepper

    def assert_view(self, shot, front, lamps, min_seen=300):
        seen, bad = ds.check_view(shot, START_EYE, front, lambda s, c, r: lamps.get((s, c, r), BACKGROUND))
        self.assertGreater(len(seen), min_seen)
        self.assertEqual(bad[:8], [], "%d pixels differ" % len(bad))
        return seen

    def finish(self, prog):
        prog.keys("F4")
        self.assertEqual(prog.wait_exit(), 0, prog.stderr())


class PlaybackTest(MovieCase):
    def restart_at(self, stepper, clips, seconds):
        """Every clip restarted at clock 0, then the clock moved to `seconds`:
        the next idle pass shows the frames due that long after the start."""
        lines = ["Time 0"] + ["MovieStat %d on" % c.slot for c in clips] + ["Time %s" % seconds]
        stepper.run(lines)

    def test_frames_loop_at_known_times_and_slot_5_lies_over_slot_3(self):
        clips = [mini_clip(0, (1, 30, 8)), colour_clip(3, (1, 56, 6)), bits_clip(5, (1, 64, 10))]
        prog, stepper = self.start(clips)
        for seconds in (5, 15, 25, 35, 45, 1005):
            with self.subTest(seconds=seconds):
                self.restart_at(stepper, clips, seconds)
                lamps = {}
                for c in clips:
                    lamps.update(c.lamps_at(seconds * 1000))
                seen = self.assert_view(prog.settled_screenshot(), START_FRONT, lamps)
                # Where slots 3 and 5 overlap, slot 5's pixel shows.
                overlap = {(1, c, r) for c in range(64, 72) for r in range(10, 16)}
                self.assertTrue(overlap & seen)
                five = clips[2].lamps_at(seconds * 1000)
                self.assertTrue(all(lamps[l] == five[l] for l in overlap))

        # Pixel reads the content under a playing movie; disabling removes the picture.
        under = [(1, 30, 8), (1, 40, 12), (1, 66, 12)]
        stepper.run(fx.pixel_reads(under))
        self.assertEqual(set(fx.read_back(prog.log_lines(), "[script] Pixel W1/30/8").values()), {BACKGROUND})
        stepper.run(["MovieStat %d off" % c.slot for c in clips])
        for c in clips:
            prog.wait_log("  movie %d is now disabled" % c.slot)
        self.assert_view(prog.settled_screenshot(), START_FRONT, {})
        self.finish(prog)

    def test_columns_fold_onto_w2_and_four_bits_scale_to_255(self):
        clip = nibble_clip(7, (1, 98, 12))
        prog, stepper = self.start([clip])
        stepper.run(["Front x=1 y=1 z=0", "MovieStat 7 on"])
        lamps = clip.lamps_at(0)
        self.assertEqual(sorted({l[0] for l in lamps}), [1, 2])
        self.assertIn((2, 5, 17), lamps)
        seen = self.assert_view(prog.settled_screenshot(), (1.0, 1.0, 0.0), lamps)
        self.assertTrue({l for l in lamps if l[0] == 2} & seen)
        self.assertIn(255, [lamps[l] for l in seen if l in lamps])
        self.finish(prog)


class FailureTest(MovieCase):
    def test_files_that_cannot_be_loaded_report_and_the_program_goes_on(self):
        clip = mini_clip(1, (1, 30, 8))
        broken = {
            "noheader.fmm": "# FlarionLights Movie 3x2\n@ 100\n1 2 3\n",
            "badmagic.bfm": b"\x23\x54\x26\x67" + bytes(40),
            "noroot.fml": '<film width="2" height="1"><frame duration="5"><row>FF</row></frame></film>\n',
            "upper.FLM": "# FlarionLights Movie 3x2\n@ 100\n010\n",
        }
        prog, stepper = self.start([clip], extra_files=broken)
        os.mkfifo(os.path.join(prog.dir, "pipe.flm"))
        os.mkdir(os.path.join(prog.dir, "folder.fml"))
        os.symlink("/dev/zero", os.path.join(prog.dir, "zero.bfm"))
        stepper.run(["MovieStat 1 on"])
        self.assert_view(prog.settled_screenshot(), START_FRONT, clip.lamps_at(0))
        bad = sorted(broken) + ["missing.flm", "pipe.flm", "folder.fml", "zero.bfm"]
        stepper.run(["MovieFile 1 " + name for name in bad] + ["Pixel W1/3/3 77"])
        self.assertEqual(prog.count_log("  movie 1 could not be loaded"), len(bad))
        prog.wait_log("  pixel W1/3/3 has now got color 77")
        # Slot 1 is empty now, though still enabled: nothing of the old movie shows.
        self.assert_view(prog.settled_screenshot(), START_FRONT, {(1, 3, 3): 77})
        # The sample movies of the demo all load.
        samples = sorted(os.listdir(os.path.join(harness.ROOT, "data", "movies")))
        self.assertEqual(len(samples), 5)
        stepper.run(["MovieFile 2 " + os.path.join(harness.ROOT, "data", "movies", n) for n in samples])
        self.assertEqual(prog.count_log("  movie 2 loaded successfully"), len(samples))
        self.finish(prog)


if __name__ == "__main__":
    unittest.main()
