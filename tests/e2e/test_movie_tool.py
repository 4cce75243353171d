"""velora-movie with real inputs made by ffmpeg's own sources and ImageMagick:
imported frames value by value against ffmpeg's own grey decoding, the input's
timestamps kept (a variable frame rate too), --fps, --start, --duration, the
fits and levels, picture sequences, import -> export -> import, videos read
back with ffprobe, info and the templates; a show rendered to .bfm, sent with
velora-stream and read back lamp by lamp in a second preview; and every error
with its one line, status 1 and no file under the final name."""

import os
import shutil
import tempfile
import unittest

import harness
import headless_support as hs
import movie_tool_support as mt
import stream_support as ss

WORK = None
XSERVER = None


def setUpModule():
    global WORK
    WORK = tempfile.mkdtemp(prefix="velora-movie-")
    ff = lambda *a: mt.ffmpeg(*a, cwd=WORK)  # noqa: E731
    ff("-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10", "-t", "1", "-pix_fmt", "yuv420p", "clip.mp4")
    ff("-f", "lavfi", "-i", "gradients=size=96x64:rate=25:speed=0.05", "-t", "0.4", "-c:v", "ffv1", "grad.mkv")
    ff("-f", "lavfi", "-i", "color=c=white:size=200x100:rate=5", "-t", "0.2", "-c:v", "ffv1", "white.mkv")
    # Five frames at 0, 0.1, 0.25, 0.3 and 0.7 s (Matroska keeps milliseconds).
    ff("-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10", "-frames:v", "5", "-vf",
       "settb=1/1000,setpts='(0*eq(N,0)+0.1*eq(N,1)+0.25*eq(N,2)+0.3*eq(N,3)+0.7*eq(N,4))/TB'", "-fps_mode", "passthrough",
       "-enc_time_base", "1:1000", "-c:v", "ffv1", "vfr.mkv")
    for i in range(4):
        os.system("convert -size 40x20 gradient:gray%d-gray%d %s/pic%02d.png" % (5 + 10 * i, 60 + 10 * i, WORK, i))
    os.system("convert -size 50x30 plasma:fractal -seed 3 %s/photo.jpg" % WORK)
    with open(os.path.join(WORK, "notavideo.mp4"), "w") as f:
        f.write("this is text, not a video\n" * 100)
    with open(os.path.join(WORK, "clip.mp4"), "rb") as f:
        data = f.read()
    with open(os.path.join(WORK, "truncated.mp4"), "wb") as f:
        f.write(data[:len(data) // 3])
    ff("-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10", "-t", "2", "-c:v", "libx264", "-g", "5", "damaged.mkv")
    with open(os.path.join(WORK, "damaged.mkv"), "r+b") as f:
        f.seek(0, 2)
        size = f.tell()
        for at in range(size // 3, size * 2 // 3, 97):
            f.seek(at)
            f.write(b"\xff\x00\x13")


def tearDownModule():
    shutil.rmtree(WORK, ignore_errors=True)
    if XSERVER is not None:
        XSERVER.stop()


def path(name):
    return os.path.join(WORK, name)


class ToolCase(unittest.TestCase):
    def tool(self, *args, env=None):
        rc, out, err = mt.run(*args, cwd=WORK, env=env)
        self.assertEqual(rc, 0, err)
        return out

    made = 0

    def imported(self, *args):
        ToolCase.made += 1
        out = path("t%d.bfm" % ToolCase.made)
        self.tool("import", *(list(args[:1]) + [out] + list(args[1:])))
        self.addCleanup(os.unlink, out)
        return mt.read_bfm(out)

    def assert_frames_equal(self, got, want):
        self.assertEqual(len(got), len(want))
        for i, ((_, g), w) in enumerate(zip(got, want)):
            bad = sum(1 for a, b in zip(g, w) if a != b)
            self.assertEqual(bad, 0, "frame %d: %d values differ from ffmpeg's" % (i, bad))


class ImportTest(ToolCase):
    def test_frames_equal_ffmpegs_own_grey_decoding(self):
        for name, size in (("clip.mp4", (160, 120)), ("clip.mp4", (50, 37)), ("grad.mkv", (96, 64)),
                           ("grad.mkv", (300, 200)), ("pic%02d.png", (40, 20)), ("photo.jpg", (25, 15))):
            with self.subTest(name=name, size=size):
                w, h, maxval, frames = self.imported(name, "--size", "%dx%d" % size, "--fit", "stretch")
                self.assertEqual((w, h, maxval), size + (255,))
                self.assert_frames_equal(frames, mt.ffmpeg_grey(path(name), *size))

    def test_the_inputs_own_size_and_timestamps(self):
        w, h, _, frames = self.imported("clip.mp4")
        self.assertEqual((w, h, len(frames)), (160, 120, 10))
        self.assertEqual([d for d, _ in frames], [100] * 10)
        self.assert_frames_equal(frames, mt.ffmpeg_grey(path("clip.mp4"), 160, 120))
        _, _, _, frames = self.imported("vfr.mkv")
        self.assertEqual([d for d, _ in frames][:3], [100, 150, 50])
        self.assertIn(frames[3][0], (399, 400))  # Matroska stores 0.7 s as 0.699
        _, _, _, frames = self.imported("pic%02d.png")
        self.assertEqual([d for d, _ in frames], [40] * 4)  # a picture sequence runs at 25 frames/s

    def test_fps_start_and_duration(self):
        _, _, _, frames = self.imported("clip.mp4", "--fps", "4")
        self.assertEqual([d for d, _ in frames], [250] * 4)
        _, _, _, frames = self.imported("clip.mp4", "--start", "0.5", "--duration", "0.3")
        self.assertEqual([d for d, _ in frames], [100] * 3)
        whole = mt.ffmpeg_grey(path("clip.mp4"), 160, 120)
        self.assertEqual(frames[0][1], whole[5])
        _, _, _, frames = self.imported("clip.mp4", "--duration", "0.25")
        self.assertEqual([d for d, _ in frames], [100, 100, 50])

    def test_a_damaged_video_gives_the_frames_ffmpeg_decodes(self):
        rc, _, err = mt.run("import", "damaged.mkv", "damaged.bfm", "--size", "16x12", cwd=WORK)
        if rc == 0:
            self.addCleanup(os.unlink, path("damaged.bfm"))
            _, _, _, frames = mt.read_bfm(path("damaged.bfm"))
            self.assertGreater(len(frames), 0)
            self.assertIn("problem: none", self.tool("info", "damaged.bfm"))
        else:
            self.assertEqual((rc, len(err.splitlines())), (1, 1), err)
            self.assertFalse(os.path.exists(path("damaged.bfm")))

    def test_fits_and_layouts(self):
        # White 200 x 100 into 368 x 112: pad keeps 2:1 (224 x 112, 72 black
        # columns each side); crop and stretch fill the frame.
        _, _, _, frames = self.imported("white.mkv", "--layout", "stream")
        first = frames[0][1]
        row = first[50 * 368:51 * 368]
        self.assertEqual(set(row[:72]) | set(row[296:]), {0})
        self.assertEqual(set(row[72:296]), {255})
        for fit in ("crop", "stretch"):
            w, h, _, frames = self.imported("white.mkv", "--layout", "slot", "--fit", fit)
            self.assertEqual((w, h), (368, 72))
            self.assertEqual(set(frames[0][1]), {255}, fit)
        w, h, _, frames = self.imported("clip.mp4", "--size", "30x60", "--fit", "crop")
        self.assertEqual(len(frames[0][1]), 30 * 60)

    def test_levels_and_the_text_formats(self):
        _, _, maxval, frames = self.imported("grad.mkv", "--size", "96x64", "--levels", "7")
        want = mt.ffmpeg_grey(path("grad.mkv"), 96, 64)
        self.assertEqual(maxval, 7)
        self.assertEqual(list(frames[0][1]), [(v * 7 + 127) // 255 for v in want[0]])
        for ext, levels in ((".fml", "15"), (".fmm", "3"), (".flm", "1"), (".fmm", None)):
            out = path("levels" + ext)
            args = ["import", "grad.mkv", out, "--size", "96x64"] + (["--levels", levels] if levels else [])
            self.tool(*args)
            info = self.tool("info", out)
            self.assertIn("frames: 10", info)
            self.assertIn("size: 96 x 64", info)
            os.unlink(out)


class ExportTest(ToolCase):
    def test_import_export_import_within_one_grey_step(self):
        _, _, _, first = self.imported("grad.mkv", "--size", "96x64")
        movie = path("round.bfm")
        self.tool("import", "grad.mkv", movie, "--size", "96x64")
        self.addCleanup(os.unlink, movie)
        folder = path("pngs/")
        self.tool("export", movie, folder, "--scale", "1")
        self.addCleanup(shutil.rmtree, folder)
        self.assertEqual(sorted(os.listdir(folder)), ["frame-%06d.png" % i for i in range(1, 11)])
        _, _, _, again = self.imported(os.path.join(folder, "frame-%06d.png"))
        self.assertEqual(len(again), len(first))
        for (_, a), (_, b) in zip(first, again):
            self.assertLessEqual(max(abs(x - y) for x, y in zip(a, b)), 1)

    def test_videos_keep_size_and_frame_durations(self):
        movie = path("vfr.bfm")
        self.tool("import", "vfr.mkv", movie, "--size", "20x10")
        self.addCleanup(os.unlink, movie)
        for ext in (".mp4", ".webm", ".gif"):
            out = path("out" + ext)
            self.tool("export", movie, out)
            self.addCleanup(os.unlink, out)
            times = mt.pts_times(out)
            self.assertEqual(len(times), 5, ext)
            starts = [round(t - times[0], 2) for t in times]
            self.assertEqual(starts[:4], [0.0, 0.1, 0.25, 0.3], ext)
            w, h, _, _ = mt.read_bfm(self.imported_path(out))
            self.assertEqual((w, h), (80, 40), ext)  # --scale 4
        self.assertEqual([n for n in os.listdir(WORK) if n.startswith(".")], [])

    def imported_path(self, video):
        out = path("back.bfm")
        self.tool("import", video, out)
        self.addCleanup(lambda: os.path.exists(out) and os.unlink(out))
        return out

    def test_stream_layout_outlines_info_and_templates(self):
        movie = path("stream.bfm")
        self.tool("import", "clip.mp4", movie, "--layout", "stream", "--duration", "0.2")
        self.addCleanup(os.unlink, movie)
        folder = path("outlined/")
        self.tool("export", movie, folder, "--layout", "stream", "--scale", "2")
        self.addCleanup(shutil.rmtree, folder)
        frame = hs.read_png(os.path.join(folder, "frame-000001.png"))
        self.assertEqual((frame.width, frame.height), (736, 224))
        self.assertEqual(frame.pixel(0, 80), (255, 190, 0))  # W1's left edge outlined
        info = self.tool("info", movie)
        for line in ("format: .bfm (binary)", "size: 368 x 112", "channels: 1", "maximum value: 255",
                     "frames: 2", "duration: 200 ms", "memory: 82432 bytes", "problem: none"):
            self.assertIn(line, info)
        with open(movie, "ab") as f:
            f.write(b"\0" * 100)
        self.assertIn("problem: 100 bytes at offset 82491 are not a whole frame record", self.tool("info", movie))
        for name, text, problem in (
                ("wide.fmm", "# FlarionMini Movie 2x1\n@ 10\n1 2 3\n", "line 3: a row of 3 pixels in a movie 2 wide"),
                ("tall.flm", "# FlarionLights Movie 2x1\n@ 10\n01\n10\n", "line 4: frame 1 has more than 1 rows"),
                ("early.flm", "# FlarionLights Movie 2x1\n01\n@ 10\n", "line 2: a row before the first frame")):
            with open(path(name), "w") as f:
                f.write(text)
            self.addCleanup(os.unlink, path(name))
            self.assertIn("problem: " + problem, self.tool("info", name))
        for layout, size in (("stream", (368, 112)), ("slot", (368, 72))):
            out = path("template-%s.png" % layout)
            self.tool("template", "--layout", layout, out)
            self.addCleanup(os.unlink, out)
            pic = hs.read_png(out)
            self.assertEqual((pic.width, pic.height), size)
            top = 40 if layout == "stream" else 0  # where W1 starts
            self.assertEqual(pic.pixel(0, top), (255, 255, 255))  # W1/0/0
            self.assertEqual(pic.pixel(60, top), (220, 40, 40))  # row 0
            self.assertEqual(pic.pixel(0, top + 20), (40, 120, 255))  # column 0
            self.assertEqual(pic.pixel(60, top + 25), (96, 96, 96))  # inside W1
            if layout == "stream":
                self.assertEqual(pic.pixel(140, 20), (0, 0, 0))  # unused corner of the frame


class ErrorTest(ToolCase):
    def assert_error(self, args, text, out=None, env=None):
        rc, _, err = mt.run(*args, cwd=WORK, env=env)
        self.assertEqual(rc, 1, (args, err))
        lines = err.splitlines()
        self.assertEqual(len(lines), 1, (args, err))
        self.assertTrue(lines[0].startswith("velora-movie: "), lines)
        self.assertIn(text, lines[0], args)
        if out is not None:
            self.assertFalse(os.path.exists(path(out)), args)
        hidden = [n for n in os.listdir(WORK) if n.startswith(".")]
        self.assertEqual(hidden, [], args)

    def test_bad_inputs_and_targets(self):
        no_ffmpeg = tempfile.mkdtemp(prefix="velora-nopath-")
        self.addCleanup(os.rmdir, no_ffmpeg)
        cases = [
            (["import", "missing.mp4", "x.bfm"], "No such file or directory"),
            (["import", "notavideo.mp4", "x.bfm"], "ffmpeg could not decode it"),
            (["import", "truncated.mp4", "x.bfm"], "truncated.mp4"),
            (["import", "clip.mp4", "x.bfm", "--start", "5"], "no video frames"),
            (["import", "clip.mp4", "/nonexistent/x.bfm"], "No such file or directory"),
            (["import", "clip.mp4", "x.avi"], "must end in .bfm, .flm, .fmm or .fml"),
            (["import", WORK, "x.bfm"], "is a folder"),
            (["export", "missing.bfm", "x.mp4"], "missing.bfm: cannot be loaded: no such file"),
            (["info", "missing.bfm"], "missing.bfm: cannot be loaded: no such file"),
            (["info", "clip.mp4"], 'unknown movie extension ".mp4": the four known ones are .flm, .fmm, .fml and .bfm'),
            (["info", "notavideo.mp4.bfm"], "no such file"),
        ]
        for args, text in cases:
            with self.subTest(args=args):
                self.assert_error(args, text, out="x.bfm")
        self.assert_error(["import", "clip.mp4", "x.bfm"], "ffmpeg is not installed", out="x.bfm",
                          env={"PATH": no_ffmpeg})
        movie = path("small.bfm")
        self.tool("import", "clip.mp4", movie, "--size", "8x8", "--duration", "0.1")
        self.addCleanup(os.unlink, movie)
        self.assert_error(["export", movie, "x.mp4"], "ffmpeg is not installed", out="x.mp4", env={"PATH": no_ffmpeg})
        self.assert_error(["export", movie, "x.txt"], "give a folder", out="x.txt")
        self.assert_error(["export", movie, "x.mp4", "--layout", "stream"], "needs a movie of 368 x 112", out="x.mp4")
        self.assert_error(["export", movie, "/proc/x.gif"], "/proc/x.gif: cannot create folder")

    def test_every_options_errors(self):
        cases = [
            (["--fps", "0"], "--fps 0"), (["--fps", "abc"], "--fps abc"), (["--fps"], "--fps needs a value"),
            (["--start", "-1"], "--start -1"), (["--duration", "0"], "--duration 0"),
            (["--size", "0x5"], "--size 0x5"), (["--size", "2000x10"], "--size 2000x10"),
            (["--size", "10"], "--size 10"), (["--size", "10x10", "--layout", "slot"], "not both"),
            (["--layout", "room"], "--layout room"), (["--fit", "zoom"], "--fit zoom"),
            (["--levels", "0"], "--levels 0"), (["--levels", "300"], "--levels 300"), (["--bogus", "1"], "--bogus"),
            (["extra"], "one too many"),
        ]
        for extra, text in cases:
            with self.subTest(extra=extra):
                self.assert_error(["import", "clip.mp4", "x.bfm"] + extra, text, out="x.bfm")
        self.assert_error(["import", "clip.mp4", "x.fml", "--levels", "16"], "2^bits - 1", out="x.fml")
        self.assert_error(["import", "clip.mp4", "x.flm", "--levels", "3"], ".flm movie holds 0 and 1", out="x.flm")
        self.assert_error(["import", "clip.mp4"], "needs INPUT and OUT")
        self.assert_error(["export", "a.bfm", "b/", "--scale", "0"], "--scale 0")
        self.assert_error(["template", "x.png"], "needs --layout")
        self.assert_error(["template", "--layout", "stream", "x.jpg"], "needs OUT.png")
        self.assert_error(["frobnicate"], "unknown command frobnicate")


class RenderToRoomTest(unittest.TestCase):
    """A show rendered to .bfm plays on a second preview through the stream."""

    def test_rendered_show_reaches_every_lamp_of_another_preview(self):
        global XSERVER
        script = "ColorSet 0\nRect W1/10/5 right 30 10 200\nTextWrite B/3/3 right 255 256 Velora\nScriptWaitRel 5\n"
        render = hs.Render(["render=show.bfm", "fps=30", "seconds=0.1", "seed=7"], script=script)
        self.addCleanup(render.close)
        self.assertEqual(render.rc, 0, render.stderr)
        width, height, _, frames = mt.read_bfm(render.path("show.bfm"))
        self.assertEqual((width, height), (368, 112))
        self.assertEqual([d for d, _ in frames], [33, 33, 34])
        self.assertEqual(sorted(os.listdir(render.dir)), ["show.bfm", "show.ini"])
        # Frame 1 is the start-up room (random shades); the script draws from frame 2.
        frame = frames[0][1]
        self.assertEqual(frames[1][1][(40 + 5) * 368 + 10], 200)
        XSERVER = harness.XServer().start()
        port = ss.free_port()
        target = "127.0.0.1:%d" % port
        prog = harness.Program(XSERVER, args=["window=640x480"], script="\n".join(
            ["StreamRecvStart " + target, "ScriptWaitRel %g" % (2 * harness.SLOW)] + ss.pixel_lines()
            + ["; read", "Exit"]) + "\n")
        self.addCleanup(prog.close)
        prog.wait_log("  trying to receive stream")
        ss.send(target, "--movie", render.path("show.bfm"), "--count", 1)
        self.assertEqual(prog.wait_exit(), 0, prog.stderr())
        got = ss.read_back(prog.log_lines())
        bad = [(lamp, got.get(lamp)) for lamp in ss.all_lamps()
               if got.get(lamp) != frame[ss.frame_source(*lamp)[0] * 368 + ss.frame_source(*lamp)[1]]]
        self.assertEqual(bad[:8], [], "%d lamps differ from the rendered frame" % len(bad))


if __name__ == "__main__":
    unittest.main()
