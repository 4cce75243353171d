#!/usr/bin/env python3
"""Writes seed inputs for the timestamps fuzz target: logs of ffmpeg's
showinfo filter as velora-movie reads them (steady and variable frame rates,
missing timestamps, error lines).

Usage: make_fuzz_seeds_timestamps.py [corpus-root]
Creates <root>/timestamps/. The default root is tests/fuzz/corpus next to this tool.
"""
import os
import sys

PREFIX = "[Parsed_showinfo_2 @ 0x5596]"


def frame(n, pts, time_base=30):
    return "%s n:%4d pts:%7d pts_time:%-8s pos: -1 fmt:gray sar:1/1 s:368x112 i:P iskey:1 type:I" % (
        PREFIX, n, pts, "%g" % (pts / time_base))


def seeds():
    config = PREFIX + " config in time_base: 1/30, frame_rate: 30/1"
    steady = [config] + [frame(n, n) for n in range(8)]
    variable = [PREFIX + " config in time_base: 1/1000, frame_rate: 0/0"]
    variable += [frame(n, t, 1000) for n, t in enumerate((0, 100, 250, 300, 699))]
    return {
        "steady": "\n".join(steady) + "\n",
        "variable": "\r\n".join(variable) + "\r\n",
        "nopts": PREFIX + " n:   0 pts: NOPTS pts_time:NOPTS\n" + frame(1, 3) + "\n",
        "backwards": "\n".join(frame(n, t) for n, t in enumerate((9, 3, 3, 100000))),
        "error": "clip.mp4: Invalid data found when processing input\n",
        "huge": PREFIX + " n: 0 pts_time:1e308\n" + PREFIX + " n: 1 pts_time:-1e308\n",
    }


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "fuzz",
                                                               "corpus")
    folder = os.path.join(root, "timestamps")
    os.makedirs(folder, exist_ok=True)
    for name, text in seeds().items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
