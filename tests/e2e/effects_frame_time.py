#!/usr/bin/env python3
"""Measures the running program's time per main-loop pass (idle pass plus
redraw) under a private Xvfb, once idle and once with every effect running at
its shortest interval (animation and worms every 0.02 s, 300 worms, Life every
0.1 s, 16 tickers of 512 lamps, the largest tracking cross), side by side.

Each run's script ends every pass with one unknown line (which yields), so N
such lines take N passes; the clock read before and after gives the time per
pass. Usage: python3 tests/e2e/effects_frame_time.py [passes] [WxH]
"""

import re
import sys

import harness

EFFECTS = ["AnimStart 0 2 2 1 0.02", "LifeStart 0.1", "WormStart 300 0.02", "TrackingStart 10 255 0"]
for i in range(16):
    EFFECTS += ["TickerText %d %s" % (i, ("ticker %d " % i) * 40), "TickerPos %d %s/0/%d right 512" %
                (i, ("W1", "D", "B", "W3")[i % 4], (i // 4) * 5), "TickerSpeed %d 100" % i, "TickerStat %d on" % i]


def ms_per_pass(xs, setup, passes, size):
    lines = ["Console off"] + setup + ["ScriptWaitRel 1", "Time 0"] + ["x"] * passes + ["Time", "; done", "Exit"]
    prog = harness.Program(xs, args=["window=" + size], script="\n".join(lines) + "\n")
    try:
        prog.wait_log("[script] ; done", timeout=120)
        prog.wait_exit()
        times = [float(m.group(1)) for m in (re.match(r"^  current time is (\S+)$", l) for l in prog.log_lines()) if m]
        return 1000.0 * times[-1] / passes
    finally:
        prog.close()


def main():
    passes = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    size = sys.argv[2] if len(sys.argv) > 2 else "640x480"
    xs = harness.XServer().start()
    try:
        for name, setup in (("idle", []), ("all effects", EFFECTS), ("idle", []), ("all effects", EFFECTS)):
            print("%-12s %s: %.3f ms per pass" % (name, size, ms_per_pass(xs, setup, passes, size)))
    finally:
        xs.stop()


if __name__ == "__main__":
    main()
