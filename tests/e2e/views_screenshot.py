#!/usr/bin/env python3
"""Runs the demo script under a private Xvfb and saves one screenshot of each
view for the README: docs/view-net.png, docs/view-outside.png and
docs/view-guides.png (the room view with the guides on, F3).

Usage: python3 tests/e2e/views_screenshot.py [FOLDER]
The program is $VELORA_BIN (default build/VeloraPreview); ImageMagick's
convert writes the PNG files.
"""

import os
import subprocess
import sys

import demo_screenshot
import harness


def save(shot, path):
    header = b"P6\n%d %d\n255\n" % (shot.width, shot.height)
    subprocess.run(["convert", "ppm:-", path], input=header + shot.data, check=True)
    print("wrote", path)


def press(prog, key, line):
    before = prog.count_log(line)
    prog.keys(key)
    prog.wait_log(line, count=before + 1)
    return prog.settled_screenshot(timeout=2)


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(harness.ROOT, "docs"))
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(harness.ROOT, "data", "VeloraPreview.ini")) as f:
        demo = f.read()
    x = harness.XServer().start()
    try:
        prog = harness.Program(x, args=["window=800x600", "view=net"], files={"VeloraPreview.ini": demo})
        try:
            prog.wait_window()
            prog.wait_log(demo_screenshot.SHOT_AFTER, timeout=30)
            save(prog.settled_screenshot(timeout=2), os.path.join(out, "view-net.png"))
            save(press(prog, "F2", "[f2] => view outside"), os.path.join(out, "view-outside.png"))
            press(prog, "F2", "[f2] => view room")
            save(press(prog, "F3", "[f3] => guides on"), os.path.join(out, "view-guides.png"))
        finally:
            prog.close()
    finally:
        x.stop()


if __name__ == "__main__":
    main()
