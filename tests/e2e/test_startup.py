"""Start-up, the log, the three ways to end the program, and the window that
opens for the window options and for the game-mode fallback."""

import re
import signal
import unittest

import harness
import stream_support

XSERVER = None


def setUpModule():
    global XSERVER
    XSERVER = harness.XServer().start()


def tearDownModule():
    XSERVER.stop()


BANNER = [
    "VeloraPreview",
    "  version 1.0 date 2005-03-24",
    "  copyright (c) 2026 the VeloraPreview developers",
    "  released under the MIT License (see LICENSE)",
    "  some important keys:",
    "    F4: exit program",
    "    escape: toggle console",
    "  when console is off:",
    "    arrow-keys: move around",
    "  when console is on:",
    "    arrow-keys: scroll console",
    "  type \"help\" for commands",
]

LOG_LINE = re.compile(rb"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Console: [^\n]*\n")


class ProgramCase(unittest.TestCase):
    def start(self, **kw):
        prog = harness.Program(XSERVER, **kw)
        self.addCleanup(prog.close)
        return prog

    def assert_log_well_formed(self, prog):
        """Every line is complete and time-stamped; nothing is cut off."""
        raw = prog.log_raw()
        self.assertTrue(raw.endswith(b"\n"), raw[-80:])
        pos = 0
        while pos < len(raw):
            m = LOG_LINE.match(raw, pos)
            self.assertIsNotNone(m, raw[pos:pos + 80])
            pos = m.end()


class StartupLogTest(ProgramCase):
    def test_log_holds_gl_lines_banner_script_echo_and_output_in_order(self):
        prog = self.start(args=["window=640x480"], script="; first\nTime 12.5\nPos x=3\nExit\n")
        self.assertEqual(prog.wait_exit(), 0, prog.stderr())
        self.assert_log_well_formed(prog)
        lines = prog.log_lines()

        self.assertEqual(lines[0], "OpenGL information")
        for line, prefix in zip(lines[1:4], ("  GL_VENDOR: ", "  GL_RENDERER: ", "  GL_VERSION: ")):
            self.assertTrue(line.startswith(prefix) and len(line) > len(prefix), line)
            self.assertLessEqual(len(line), 255)
        self.assertEqual(lines[4:16], BANNER)
        rest = lines[16:]
        self.assertEqual(rest[:5], ["[script] scriptload test.ini", "  script loaded (4 lines)",
                                    "[script] ; first", "[script] Time 12.5", rest[4]])
        self.assertRegex(rest[4], r"^  current time is 12\.5\d{5}$")
        self.assertEqual(rest[5:], ["[script] Pos x=3", "  position is (3.000000, 5.600000, 2.240000)",
                                    "[script] Exit"])

    def test_missing_script_is_reported_and_program_keeps_running(self):
        prog = self.start(args=["window=640x480", "script=nothing-here.ini"])
        prog.wait_log("  script could not be loaded")
        self.assertIsNone(prog.proc.poll())
        prog.signal(signal.SIGTERM)
        self.assertEqual(prog.wait_exit(), 0)


class ExitTest(ProgramCase):
    """Each way out ends with status 0 and a complete log."""

    SCRIPT = "Time 1\n; waiting for the end\n"

    def run_case(self, how):
        prog = self.start(args=["window=640x480"], script=self.SCRIPT + ("Exit\n" if how == "exit" else ""))
        if how != "exit":
            prog.wait_window()
            prog.wait_log("[script] ; waiting for the end")
            if how == "F4 (console shown)":
                prog.keys("F4")
            elif how == "F4 (console hidden)":
                prog.keys("Escape")
                prog.wait_log("[escape] => console off")
                prog.keys("F4")
            elif how == "SIGTERM":
                prog.signal(signal.SIGTERM)
            elif how == "SIGINT":
                prog.signal(signal.SIGINT)
        self.assertEqual(prog.wait_exit(), 0, prog.stderr())
        self.assert_log_well_formed(prog)
        lines = prog.log_lines()
        self.assertEqual(lines[4:16], BANNER)
        self.assertIn("[script] ; waiting for the end", lines)
        return lines

    def test_every_way_out(self):
        for how in ("exit", "F4 (console shown)", "F4 (console hidden)", "SIGTERM", "SIGINT"):
            with self.subTest(how=how):
                lines = self.run_case(how)
                if how == "exit":
                    self.assertEqual(lines[-1], "[script] Exit")


class WindowSizeTest(ProgramCase):
    def test_window_options_set_the_window_size(self):
        cases = [
            (["window=100x100"], (640, 400)),
            (["window=800x600"], (800, 600)),
            (["window=9000x9000"], (6400, 4000)),  # larger than the screen; no screenshot
            (["fullscreen=1024x768:32@75", "window=700x500"], (700, 500)),
        ]
        for args, size in cases:
            with self.subTest(args=args):
                prog = self.start(args=args, script="; up\n")
                prog.wait_window()
                prog.wait_log("[script] ; up")
                self.assertEqual(prog.window_size(), size)
                if size[0] <= 1600:
                    shot = prog.screenshot()
                    self.assertEqual((shot.width, shot.height), size)
                self.assertEqual(prog.stderr().count("game mode"), 0, prog.stderr())
                prog.keys("F4")
                self.assertEqual(prog.wait_exit(), 0)

    def test_no_options_fall_back_from_game_mode_to_a_640x480_window(self):
        # No options at all: the default script from the working directory runs.
        prog = self.start(log=False, files={"VeloraPreview.ini": "ScriptWaitRel 2\nExit\n"})
        prog.wait_window()
        self.assertEqual(prog.window_size(), (640, 480))
        shot = prog.screenshot()
        self.assertEqual((shot.width, shot.height), (640, 480))
        self.assertEqual(prog.wait_exit(), 0, prog.stderr())
        fallback = [line for line in prog.stderr().splitlines() if "game mode" in line]
        self.assertEqual(fallback, ["VeloraPreview: game mode 640x480:16@60 not available, "
                                    "opening a 640 x 480 window"])

    def test_fullscreen_option_builds_the_game_mode_string_from_clamped_values(self):
        prog = self.start(args=["fullscreen=800x600:0@5"], script="Exit\n")
        self.assertEqual(prog.wait_exit(), 0)
        self.assertIn("game mode 800x600:1@10 not available, opening a 800 x 600 window", prog.stderr())



class DemoScriptTest(ProgramCase):
    def test_demo_script_commands_all_run(self):
        # data/VeloraPreview.ini without its pauses: every line is a known
        # command that reports, and the last line queues the demo again.
        with open(harness.os.path.join(harness.ROOT, "data", "VeloraPreview.ini")) as f:
            lines = [line.strip() for line in f if line.strip()]
        quick = [line for line in lines if not line.lower().startswith("scriptwait")]
        self.assertEqual(quick[-1], "ScriptLoad VeloraPreview.ini")
        # Run it once: replace the reload by a marker.
        # The demo's pictures and movies lie beside it in data/; the run is elsewhere.
        pictures = harness.os.path.join(harness.ROOT, "data", "pictures") + "/"
        movies = harness.os.path.join(harness.ROOT, "data", "movies") + "/"
        quick = [line.replace(" pictures/", " " + pictures).replace(" movies/", " " + movies) for line in quick]
        # The demo listens on port 2323, which anything else on the machine may hold: a free one here.
        self.assertIn("StreamRecvStart 127.0.0.1:2323", quick)
        port = stream_support.free_port()
        quick = [line.replace("127.0.0.1:2323", "127.0.0.1:%d" % port) for line in quick]
        script = "\n".join(quick[:-1] + ["; demo done"]) + "\n"
        prog = self.start(args=["window=640x480"], script=script)
        prog.wait_log("[script] ; demo done")
        log = prog.log_lines()
        self.assertFalse([l for l in log if "unknown command" in l or "could not" in l], log)
        # "Start" is the one command that prints nothing.
        commands = [l for l in quick[:-1] if not l.startswith(";") and l != "Start"]
        for command in commands:
            i = log.index("[script] " + command)
            self.assertTrue(log[i + 1].startswith("  "), (command, log[i + 1]))
        prog.signal(signal.SIGTERM)
        self.assertEqual(prog.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
