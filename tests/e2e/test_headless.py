"""Headless rendering ("render="): the real program with no X server in reach
renders scripts on a fixed time step to numbered PNG files or a video.
Frames are compared with a window screenshot of the same scene and with the
models of the ticker and the camera flight at the exact time of each frame;
repeat runs must give the same bytes; bad targets must fail cleanly."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

import drawing_support as ds
import effects_support as fx
import flight_support
import harness
import headless_support as hs

START_EYE = (7.28, 5.6, 2.24)
START_FRONT = (0.0, 1.0, 0.0)
FONT = None


def setUpModule():
    global FONT
    FONT = ds.read_font()


class HeadlessCase(unittest.TestCase):
    def render(self, args, script=None, **kw):
        r = hs.Render(args, script, **kw)
        self.addCleanup(r.close)
        return r

    def rendered(self, args, script=None, **kw):
        r = self.render(args, script, **kw)
        self.assertEqual(r.rc, 0, r.stderr)
        return r

    def assert_view(self, image, eye, front, shade_of, what=""):
        checked, bad = harness.check_view(image, eye, front, shade_of)
        self.assertGreater(checked, 1000, what)
        self.assertEqual(bad[:5], [], "%s: %d of %d pixels differ" % (what, len(bad), checked))

    def mismatches(self, image, eye, front, shade_of):
        return len(harness.check_view(image, eye, front, shade_of)[1])


class StillSceneTest(HeadlessCase):
    @classmethod
    def setUpClass(cls):
        cls.xserver = harness.XServer().start()

    @classmethod
    def tearDownClass(cls):
        cls.xserver.stop()

    def window_shot(self, args, script, ready):
        prog = harness.Program(self.xserver, args=["window=640x480"] + args, script=script)
        self.addCleanup(prog.close)
        prog.wait_window()
        prog.wait_log(ready)
        return prog.settled_screenshot()

    def test_frame_matches_the_window_screenshot(self):
        script = harness.room_pattern_script()
        shot = self.window_shot([], script, "[script] ; pattern ready")

        # The pattern takes the script about a second; Exit ends the render
        # 0.2 s after it is complete.
        r = self.rendered(["render=out/", "window=640x480", "log=session.log"],
                          script + "ScriptWaitRel 0.2\nExit\n")
        frames = r.frames()
        frame = hs.read_png(frames[-1])
        self.assertEqual((frame.width, frame.height), (shot.width, shot.height))
        self.assertLessEqual(hs.max_difference(frame, shot), 1)
        self.assert_view(frame, START_EYE, START_FRONT, harness.room_shade, "headless frame")
        # The same console, log and commands as the window.
        with open(r.path("session.log"), errors="replace") as f:
            log = f.read()
        self.assertIn("[script] ; pattern ready", log)
        self.assertIn("GL_RENDERER: ", log)

    def test_seed_gives_the_same_random_room_in_both_modes(self):
        script = "Console off\n; hidden\n"
        shot = self.window_shot(["seed=5"], script, "[script] ; hidden")
        r = self.rendered(["render=out/", "window=640x480", "fps=25", "seconds=0.12", "seed=5"], script)
        self.assertLessEqual(hs.max_difference(hs.read_png(r.frame(3)), shot), 1)
        other = self.rendered(["render=out/", "window=640x480", "fps=25", "seconds=0.12", "seed=6"], script)
        self.assertGreater(hs.max_difference(hs.read_png(other.frame(3)), shot), 100)

    def test_window_size_and_summary(self):
        # "out" is an existing folder: no trailing slash needed.
        r = self.rendered(["render=out", "window=800x600", "fps=10", "seconds=0.35"], "Console off\n",
                          folders=["out"])
        self.assertEqual(r.frames(), [r.frame(n) for n in range(1, 5)])  # 0, 0.1, 0.2, 0.3 s
        image = hs.read_png(r.frame(4))
        self.assertEqual((image.width, image.height), (800, 600))
        summary = r.stderr.strip().splitlines()[-1]
        self.assertRegex(summary, r"^VeloraPreview: rendered 4 frames \(0\.40 s of program time at 10 fps, "
                                  r"800 x 600\) to out/ in [0-9.]+ s, [0-9.]+ frames/s$")


class ProgressTest(HeadlessCase):
    PROGRESS = re.compile(r"^VeloraPreview: (\d+) of (\d+) frames, program time ([0-9.]+) s, ([0-9.]+) frames/s$")
    SUMMARY = re.compile(r"^VeloraPreview: rendered (\d+) frames .* in ([0-9.]+) s, [0-9.]+ frames/s$")

    def test_progress_at_most_once_a_second(self):
        r = self.rendered(["render=out/", "window=1920x1080", "fps=25", "seconds=5"], "ColorRandom 0 255\n")
        lines = r.stderr.strip().splitlines()
        summary = self.SUMMARY.match(lines[-1])
        self.assertIsNotNone(summary, lines[-1])
        self.assertEqual(int(summary.group(1)), 125)
        done = []
        for line in lines[:-1]:
            m = self.PROGRESS.match(line)
            self.assertIsNotNone(m, line)
            self.assertEqual(int(m.group(2)), 125)
            self.assertAlmostEqual(float(m.group(3)), int(m.group(1)) / 25, places=2)
            done.append(int(m.group(1)))
        self.assertEqual(done, sorted(set(done)))
        self.assertLessEqual(len(done), float(summary.group(2)))

    def test_interrupt_ends_the_video_properly(self):
        folder = tempfile.mkdtemp(prefix="velora-render-")
        self.addCleanup(shutil.rmtree, folder, True)
        proc = subprocess.Popen([harness.BIN, "render=show.webm", "window=640x480", "seconds=3600"],
                                cwd=folder, env=hs.headless_env(), stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True)
        first = proc.stderr.readline()
        self.assertRegex(first, self.PROGRESS)
        proc.send_signal(signal.SIGINT)
        rest = proc.communicate(timeout=60 * harness.SLOW)[1]
        self.assertEqual(proc.returncode, 0, rest)
        summary = self.SUMMARY.match(rest.strip().splitlines()[-1])
        self.assertIsNotNone(summary, rest)
        self.assertEqual(hs.video_info(os.path.join(folder, "show.webm"))[0], int(summary.group(1)))
        self.assertEqual(os.listdir(folder), ["show.webm"])


class TimingTest(HeadlessCase):
    """Moving content lands on the frames the fixed step predicts: frame n
    shows program time (n - 1) / fps, and not the time of its neighbours."""
    FPS = 25

    def check_frames(self, r, frames, eye_front_shade):
        for n in frames:
            image = hs.read_png(r.frame(n))
            t = hs.frame_time(n, self.FPS)
            with self.subTest(frame=n, time=t):
                eye, front, shade = eye_front_shade(t)
                self.assert_view(image, eye, front, shade, "frame %d at %.2f s" % (n, t))
                for other in (t - 1.0 / self.FPS, t + 1.0 / self.FPS):
                    eye, front, shade = eye_front_shade(other)
                    self.assertGreater(self.mismatches(image, eye, front, shade), 20,
                                       "frame %d also fits %.2f s" % (n, other))

    def test_ticker(self):
        text, (c0, r0), width, speed = "Velora", (14, 8), 76, 50

        def at(t):
            window = fx.ticker_window(FONT, text, width, t, 0.0, speed)

            def shade(s, c, r):
                if s == 1 and c0 <= c < c0 + width and r0 <= r < r0 + 15:
                    col = window[c - c0]
                    return 0 if col is None else (255 if col[r - r0] else 0)
                return 60
            return START_EYE, START_FRONT, shade

        script = "\n".join(["Console off", "ColorSet 60", "TickerText 0 " + text,
                            "TickerPos 0 W1/%d/%d right %d" % (c0, r0, width), "TickerColor 0 255 0",
                            "TickerSpeed 0 %d" % speed, "TickerRefTime 0 0", "TickerStat 0 on"]) + "\n"
        r = self.rendered(["render=out/", "window=640x480", "fps=%d" % self.FPS, "seconds=2"], script)
        self.assertEqual(len(r.frames()), 50)
        self.check_frames(r, (5, 6, 17, 30, 50), at)

    def test_camera_flight(self):
        loop = [((2.0, 2.0, 1.0), (1.0, 0.2, 0.0)), ((12.0, 2.5, 2.0), (0.1, 1.0, 0.3)),
                ((12.5, 9.0, 3.0), (-1.0, 0.0, 0.9)), ((3.0, 8.5, 1.5), (0.0, -0.5, -0.2))]
        lines = ["CamptIns %d px=%r py=%r pz=%r fx=%r fy=%r fz=%r" % ((i,) + p + f) for i, (p, f) in enumerate(loop)]
        lines += ["CamptSpeed 0.7", "CamptRefTime 0", "CamMove on"]
        script = harness.room_pattern_script(extra=lines)

        def at(t):
            eye, front = flight_support.flight_pose(loop, t, 0.0, 0.7)
            return eye, front, harness.room_shade

        # The pattern and the flight are ready after about 1.1 s.
        r = self.rendered(["render=out/", "window=640x480", "fps=%d" % self.FPS, "seconds=4"], script)
        self.assertEqual(len(r.frames()), 100)
        self.check_frames(r, (40, 41, 58, 77, 100), at)

    def test_movie(self):
        # Three frames of uniform shades at 30 frames a second, whose step of
        # 33 1/3 ms is no whole number of milliseconds: the slot carries what
        # truncation leaves, so it keeps the clock's time exactly.
        fps = 30
        shades, durations = (50, 150, 250), (100, 60, 140)
        width, height, (c0, r0) = 20, 10, (40, 10)
        rows = "\n".join(" ".join(["%d"] * width) for _ in range(height))
        movie = "# FlarionMini Movie %dx%d\n" % (width, height)
        for shade, ms in zip(shades, durations):
            movie += "@ %d\n" % ms + (rows % ((shade,) * width * height)) + "\n"
        script = "\n".join(["Console off", "ColorSet 0", "MovieFile 0 clip.fmm",
                             "MoviePos 0 W1/%d/%d right" % (c0, r0), "MovieStat 0 on"]) + "\n"
        r = self.rendered(["render=out/", "window=640x480", "fps=%d" % fps, "seconds=2", "log=session.log"],
                          script, files={"clip.fmm": movie})
        with open(r.path("session.log"), errors="replace") as f:
            log = f.read()
        self.assertIn("  movie 0 loaded successfully", log)

        # The slot starts on the pass that runs the script's lines (frame 2);
        # frame n shows the movie (n - 2) / fps seconds in, in whole milliseconds.
        shown = {}
        for n in range(2, 2 * fps + 1):
            t = (n - 2) * 1000 // fps % sum(durations)
            index = 0
            while t >= durations[index]:
                t -= durations[index]
                index += 1
            shown[n] = shades[index]

        def at_frame(n):
            def shade(s, c, rr):
                return shown[n] if s == 1 and c0 <= c < c0 + width and r0 <= rr < r0 + height else 0
            return shade

        changes = [n for n in range(3, 2 * fps + 1) if shown[n] != shown[n - 1]]
        self.assertGreater(len(changes), 8)
        for n in [2] + changes[:6] + [n - 1 for n in changes[:6]] + [2 * fps]:
            with self.subTest(frame=n):
                self.assert_view(hs.read_png(r.frame(n)), START_EYE, START_FRONT, at_frame(n), "frame %d" % n)

    def test_exit_ends_the_render_at_its_time(self):
        # Exit runs on the pass at 1.2 s, which is not drawn: frames 0 to 1.1 s.
        r = self.rendered(["render=out/", "fps=10"], "ScriptWaitAbs 1.2\nExit\n")
        self.assertEqual(len(r.frames()), 12)


class RepeatTest(HeadlessCase):
    SCRIPT = "\n".join(["ColorRandom 0 255", "WormStart 40 0.04", "ScriptWaitAbs 0.5", "LifeStart 0.1",
                        "ScriptWaitAbs 1", "Exit"]) + "\n"

    def frames_of(self, seed):
        r = self.rendered(["render=out/", "window=640x480", "fps=20", "seed=%d" % seed], self.SCRIPT)
        names = [os.path.basename(f) for f in r.frames()]
        data = []
        for f in r.frames():
            with open(f, "rb") as fh:
                data.append(fh.read())
        return names, data

    def test_same_seed_gives_the_same_bytes(self):
        names, first = self.frames_of(7)
        self.assertEqual(len(names), 20)
        self.assertGreater(len(set(first)), 15, "the scene moves")
        again_names, again = self.frames_of(7)
        self.assertEqual(again_names, names)
        for n, (a, b) in enumerate(zip(first, again), 1):
            self.assertEqual(a, b, "frame %d differs between runs" % n)
        other = self.frames_of(8)[1]
        self.assertNotEqual(other[0], first[0], "seed=8 gives another random room")


class VideoTest(HeadlessCase):
    def test_videos_have_every_frame(self):
        for name, codec in (("show.mp4", "h264"), ("show.webm", "vp8")):
            with self.subTest(video=name):
                r = self.rendered(["render=" + name, "window=640x480", "fps=25", "seconds=1.2"],
                                  "ColorRandom 0 255\nWormStart 30 0.04\n")
                self.assertEqual(hs.video_info(r.path(name)), (30, 640, 480, codec))
                self.assertNotIn(".%s.part" % name, os.listdir(r.dir))

    def test_exit_ends_the_video_and_odd_sizes_are_padded(self):
        r = self.rendered(["render=clip.mp4", "window=641x401", "fps=20"], "ScriptWaitAbs 0.5\nExit\n")
        self.assertEqual(hs.video_info(r.path("clip.mp4")), (10, 642, 402, "h264"))

    def test_names_are_local_files(self):
        # Missing folders are made; names that look like an option or an
        # address to ffmpeg still name a file here.
        for target in ("new/deeper/clip.webm", "-y/clip.webm", "http://localhost/clip.webm"):
            with self.subTest(target=target):
                r = self.rendered(["render=" + target, "fps=10", "seconds=0.5"], "ColorSet 40\n")
                self.assertEqual(hs.video_info(r.path(target))[0], 5)


class ErrorTest(HeadlessCase):
    """One clear line, a non-zero status, and nothing under a final name."""

    def assert_failed(self, r, message):
        self.assertNotEqual(r.rc, 0)
        lines = r.stderr.strip().splitlines()
        self.assertEqual(len(lines), 1, r.stderr)
        self.assertTrue(lines[0].startswith("VeloraPreview: "), lines[0])
        self.assertIn(message, lines[0])

    def test_unusable_targets(self):
        cases = [
            ("blocker/out/", "cannot create folder blocker"),
            ("blocker/show.mp4", "cannot create folder blocker: Not a directory"),
            ("sub.mp4/x.webm", "cannot create folder sub.mp4"),
            ("notes.txt", "give a folder (ending in /) or a file name ending in .mp4, .webm or .bfm"),
            ("", "render= needs a folder"),
            ("sub.mp4/", "cannot create folder"),
        ]
        for target, message in cases:
            with self.subTest(target=target):
                r = self.render(["render=" + target, "seconds=1"], "ColorSet 9\n",
                                files={"blocker": "a file\n", "sub.mp4": "a file\n"})
                self.assert_failed(r, message)
                self.assertEqual(sorted(os.listdir(r.dir)), ["blocker", "show.ini", "sub.mp4"])

    def test_missing_ffmpeg(self):
        r = self.render(["render=show.webm", "seconds=1"], "ColorSet 9\n", env={"PATH": "/nonexistent"})
        self.assert_failed(r, "ffmpeg is not installed (Debian package ffmpeg)")
        self.assertEqual(os.listdir(r.dir), ["show.ini"])

    def test_read_only_disk(self):
        if not hs.can_mount_small_disk():
            self.skipTest("no mount namespace for a small disk here")
        cases = [("disk/", "cannot write disk/frame-000001.png: Read-only file system"),
                 ("disk/out/", "cannot create folder disk/out: Read-only file system"),
                 ("disk/show.webm", "ffmpeg failed writing disk/show.webm")]
        for target, message in cases:
            with self.subTest(target=target):
                r = self.render(["render=" + target, "seconds=1"], "ColorSet 9\n",
                                wrapper=hs.small_disk_wrapper("disk", "ro"))
                self.assert_failed(r, message)
                self.assertEqual(os.listdir(r.path("disk.seen")), [])

    def test_full_disk(self):
        # Grey frames of about 12 kB, random ones of 40 kB and more, on a disk
        # of 200 kB: it fills after some frames. Those stay complete; the
        # failing one leaves nothing, not even its temporary name.
        if not hs.can_mount_small_disk():
            self.skipTest("no mount namespace for a small disk here")
        script = "Console off\nColorSet 90\nScriptWaitAbs 0.5\nScriptLoad noise.ini\n"
        noise = "ColorRandom 0 255\nScriptWaitRel 0.1\nScriptLoad noise.ini\n"
        for target in ("disk/out/", "disk/show.mp4"):
            with self.subTest(target=target):
                r = self.render(["render=" + target, "window=640x480", "fps=10", "seconds=3"], script,
                                files={"noise.ini": noise}, wrapper=hs.small_disk_wrapper("disk", "size=200k"))
                self.assertNotEqual(r.rc, 0)
                lines = r.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, r.stderr)
                if target.endswith("/"):
                    self.assertRegex(lines[0], r"^VeloraPreview: cannot write disk/out/frame-0000\d\d\.png: "
                                               r"No space left on device$")
                    frames = r.frames("disk.seen/out")
                    self.assertGreater(len(frames), 5)
                    self.assertEqual(r.listing("disk.seen/out"), ["frame-%06d.png" % n for n in range(1, len(frames) + 1)])
                    for f in frames:
                        self.assertTrue(hs.png_is_complete(f), f)
                else:
                    self.assertIn("ffmpeg failed writing disk/show.mp4", lines[0])
                    self.assertEqual(os.listdir(r.path("disk.seen")), [])


if __name__ == "__main__":
    unittest.main()
