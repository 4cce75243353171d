"""A new user's mistakes, each answered: failed loads name the file and the
reason (files made by ImageMagick and by hand, a folder, a missing and an
unreadable file), the command line explains itself (--help, --version, an
argument that matches nothing), and headless renders fail loudly (a missing
script=, failures on standard error with their script line, --strict,
from=). Everything runs headless except --help, which must not need a
display at all."""

import os
import shutil
import subprocess
import unittest

import harness
import headless_support as hs

ROOT_USER = os.geteuid() == 0
# Root reads a file whatever its mode: the renders that need an unreadable
# file run as nobody instead.
AS_NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if ROOT_USER else []


def make_pictures(d):
    """Files made by real tools, in the render's working directory, which
    nobody may use (the run may drop root)."""
    def sh(*argv):
        subprocess.run(argv, cwd=d, check=True)
    sh("convert", "-size", "16x8", "gradient:red-blue", "g.png")
    sh("convert", "g.png", "default.bmp")       # ImageMagick's default kind of BMP
    sh("convert", "g.png", "photo.jpg")
    sh("cp", "photo.jpg", "photo.bmp")          # a JPEG under a BMP name
    sh("mkdir", "folder.flm")
    with open(os.path.join(d, "clip.FMM"), "w") as f:
        f.write("# FlarionMini Movie 2x1\n@ 100\n1 2\n")
    with open(os.path.join(d, "badhead.flm"), "w") as f:
        f.write("# FlarionLights Movie 18 x8\n@ 100\n01\n")
    shutil.copy(os.path.join(d, "photo.jpg"), os.path.join(d, "locked.jpg"))
    os.chmod(os.path.join(d, "locked.jpg"), 0)
    os.chmod(d, 0o777)
    for name in os.listdir(d):
        p = os.path.join(d, name)
        if name != "locked.jpg":
            os.chmod(p, 0o777 if os.path.isdir(p) else 0o666)


# Each failing command of the show, its message and the start of the reason
# line that must follow it in the console.
LOADS = [
    ("ImageBmp W1/0/0 right photo.bmp", '  image "photo.bmp" could not be loaded',
     '  "photo.bmp": not a BMP file (it is a JPEG file: use ImageJpg'),
    ("ImageBmp W1/0/0 right default.bmp", '  image "default.bmp" could not be loaded',
     '  "default.bmp": a 24-bit BMP with a 124-byte (version 5) info header; only uncompressed 24-bit (or 8-bit) '
     'BMPs with a 40-byte header are read: ImageMagick writes the right kind with BMP3: '),
    ("ImageJpg W1/0/0 right default.bmp", '  image "default.bmp" could not be loaded',
     '  "default.bmp": not a JPEG file, or a damaged one (libjpeg: Not a JPEG file'),
    ("ImageJpg W1/0/0 right locked.jpg", '  image "locked.jpg" could not be loaded', '  "locked.jpg": permission denied'),
    ("BackLoadJpg missing.jpg", "  background not loaded",
     '  "missing.jpg": no such file (relative names are taken from the working directory /'),
    ("PixTexLoadBmp folder.flm", "  pixel texture not loaded", '  "folder.flm": not a regular file (a folder)'),
    ("MovieFile 0 clip.FMM", "  movie 0 could not be loaded",
     '  "clip.FMM": unknown movie extension ".FMM": the four known ones are .flm, .fmm, .fml and .bfm, in lower case'),
    ("MovieFile 1 folder.flm", "  movie 1 could not be loaded", '  "folder.flm": not a regular file (a folder)'),
    ("MovieFile 2 badhead.flm", "  movie 2 could not be loaded",
     '  "badhead.flm": line 1 is not the header "# FlarionLights Movie <width>x<height>": '
     '"# FlarionLights Movie 18 x8"'),
    ("ScriptLoad folder.flm", "  script could not be loaded", '  "folder.flm": not a regular file (a folder)'),
    ("ScriptReplace missing.ini", "  new script could not be loaded", '  "missing.ini": no such file'),
]


class FailureReports(unittest.TestCase):
    def render(self, args, script=None, **kw):
        r = hs.Render(args, script, **kw)
        self.addCleanup(r.close)
        return r

    def log_lines(self, r):
        with open(r.path("session.log"), errors="replace") as f:
            return [line[harness.TIMESTAMP_LEN:].split("Console: ", 1)[-1] for line in f.read().splitlines()]

    def stderr_lines(self, r):
        return [l for l in r.stderr.splitlines() if l and "frames/s" not in l]

    def test_every_failed_load_says_why_in_the_console_and_on_stderr(self):
        # ScriptReplace empties the pending lines, so it comes last.
        script = "".join(c + "\n" for c, _, _ in LOADS) + "Nonsense here\n"
        r = self.render(["render=out/", "log=session.log", "seconds=1", "fps=10", "scirpt=show.ini"], script,
                        prepare=make_pictures, wrapper=AS_NOBODY)
        self.assertEqual(r.rc, 0, r.stderr)
        log = self.log_lines(r)
        for command, message, reason in LOADS:
            with self.subTest(command=command):
                i = log.index("[script] " + command)
                if command.startswith("ScriptReplace"):
                    i += 1
                    self.assertEqual(log[i], "  old script unloaded")
                self.assertEqual(log[i + 1], message)
                self.assertTrue(log[i + 2].startswith(reason), log[i + 2])
        # The unknown command never runs: ScriptReplace dropped it.
        self.assertNotIn("[script] Nonsense here", log)
        # Standard error: the argument that matched nothing, then every failure
        # line with the script's name and line number.
        err = self.stderr_lines(r)
        self.assertEqual(err[0], "VeloraPreview: ignored argument: scirpt=show.ini")
        expected = []
        for n, (_, message, reason) in enumerate(LOADS, start=1):
            expected.append("VeloraPreview: show.ini:%d: %s" % (n, message.strip()))
            expected.append("VeloraPreview: show.ini:%d: %s" % (n, reason.strip()))
        self.assertEqual(len(err) - 1, len(expected), r.stderr)
        for got, want in zip(err[1:], expected):
            self.assertTrue(got.startswith(want), "%r\n%r" % (got, want))

    def test_help_and_version_need_no_display(self):
        env = hs.headless_env()
        for flag in ("--help", "-h", "--HELP"):
            with self.subTest(flag=flag):
                p = subprocess.run([harness.BIN, flag], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True, timeout=30 * harness.SLOW)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertTrue(p.stdout.startswith("usage: VeloraPreview [option ...]"), p.stdout)
                for text in ("window=WxH", "width 640 to 6400, height 400 to 4000", "depth 1 to 256 bits",
                             "rate 10 to 1000 Hz", "fps=N", "1 to 240", "from=S", "--strict", "--version"):
                    self.assertIn(text, p.stdout)
        p = subprocess.run([harness.BIN, "window=800x600", "--version"], env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True, timeout=30 * harness.SLOW)
        self.assertEqual((p.returncode, p.stdout), (0, "VeloraPreview version 1.0 date 2005-03-24\n"), p.stderr)

    def test_a_render_whose_script_is_missing_fails_in_one_line(self):
        r = self.render(["script=nothere.ini", "render=out/", "seconds=1"], folders=("out",))
        self.assertEqual(r.rc, 1)
        self.assertEqual(self.stderr_lines(r), [
            'VeloraPreview: the script of script= could not be loaded: "nothere.ini": no such file '
            "(relative names are taken from the working directory %s)" % os.path.realpath(r.dir)])
        self.assertEqual(r.frames(), [])

    def test_strict_ends_the_render_at_the_first_failure(self):
        script = "ColorSet 9\nScriptWaitRel 0.3\nMovieFile 0 clip.mov\nPixel W1/0/0 77\nBogus\n"
        r = self.render(["render=out/", "log=session.log", "seconds=2", "fps=10", "--strict"], script)
        self.assertEqual(r.rc, 1, r.stderr)
        self.assertEqual(self.stderr_lines(r), [
            "VeloraPreview: show.ini:3: movie 0 could not be loaded",
            'VeloraPreview: show.ini:3: "clip.mov": unknown movie extension ".mov": the four known ones are .flm, '
            ".fmm, .fml and .bfm, in lower case (the name's last four characters are matched exactly)",
            "VeloraPreview: --strict: the render ends at the first failure"])
        # Frames up to the failure were written; nothing after it ran.
        self.assertEqual(len(r.frames()), 4)
        self.assertNotIn("[script] Pixel W1/0/0 77", self.log_lines(r))
        # Without --strict the same show renders to the end, its failures on stderr.
        r = self.render(["render=out/", "seconds=2", "fps=10"], script)
        self.assertEqual(r.rc, 0, r.stderr)
        self.assertEqual(len(r.frames()), 20)
        self.assertIn('VeloraPreview: show.ini:5: unknown command (type "help" for list of commands)',
                      self.stderr_lines(r))

    def test_from_leaves_out_the_frames_before_its_time(self):
        script = "ColorSet 0\nScriptWaitRel 0.5\nColorSet 255\n"
        args = ["render=out/", "seconds=1", "fps=10", "seed=3", "window=640x480"]
        whole = self.render(args, script)
        part = self.render(args + ["from=0.5"], script)
        self.assertEqual((whole.rc, part.rc), (0, 0), whole.stderr + part.stderr)
        self.assertEqual(len(whole.frames()), 10)
        self.assertEqual(len(part.frames()), 5)
        # Frame n of the part is frame n + 5 of the whole run, byte for byte.
        for n in range(1, 6):
            with open(part.frame(n), "rb") as a, open(whole.frame(n + 5), "rb") as b:
                self.assertEqual(a.read(), b.read(), "frame %d" % n)
        # A from= at or after the end would write nothing: refused before anything is made.
        late = self.render(["render=out/", "seconds=1", "fps=10", "from=1"], script)
        self.assertEqual(late.rc, 1)
        self.assertEqual(self.stderr_lines(late), [
            "VeloraPreview: from=1 lies at or after the end of the render (10 frames at 10 fps): no frame to write"])
        self.assertFalse(os.path.exists(late.path("out")))


if __name__ == "__main__":
    unittest.main()
