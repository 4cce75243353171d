#!/usr/bin/env python3
"""Frame time of the running program against a bare GLUT loop that draws the
same room as six textured quads (view_bench --loop=surfaces), side by side in
one private Xvfb, at 640 x 480 and 1600 x 1200.

The program runs without frame pacing (maxfps=0) a script that ends every
main-loop pass with one unknown line, so N such lines take N passes and N frames; the clock read with "Time" before and
after gives its time per pass (idle pass plus redraw), once with the console
hidden and once with it shown. The bare loop runs for a fixed time and prints
its own figure. Each kind is measured in turn, the round repeated, and the
best round kept. VELORA_LAMP_QUADS=1 in the environment measures the
lamp-by-lamp drawing instead.

Usage: python3 tools/frame_time.py [passes] [rounds]
Needs build/VeloraPreview and build/view_bench (or VELORA_BIN and VIEW_BENCH).
"""

import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import harness  # noqa: E402

VIEW_BENCH = os.path.abspath(os.environ.get("VIEW_BENCH", os.path.join(ROOT, "build", "view_bench")))
SIZES = ((640, 480), (1600, 1200))
_TIME = re.compile(r"^  current time is (\S+)$")
_LOOP = re.compile(r"([\d.]+) ms per frame")


def program_ms(xs, size, passes, console):
    """The program's milliseconds per pass on a random room from the start pose."""
    lines = [] if console else ["Console off"]
    lines += ["ColorRandom", "ScriptWaitRel 1", "Time 0"] + ["x"] * passes + ["Time", "; done", "Exit"]
    # maxfps=0: every pass draws a frame, as the count of passes assumes.
    prog = harness.Program(xs, args=["window=%dx%d" % size, "maxfps=0"], script="\n".join(lines) + "\n")
    try:
        prog.wait_log("[script] ; done", timeout=300)
        prog.wait_exit()
        times = [float(m.group(1)) for m in (_TIME.match(l) for l in prog.log_lines()) if m]
        return 1000.0 * times[-1] / passes
    finally:
        prog.close()


def bare_ms(xs, size, seconds):
    """The bare six-quad loop's milliseconds per frame."""
    out = subprocess.run([VIEW_BENCH, "--loop=surfaces", str(seconds), str(size[0]), str(size[1])],
                         env=dict(os.environ, DISPLAY=xs.display), check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    return float(_LOOP.search(out).group(1))


def main():
    passes = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    xs = harness.XServer().start()
    try:
        for size in SIZES:
            best = {}
            for _ in range(rounds):
                figures = {
                    "bare": bare_ms(xs, size, 4.0),
                    "hidden": program_ms(xs, size, passes, False),
                    "shown": program_ms(xs, size, passes, True),
                }
                for k, v in figures.items():
                    best[k] = min(best.get(k, v), v)
            bare = best["bare"]
            print("%dx%d: bare six quads %.3f ms; program, console hidden %.3f ms (%.2fx); "
                  "console shown %.3f ms (%.2fx)" % (size + (bare, best["hidden"], best["hidden"] / bare,
                                                             best["shown"], best["shown"] / bare)))
            sys.stdout.flush()
    finally:
        xs.stop()


if __name__ == "__main__":
    main()
