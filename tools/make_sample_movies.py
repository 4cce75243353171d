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


def movie(width, height, count, duration, value):
    """count frames of the given duration; value(frame, x, y) gives each pixel."""
    return [(duration, [[value(f, x, y) for x in range(width)] for y in range(height)]) for f in range(count)]


def band(f, x, y, count=8):
    """A bright band round the walls, centred at column f * 368 / count."""
    d = abs(x - f * ROOM_W / count)
    d = min(d, ROOM_W - d)
    dim = 40 if y < 32 else 15
    return max(dim, int(255 - d * 5)) if d < 44 else dim


def ring(f, x, y, width=40, height=20):
    r = math.hypot(x - width / 2 + 0.5, (y - height / 2 + 0.5) * 2)
    return int(127.5 + 127.5 * math.cos((r - f * 1.5) * 0.6))


BARS = ((255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "data", "movies")
    os.makedirs(out, exist_ok=True)
    made = {
        "room.bfm": mf.binary(ROOM_W, ROOM_H, movie(ROOM_W, ROOM_H, 8, 80, band),
                              info=[("title", "Band round the walls")]),
        "room.flm": mf.lights(ROOM_W, ROOM_H, movie(ROOM_W, ROOM_H, 4, 120,
                                                    lambda f, x, y: 1 if (x + y + 3 * f) % 12 < 4 else 0),
                              info=[("title", "Moving stripes")]),
        "pulse.fmm": mf.mini(40, 20, movie(40, 20, 16, 60, ring), info=[("title", "Pulse"), ("author", "sample tool")]),
        "colour.fml": mf.xml(32, 16, movie(32, 16, 10, 100, lambda f, x, y: BARS[((x + f * 2) // 8) % 4]),
                             channels=3, bits=8, info=[("title", "Colour bars")]),
        "glow4.fml": mf.xml(24, 12, movie(24, 12, 15, 80,
                                          lambda f, x, y: min(15, (f if f < 8 else 15 - f) * 2 + (x + y) % 2)),
                            bits=4, info=[("title", "Glow in 16 greys")]),
    }
    for name, data in made.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
