#!/usr/bin/env python3
"""Writes small movie files as seed inputs for the movie reader fuzzers into
<root>/movie_lights/, movie_mini/, movie_xml/ and movie_binary/; the root is
the first argument, by default tests/fuzz/corpus (not committed)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import movie_formats as mf  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def frames(width, height, count, top=255):
    return [(40 * (i + 1), [[(x * 37 + y * 11 + i * 5) % (top + 1) for x in range(width)] for y in range(height)])
            for i in range(count)]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "tests", "fuzz", "corpus")
    info = [("title", "Seed"), ("author", "tools")]
    seeds = {
        "movie_lights": {
            "small.flm": mf.lights(5, 3, frames(5, 3, 2, 1), info),
            "crlf.flm": mf.lights(4, 2, frames(4, 2, 2, 1), newline="\r\n"),
            "odd.flm": b"\n #FlarionLightsMovie3x2 tail\n# key =\nvalue\n  @ 0\n 0110x1\n@ 100000\n11\n111111\n",
        },
        "movie_mini": {
            "small.fmm": mf.mini(5, 3, frames(5, 3, 2), info),
            "crlf.fmm": mf.mini(3, 2, frames(3, 2, 1), newline="\r\n"),
            "forms.fmm": b"# FlarionMini Movie 6x2\n@ 7\n255 0x80 010 7\t256 300\nFace 12\n0X1f 0x x5 1234567890\n",
        },
        "movie_xml": {
            "grey.fml": mf.xml(4, 3, frames(4, 3, 2), info=info),
            "colour4.fml": mf.xml(3, 2, [(50, [[(15, 0, 7)] * 3] * 2)], channels=3, bits=4),
            "bits12.fml": mf.xml(2, 2, frames(2, 2, 1, 4095), bits=12),
            "odd.fml": b'<flm height="1" width="2" bits="0"><frame x><emailrow>12<row>3 4</row><frameset duration="9">'
                       b'<row >5</row><description>year = 2004</description><title></title>',
        },
        "movie_binary": {
            "small.bfm": mf.binary(4, 3, frames(4, 3, 2), info=info),
            "colour.bfm": mf.binary(2, 2, [(10, [[(1, 2, 3), (4, 5, 6)]] * 2)], channels=3, max_value=15),
            "zero.bfm": mf.binary(0, 2, [(1, [])] * 3),
        },
    }
    for target, files in seeds.items():
        d = os.path.join(root, target)
        os.makedirs(d, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
