#!/usr/bin/env python3
"""Writes the sample movies of the demo script into data/movies/ (or the folder
given as the first argument), one or more in each of the four formats:

  room.bfm    368 x 112, 8 frames: a bright band running round the four walls
  room.flm    368 x 112, 4 frames: one-bit diagonal stripes moving on
  pulse.fmm    40 x 20, 16 frames: rings growing from the middle
  colour.fml   32 x 16, 10 frames: three channels (red, green, blue bars), so
               the slot's conversion to one grey channel shows
  glow4.fml    24 x 12, 15 frames: 4-bit values (maximum 15) rising and falling

Room-sized movies are 368 columns wide (the four walls W1 to W4 side by side)
and 112 rows high (32 wall rows and 80 more that run on over the floor when the
movie stands at W1/0/0 with direction right).
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import movie_formats as mf  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOM_W, ROOM_H = 368, 112


def room_band(count):
    frames = []
    for f in range(count):
        centre = f * ROOM_W / count
        rows = []
        for y in range(ROOM_H):
            dim = 40 if y < 32 else 15
            row = []
            for x in range(ROOM_W):
                d = abs(x - centre)
                d = min(d, ROOM_W - d)
                row.append(max(dim, int(255 - d * 5)) if d < 44 else dim)
            rows.append(row)
        frames.append((80, rows))
    return frames


def room_stripes(count):
    return [(120, [[1 if (x + y + 3 * f) % 12 < 4 else 0 for x in range(ROOM_W)] for y in range(ROOM_H)])
            for f in range(count)]


def pulse(width, height, count):
    frames = []
    for f in range(count):
        rows = []
        for y in range(height):
            row = []
            for x in range(width):
                r = math.hypot(x - width / 2 + 0.5, (y - height / 2 + 0.5) * 2)
                row.append(int(127.5 + 127.5 * math.cos((r - f * 1.5) * 0.6)))
            rows.append(row)
        frames.append((60, rows))
    return frames


def colour_bars(width, height, count):
    frames = []
    for f in range(count):
        rows = []
        for y in range(height):
            row = []
            for x in range(width):
                bar = ((x + f * 2) // 8) % 4
                row.append(((255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255))[bar])
            rows.append(row)
        frames.append((100, rows))
    return frames


def glow(width, height, count):
    frames = []
    for f in range(count):
        level = f if f < 8 else 15 - f
        frames.append((80, [[min(15, level * 2 + (x + y) % 2) for x in range(width)] for y in range(height)]))
    return frames


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "data", "movies")
    os.makedirs(out, exist_ok=True)
    made = {
        "room.bfm": mf.binary(ROOM_W, ROOM_H, room_band(8), info=[("title", "Band round the walls")]),
        "room.flm": mf.lights(ROOM_W, ROOM_H, room_stripes(4), info=[("title", "Moving stripes")]),
        "pulse.fmm": mf.mini(40, 20, pulse(40, 20, 16), info=[("title", "Pulse"), ("author", "sample tool")]),
        "colour.fml": mf.xml(32, 16, colour_bars(32, 16, 10), channels=3, bits=8, info=[("title", "Colour bars")]),
        "glow4.fml": mf.xml(24, 12, glow(24, 12, 15), bits=4, info=[("title", "Glow in 16 greys")]),
    }
    for name, data in made.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
