"""The effects in the running program: the fifteen commands' console lines,
Life generations, animation frames and worm trails read back lamp by lamp with
Pixel and compared with the independent models of effects_support, a ticker's
window and the tracking cross compared on screen, and overlays that vanish
without touching the content when stopped.

Scripts that must hold still while the test looks end in a gate: a file that
waits and loads itself again; the test rewrites it to let the script go on."""

import os
import re
import time
import unittest

import drawing_support as ds
import effects_support as fx
import harness

XSERVER = None
FONT = None

START_EYE = (7.28, 5.6, 2.24)
START_FRONT = (0.0, 1.0, 0.0)


def setUpModule():
    global XSERVER, FONT
    XSERVER = harness.XServer().start()
    FONT = ds.read_font()


def tearDownModule():
    XSERVER.stop()


def gate(name, lines=()):
    """Script text that runs `lines`, then waits and loads file `name` again."""
    return "\n".join(list(lines) + ["ScriptWaitRel 0.2", "ScriptLoad " + name]) + "\n"


class EffectsCase(unittest.TestCase):
    def start(self, lines, files=None, size=(640, 480)):
        prog = harness.Program(XSERVER, args=["window=%dx%d" % size], script="\n".join(lines) + "\n",
                               files=files)
        self.addCleanup(prog.close)
        return prog

    def rewrite(self, prog, name, text):
        """Replaces a script file in the program's directory in one step."""
        path = os.path.join(prog.dir, name)
        with open(path + ".new", "w") as f:
            f.write(text)
        os.replace(path + ".new", path)

    def run_to_exit(self, lines, timeout=60):
        prog = self.start(list(lines) + ["Exit"])
        self.assertEqual(prog.wait_exit(timeout), 0, prog.stderr())
        return prog

    def finish(self, prog):
        prog.keys("F4")
        self.assertEqual(prog.wait_exit(), 0, prog.stderr())

    def assert_view(self, shot, eye, front, shade_of, min_seen=300):
        seen, bad = ds.check_view(shot, eye, front, shade_of)
        self.assertGreater(len(seen), min_seen)
        self.assertEqual(bad[:8], [], "%d pixels differ" % len(bad))
        return seen


class MessagesTest(EffectsCase):
    CASES = [
        ("AnimStart 0 0 1 0 0.5", ["  animation started with interval 0.500000",
                                   "    pixel map: 0, pre map: 0, no. map: 1, post map: 0"]),
        ("AnimStart 3 0 0 0 5", ["  animation started with interval 2.000000",
                                 "    pixel map: 3, pre map: 0, no. map: 0, post map: 0"]),
        ("AnimStart", ["  animation started with interval 0.100000",
                       "    pixel map: 0, pre map: 0, no. map: 0, post map: 0"]),
        ("AnimStop", ["  animation stopped"]),
        ("LifeStep", ["  GameOfLife step done"]),
        ("LifeStart", ["  GameOfLife started with interval 0.100000"]),
        ("LifeStart 30", ["  GameOfLife started with interval 10.000000"]),
        ("LifeStop", ["  GameOfLife stopped"]),
        ("WormStart 5 0.001", ["  30 worms started with interval 0.020000"]),
        ("WormStart 1000 10", ["  300 worms started with interval 2.000000"]),
        ("WormStop", ["  worms stopped"]),
        ("TrackingStart", ["  tracking started in size 5 in color 255 on 0", "  look down to your feet"]),
        ("TrackingStart 12 300", ["  tracking started in size 10 in color 256 on 0", "  look down to your feet"]),
        ("TrackingStop", ["  tracking stopped"]),
        ("TickerStat 3", ["  ticker 3 is now enabled"]),
        ("TickerStat 3", ["  ticker 3 is now disabled"]),
        ("TickerStat 3 on", ["  ticker 3 is now enabled"]),
        ("TickerStat 3 on", ["  ticker 3 is now enabled"]),
        ("TickerStat 3 one", ["  ticker 3 is now enabled"]),
        ("TickerStat 99 off", ["  ticker 15 is now disabled"]),
        ("TickerText 2 Hello world", ["  ticker 2 text set (11 characters)"]),
        ("TickerText 2", ["  ticker 2 text set (0 characters)"]),
        ("TickerPos 0 W1/0/31 right 100", ["  ticker 0 is at W1/0/31 in direction right with 100 pixels in width"]),
        ("TickerPos 0", ["  ticker 0 is at W1/0/31 in direction right with 100 pixels in width"]),
        ("TickerPos 0 W1/0/31", ["  ticker 0 is at W1/0/31 in direction ??? with 20 pixels in width"]),
        ("TickerPos 5 x/1/2 up 9999", ["  ticker 5 is at ?/?/? in direction up with 512 pixels in width"]),
        ("TickerColor 1 100", ["  ticker 1 is in color 100 on 0"]),
        ("TickerColor 1", ["  ticker 1 is in color 100 on 0"]),
        ("TickerColor -1 999 256", ["  ticker 0 is in color 256 on 256"]),
        ("TickerRefTime 4 100000", ["  reference time of ticker 4 is 86400.000000"]),
        ("TickerRefTime 4", ["  reference time of ticker 4 is 86400.000000"]),
        ("Time 50", ["  current time is 50.000000"]),
        ("TickerSpeed 0 0.5", ["  speed of ticker 0 is 1.000000 pixels per second"]),
        ("TickerSpeed 0 33.25", ["  speed of ticker 0 is 33.250000 pixels per second"]),
        ("TickerSpeed 0", ["  speed of ticker 0 is 33.250000 pixels per second"]),
    ]

    def test_every_effect_command_reports_its_lines(self):
        prog = self.run_to_exit(["Console off"] + [c for c, _ in self.CASES] + ["TickerRefTime 4 Time"])
        lines = prog.log_lines()
        pos = 0
        for command, expected in self.CASES:
            echo = "[script] " + command
            pos = lines.index(echo, pos) + 1
            self.assertEqual(lines[pos:pos + len(expected)], expected, command)
        # Time stands for the clock, which was set to 50 a moment before.
        m = re.match(r"^  reference time of ticker 4 is (\d+\.\d{6})$", lines[lines.index("[script] TickerRefTime 4 Time") + 1])
        self.assertIsNotNone(m)
        self.assertTrue(50.0 <= float(m.group(1)) < 60.0, m.group(1))

    def test_help_listed_effect_commands_are_no_longer_unknown(self):
        prog = self.run_to_exit(["TickerStat", "TrackingStop", "WormStop", "LifeStop", "AnimStop"])
        self.assertNotIn("  unknown command (type \"help\" for list of commands)", prog.log_lines())


class LifeTest(EffectsCase):
    BLINKER = [(1, 20, 10), (1, 21, 10), (1, 22, 10)]
    # Moving up and to the right: it reaches W1's top row and goes on over the
    # edge onto the ceiling, whose row 0 runs along W1.
    GLIDER = [(1, 50, 4), (1, 51, 4), (1, 52, 4), (1, 52, 5), (1, 51, 6)]

    def region(self, live_sets):
        lamps = {(1, c, r) for c in range(16, 27) for r in range(6, 15)}
        lamps |= {(1, c, r) for c in range(46, 68) for r in range(0, 10)}
        lamps |= {(5, c, r) for c in range(46, 68) for r in range(0, 14)}
        for live in live_sets:
            lamps |= set(live)
        return sorted(lamps)

    def test_blinker_and_glider_over_the_edge_lamp_by_lamp(self):
        start = set(self.BLINKER + self.GLIDER)
        gens = [start]
        for _ in range(40):
            gens.append(fx.life_generation(gens[-1]))
        self.assertTrue(all(s == 5 for s, _, _ in gens[40] - set(self.BLINKER) - {(1, 21, 9), (1, 21, 11)}),
                        "the model's glider ends on the ceiling")
        lamps = self.region(gens)
        lines = ["Console off", "ColorSet 0"] + ["Pixel %s 255" % fx.lamp_name(l) for l in sorted(start)]
        for g in range(0, 41, 8):
            if g:
                lines += ["LifeStep"] * 8
            lines += ["; generation %d" % g] + fx.pixel_reads(lamps)
        lines.append("; done")
        prog = self.run_to_exit(lines)
        log = prog.log_lines()
        self.assertEqual(log.count("  GameOfLife step done"), 40)
        for g in range(0, 41, 8):
            got = fx.read_back(log, "[script] ; generation %d" % g)
            want = {l: fx.life_shade(l, gens[g], start) for l in lamps}
            self.assertEqual(len(got), len(lamps))
            bad = {l: (got[l], want[l]) for l in lamps if got[l] != want[l]}
            self.assertEqual(bad, {}, "generation %d" % g)

    def test_full_white_dies_to_63_everywhere_and_stays(self):
        edges = set()
        for s, (w, h) in fx.SIZE.items():
            edges |= {(s, x, y) for x in range(w) for y in (0, h - 1)}
            edges |= {(s, x, y) for x in (0, w - 1) for y in range(h)}
        edges |= {(s, x, y) for s, x, y in fx.all_lamps() if (x * 7 + y * 13) % 97 == 0}
        lamps = sorted(edges)
        prog = self.run_to_exit(["Console off", "ColorSet 255", "LifeStep", "; one"] + fx.pixel_reads(lamps) +
                                ["LifeStep", "; two"] + fx.pixel_reads(lamps) + ["; done"])
        for marker in ("[script] ; one", "[script] ; two"):
            got = fx.read_back(prog.log_lines(), marker)
            self.assertEqual(len(got), len(lamps))
            self.assertEqual({l: v for l, v in got.items() if v != 63}, {}, marker)

    def test_automatic_generations_follow_the_rule(self):
        start = set(self.GLIDER)
        gens = [start]
        for _ in range(60):
            gens.append(fx.life_generation(gens[-1]))
        lamps = self.region(gens[:30])
        prog = self.run_to_exit(["Console off", "ColorSet 0"] + ["Pixel %s 200" % fx.lamp_name(l) for l in sorted(start)] +
                                ["LifeStart 0.1", "ScriptWaitRel 1.2", "LifeStop", "; stopped"] +
                                fx.pixel_reads(lamps) + ["; done"])
        got = fx.read_back(prog.log_lines(), "[script] ; stopped")
        # 200 has the low bits 8: alive 200, dead 8, born 192, born-then-dead 0.
        matches = [g for g in range(1, 60)
                   if all(got[l] == fx.life_shade(l, gens[g], start, 200) for l in lamps)]
        self.assertTrue(matches, "the room after LifeStop is no generation of the glider")
        self.assertGreaterEqual(matches[0], 4)


class AnimationTest(EffectsCase):
    def test_gradient_and_moving_frames_lamp_by_lamp(self):
        gradient = [(s, x, y) for s in range(1, 7) for (x, y) in
                    [(c, r) for c in (0, 5, fx.SIZE[s][0] - 1) for r in range(fx.SIZE[s][1])]]
        spread = [l for l in fx.all_lamps() if (l[1] * 5 + l[2] * 3 + l[0]) % 61 == 0]
        prog = self.run_to_exit(["Console off", "AnimStart 3 0 0 0 2", "AnimStop", "; gradient"] +
                                fx.pixel_reads(gradient) +
                                ["AnimStart 0 1 2 2 0.1", "ScriptWaitRel 0.75", "AnimStop", "; moved"] +
                                fx.pixel_reads(spread) + ["; done"])
        got = fx.read_back(prog.log_lines(), "[script] ; gradient")
        want = {l: fx.anim_shade((3, 0, 0, 0), 0, l) for l in gradient}
        self.assertEqual(got, want)
        self.assertEqual(got[(1, 5, 0)], 0)
        self.assertEqual(got[(1, 5, 31)], 255)
        got = fx.read_back(prog.log_lines(), "[script] ; moved")
        self.assertEqual(len(got), len(spread))
        frames = [n for n in range(32) if all(got[l] == fx.anim_shade((0, 1, 2, 2), n, l) for l in spread)]
        self.assertEqual(len(frames), 1, "frames matching: %s" % frames)
        self.assertGreaterEqual(frames[0], 2)  # it moved on several frames


class WormsTest(EffectsCase):
    def test_one_step_paints_at_most_one_lamp_per_worm(self):
        lamps = list(fx.all_lamps())
        prog = self.run_to_exit(["Console off", "ColorSet 100", "WormStart 30 2", "WormStop", "; one step"] +
                                fx.pixel_reads(lamps) + ["; done"], timeout=180)
        got = fx.read_back(prog.log_lines(), "[script] ; one step")
        self.assertEqual(len(got), len(lamps))
        painted = [l for l, v in got.items() if v != 100]
        self.assertLessEqual(len(painted), 30)
        self.assertGreaterEqual(len(painted), 20)  # a worm is invisible only in shade 100


class TickerTest(EffectsCase):
    TEXT = "Velora"
    START = (14, 8)  # W1 column and row of the window's first lamp
    WIDTH = 76

    def shade_of(self, now):
        window = fx.ticker_window(FONT, self.TEXT, self.WIDTH, now)
        c0, r0 = self.START

        def shade(s, c, r):
            if s == 1 and c0 <= c < c0 + self.WIDTH and r0 <= r < r0 + 15:
                col = window[c - c0]
                return 0 if col is None else (255 if col[r - r0] else 0)
            return 60
        return shade

    def test_window_on_screen_at_known_times_and_gone_when_stopped(self):
        pin = lambda t: gate("pin.ini", ["Time %s" % t])
        prog = self.start(["Console off", "ColorSet 60", "TickerText 0 " + self.TEXT,
                           "TickerPos 0 W1/%d/%d right %d" % (self.START + (self.WIDTH,)),
                           "TickerColor 0 255 0", "TickerSpeed 0 1", "TickerRefTime 0 0", "TickerStat 0 on",
                           "ScriptLoad pin.ini"], files={"pin.ini": pin(30)})
        prog.wait_window()
        # The clock is held between t and t + 0.25: the window stays at position t.
        for t in (30, 100, 70):
            if t != 30:
                self.rewrite(prog, "pin.ini", pin(t))
            prog.wait_log("[script] Time %d" % t, count=2)
            shot = prog.settled_screenshot()
            window = fx.ticker_window(FONT, self.TEXT, self.WIDTH, t)
            self.assertTrue(any(window) and not all(window), "window %d shows text and blanks" % t)
            self.assert_view(shot, START_EYE, START_FRONT, self.shade_of(t))
        c0, r0 = self.START
        under = [(1, c, r) for c in range(c0, c0 + self.WIDTH, 3) for r in range(r0, r0 + 15, 2)]
        self.rewrite(prog, "pin.ini", gate("hold.ini", ["TickerStat 0 off", "; stopped"] + fx.pixel_reads(under) +
                                           ["; read"]))
        self.rewrite(prog, "hold.ini", gate("hold.ini"))
        prog.wait_log("[script] ; read")
        self.assertEqual(set(fx.read_back(prog.log_lines(), "[script] ; stopped").values()), {60})
        self.assert_view(prog.settled_screenshot(), START_EYE, START_FRONT, lambda s, c, r: 60)
        self.finish(prog)


class TrackingTest(EffectsCase):
    EYE = (7.3, 5.5, 2.24)

    def test_cross_under_the_camera_on_screen_and_gone_when_stopped(self):
        prog = self.start(["Console off", "ColorSet 60", "Pos x=7.3 y=5.5 z=2.24", "Front x=0 y=0.01 z=-1",
                           "TrackingStart 4 255 0", "; ready", "ScriptLoad hold.ini"],
                          files={"hold.ini": gate("hold.ini")})
        prog.wait_window()
        prog.wait_log("[script] ; ready")
        m = None
        for line in prog.log_lines():
            m = re.match(r"^  front-direction is \((\S+), (\S+), (\S+)\)$", line) or m
        front = tuple(float(v) for v in m.groups())
        self.assertAlmostEqual(front[2], -0.891007, places=5)  # held at 63 degrees down
        centre = fx.tracking_centre(self.EYE[0], self.EYE[1])
        self.assertEqual(centre, (6, 52, 40))
        mark = fx.tracking_mark(centre, 4, 255, 0)
        shot = prog.settled_screenshot()
        seen = self.assert_view(shot, self.EYE, front, lambda s, c, r: mark.get((s, c, r), 60))
        self.assertIn(centre, seen)
        self.assertGreater(len(seen & set(mark)), 20)
        self.rewrite(prog, "hold.ini", gate("hold2.ini", ["TrackingStop", "; stopped"] +
                                            fx.pixel_reads(sorted(mark)) + ["; read"]))
        self.rewrite(prog, "hold2.ini", gate("hold2.ini"))
        prog.wait_log("[script] ; read")
        self.assertEqual(set(fx.read_back(prog.log_lines(), "[script] ; stopped").values()), {60})
        self.assert_view(prog.settled_screenshot(), self.EYE, front, lambda s, c, r: 60)
        self.finish(prog)


if __name__ == "__main__":
    unittest.main()
