#!/usr/bin/env python3
"""Runs the demo script (data/VeloraPreview.ini) under a private Xvfb and saves
one frame of it as a PNG, by default docs/screenshot.png for the README.

Usage: python3 tests/e2e/demo_screenshot.py [OUTPUT.png]
The program is $VELORA_BIN (default build/VeloraPreview); ImageMagick's
convert writes the PNG.
"""

import os
import subprocess
import sys

import harness

# The demo line after which the frame is taken: the camera has stepped back and
# looks at the front wall with its name and the bands round the room.
SHOT_AFTER = "[script] Front x=-0.2 y=1 z=0.18"


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(harness.ROOT, "docs", "screenshot.png"))
    with open(os.path.join(harness.ROOT, "data", "VeloraPreview.ini")) as f:
        demo = f.read()
    x = harness.XServer().start()
    try:
        prog = harness.Program(x, args=["window=800x600"], files={"VeloraPreview.ini": demo})
        try:
            prog.wait_window()
            prog.wait_log(SHOT_AFTER, timeout=30)
            shot = prog.settled_screenshot()
            header = b"P6\n%d %d\n255\n" % (shot.width, shot.height)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            subprocess.run(["convert", "ppm:-", out], input=header + shot.data, check=True)
        finally:
            prog.close()
    finally:
        x.stop()
    print("wrote", out)


if __name__ == "__main__":
    main()
