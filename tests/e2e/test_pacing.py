"""Frame pacing in the window (maxfps=): the default keeps the window
responsive (a key press shows within the next frames, the console toggles and
typed lines run), a long drawing script runs about as fast as with the
unlimited loop, and standard error names the pacing in force. Speed targets
live in tools/pacing_measure.py and the benchmarks; the bounds here are loose
and only catch a loop that waits where it must not."""

import re
import time
import unittest

import harness

XSERVER = None
GREY = (192, 192, 192)
_TIME = re.compile(r"^  current time is (\S+)$")


def setUpModule():
    global XSERVER
    XSERVER = harness.XServer().start()


def tearDownModule():
    XSERVER.stop()


def console_shown(shot):
    """The console's grey frame in the lower left corner of the window."""
    h = shot.height
    return all(shot.pixel(x, y) == GREY for x, y in ((0, h - 10), (1, h - 100), (255, h - 50), (100, h - 1)))


def wait_screen(prog, want, timeout=5.0):
    """Seconds until a screenshot shows the console shown (want) or hidden."""
    start = time.time()
    while time.time() - start < timeout * harness.SLOW:
        if console_shown(prog.screenshot()) == want:
            return time.time() - start
    raise AssertionError("the console never turned %s on screen" % ("on" if want else "off"))


def drawing_script(lines):
    """Time 0, then `lines` drawing commands, then Time and Exit."""
    body = ["Time 0"] + ["Pixel W1/%d/%d %d" % (i % 104, (i // 104) % 32, i % 256) for i in range(lines)]
    return "\n".join(body + ["Time", "; done", "Exit"]) + "\n"


class PacingTest(unittest.TestCase):
    def start(self, args=(), script="; ready\n"):
        prog = harness.Program(XSERVER, args=["window=640x480"] + list(args), script=script)
        self.addCleanup(prog.close)
        prog.wait_window()
        return prog

    def test_default_pacing_keeps_keys_and_screen_moving(self):
        prog = self.start()
        prog.wait_log("[script] ; ready")
        self.assertIn("VeloraPreview: frame pacing: at most 60 frames per second", prog.stderr())
        wait_screen(prog, True)
        # Each toggle reaches the screen in the next frames; a paced loop that
        # stopped drawing, or waited for something else, would never show it.
        for _ in range(3):
            prog.keys("Escape")
            wait_screen(prog, False)
            prog.keys("Escape")
            wait_screen(prog, True)
        # A typed line runs, and its answer lands in the log.
        prog.type_line("Time 7")
        prog.wait_log("Time 7")
        lines = prog.log_lines()
        self.assertRegex(lines[lines.index("Time 7") + 1], r"^  current time is 7\.0\d{5}$")

    def run_time(self, args, lines):
        prog = harness.Program(XSERVER, args=["window=640x480"] + list(args), script=drawing_script(lines))
        try:
            prog.wait_log("[script] ; done", timeout=120)
            prog.wait_exit(timeout=30)
            times = [float(m.group(1)) for m in (_TIME.match(l) for l in prog.log_lines()) if m]
            return times[-1], prog.stderr()
        finally:
            prog.close()

    def test_long_drawing_script_runs_about_as_fast_as_unlimited(self):
        lines = 8000
        paced, paced_err = self.run_time([], lines)
        unlimited, unlimited_err = self.run_time(["maxfps=0"], lines)
        self.assertIn("frame pacing: at most 60 frames per second", paced_err)
        self.assertIn("frame pacing off (maxfps=0)", unlimited_err)
        # 400 passes of 20 lines: resting a frame between them would take 6.7 s.
        self.assertLess(paced, 2.0 * unlimited + 1.0 * harness.SLOW,
                        "paced %.2f s, unlimited %.2f s" % (paced, unlimited))


if __name__ == "__main__":
    unittest.main()
