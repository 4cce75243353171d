"""Helpers for the movie tests: an independent model of what a movie slot puts
on the lamps (the conversion to one grey channel, the frame due at a clock
time, the walk over the room), and a script runner that holds the program in
an idle loop between steps.

The walk uses the room model of effects_support (written from the rules of the
box alone); movie files come from tools/movie_formats.py.
"""

import os
import sys

import effects_support as fx
import harness

sys.path.insert(0, os.path.join(harness.ROOT, "tools"))
import movie_formats as mf  # noqa: E402,F401  (re-exported for the tests)


def grey(pixel, max_value):
    """A pixel (int or channel tuple) of maximum max_value as one shade 0..255:
    scaled with rounding to nearest, several channels folded into their mean."""
    values = pixel if isinstance(pixel, (tuple, list)) else (pixel,)
    values = [min(v, max_value) for v in values]
    span = len(values) * max_value
    return (sum(values) * 255 + span // 2) // span


def frame_due(durations, ms):
    """Index of the frame shown ms milliseconds after the start (looping)."""
    ms %= sum(durations)
    for i, d in enumerate(durations):
        if ms < d:
            return i
        ms -= d
    return 0


def walk(rows, start, direction):
    """Lamp -> shade for a picture (rows of shades) drawn from lamp `start`:
    columns along `direction`, rows a quarter turn clockwise from it, over
    the edges; a lamp reached twice keeps the later pixel."""
    out = {}
    height, width = len(rows), len(rows[0])
    column, column_dir = start, direction
    for x in range(width):
        cursor, d = column, fx.rotate(column_dir, 2)
        for y in range(height):
            if cursor is None:
                break
            out[cursor] = rows[y][x]
            cursor, d = fx.step(cursor, d)
        if column is None:
            break
        column, column_dir = fx.step(column, column_dir)
    return out


def gate(name, lines=()):
    """Script text that runs `lines` once, then waits and loads `name`."""
    return "\n".join(list(lines) + ["ScriptWaitRel 0.2", "ScriptLoad " + name]) + "\n"


class Stepper:
    """Runs script steps in a program whose script idles in a loop of loading
    one of two files: each step writes the other file as the new idle loop and
    rewrites the current one to run the step's lines and then move there."""

    START = ["ScriptLoad idle_a.ini"]

    def __init__(self, prog):
        self.prog, self.current, self.count = prog, "idle_a.ini", 0

    @staticmethod
    def files():
        return {"idle_a.ini": gate("idle_a.ini")}

    def _write(self, name, text):
        path = os.path.join(self.prog.dir, name)
        with open(path + ".new", "w") as f:
            f.write(text)
        os.replace(path + ".new", path)

    def run(self, lines, timeout=15):
        self.count += 1
        mark = "; step %d" % self.count
        other = "idle_b.ini" if self.current == "idle_a.ini" else "idle_a.ini"
        self._write(other, gate(other))
        self._write(self.current, gate(other, list(lines) + [mark]))
        self.current = other
        self.prog.wait_log("[script] " + mark, timeout=timeout)
