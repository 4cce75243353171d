"""Screenshots of the same scenes drawn the fast way (one quad per surface)
and lamp by lamp (the start-up hook VELORA_LAMP_QUADS=1), and their
comparison: which pixels differ by more than one grey step and whether those
lie on lamp borders.

A run shows one scene in one window size and walks through a list of camera
poses, each without and with a pixel texture: at each step the console is
shown, "ScriptLoad step_N.ini" is typed, and that script sets the pose and the
texture, hides the console and echoes its marker.
"""

import os
import random
import re
import subprocess

import drawing_support
import harness

SURFACE_STARTS = {1: "W1/0/0", 2: "W2/0/0", 3: "W3/0/0", 4: "W4/0/0", 5: "D/0/79", 6: "B/0/0"}

# (name, Pos line, Front line): every surface seen straight and at a slant,
# near (large lamps) and far (lamps of two to four pixels), and the corners.
POSES = [
    ("start", "Pos x=7.28 y=5.6 z=2.24", "Front x=0 y=1 z=0"),
    ("W2 slanted", "Pos x=3 y=4 z=1.5", "Front x=1 y=0.4 z=0.2"),
    ("W3 far", "Pos x=9 y=10.8 z=3", "Front x=-0.2 y=-1 z=-0.1"),
    ("W4 near", "Pos x=1.2 y=6 z=2", "Front x=-1 y=0.6 z=0.3"),
    ("ceiling", "Pos x=5 y=3 z=1.2", "Front x=0.2 y=0.3 z=1"),
    ("floor", "Pos x=10 y=8 z=3.9", "Front x=-0.3 y=-0.2 z=-1"),
    ("corner W1/W2/D", "Pos x=4 y=3 z=1", "Front x=1 y=0.9 z=0.7"),
    ("corner W3/W4/B", "Pos x=11 y=8.5 z=3.6", "Front x=-1 y=-0.8 z=-0.6"),
]

_NUMBER = r"(-?\d+\.\d+)"
_TRIPLE = re.compile(r"\(%s, %s, %s\)$" % (_NUMBER, _NUMBER, _NUMBER))


def make_files(directory):
    """Writes into directory a random grey picture per surface (fixed seed,
    one pixel per lamp) and pixtex.bmp, a 64 x 64 texture with red rising to
    the right, green rising downwards and a blue bar near its top left corner,
    so a texture turned or mirrored on any surface shows."""
    rng = random.Random(11)
    for s, (columns, rows) in drawing_support.SURFACE_SIZE.items():
        greys = [[rng.randrange(256) for _ in range(columns)] for _ in range(rows)]
        ppm = os.path.join(directory, "random%d.ppm" % s)
        drawing_support.write_ppm(ppm, columns, rows, lambda x, y: (greys[y][x],) * 3)
        _convert(ppm, os.path.join(directory, "random%d.bmp" % s))
    ppm = os.path.join(directory, "pixtex.ppm")
    drawing_support.write_ppm(ppm, 64, 64, lambda x, y: (
        40 + 3 * x, 40 + 3 * y, 255 if 4 <= x < 20 and 6 <= y < 12 else 60))
    _convert(ppm, os.path.join(directory, "pixtex.bmp"))


def _convert(src, dst):
    subprocess.run(["convert", src, "-type", "TrueColor", "-compress", "none", "BMP3:" + dst],
                   check=True, stdout=subprocess.DEVNULL)


def random_scene(directory):
    """Script lines that give every lamp its random grey."""
    return ["ImageBmp %s right %s" % (SURFACE_STARTS[s], os.path.join(directory, "random%d.bmp" % s))
            for s in sorted(SURFACE_STARTS)]


def lines_scene(directory):
    """A dim room with lines in all directions (over the edges from one surface
    to the next) and text on walls, ceiling and floor."""
    del directory
    return [
        "ColorSet 30",
        "Line W1/0/3 right 368 255", "Line W1/5/31 upright 60 200", "Line W2/70/0 downleft 90 140",
        "Line D/0/0 downright 120 255", "Line B/103/79 upleft 120 180", "Line W3/50/0 down 200 90",
        "Rect W4/10/10 right 30 12 160", "Rect D/40/30 right 20 20 0",
        "TextWrite W1/10/8 right 255 0 Lamps 123",
        "TextWrite W2/4/14 right 0 220 over the edge",
        "TextWrite D/20/50 right 240 256 ceiling",
        "TextWrite B/30/20 up 200 60 floor",
    ]


SCENES = {"random": random_scene, "lines": lines_scene}


def steps(poses=None):
    """(pose name, texture on) for every step of a run, in order: all POSES,
    or those named in poses."""
    return [(pose[0], texture) for pose in POSES if poses is None or pose[0] in poses
            for texture in (False, True)]


def step_scripts(directory, poses=None):
    """The step_N.ini files of steps(poses); returns their names."""
    names = []
    for i, (pose, texture) in enumerate(steps(poses)):
        _, pos, front = next(p for p in POSES if p[0] == pose)
        tex = "PixTexLoadBmp " + os.path.join(directory, "pixtex.bmp") if texture else "PixTexUnload"
        name = "step_%d.ini" % i
        with open(os.path.join(directory, name), "w") as f:
            f.write("\n".join([pos, front, tex, "Console off", "; step %d" % i]) + "\n")
        names.append(name)
    return names


def run_scene(xserver, directory, scene, size, lamp_quads, extra=(), poses=None):
    """Runs the program on the scene in a window of size, lamp by lamp when
    lamp_quads, with the script lines extra after the scene, through
    steps(poses); returns a list with, for every step, (screenshot, eye,
    front) as the Pos and Front replies give them."""
    script = ["Console off"] + SCENES[scene](directory) + list(extra) + ["; scene ready"]
    saved = os.environ.get("VELORA_LAMP_QUADS")
    os.environ["VELORA_LAMP_QUADS"] = "1" if lamp_quads else "0"
    try:
        prog = harness.Program(xserver, args=["window=%dx%d" % size], script="\n".join(script) + "\n")
    finally:
        if saved is None:
            del os.environ["VELORA_LAMP_QUADS"]
        else:
            os.environ["VELORA_LAMP_QUADS"] = saved
    shots = []
    try:
        prog.wait_window()
        prog.wait_log("[script] ; scene ready")
        for i, name in enumerate(step_scripts(directory, poses)):
            shown = prog.count_log("[escape] => console on")
            prog.keys("Escape")
            prog.wait_log("[escape] => console on", count=shown + 1)
            prog.type_line("ScriptLoad " + os.path.join(directory, name))
            prog.wait_log("[script] ; step %d" % i)
            log = prog.log_lines()
            eye = _last_triple(log, "  position is")
            front = _last_triple(log, "  front-direction is")
            shots.append((prog.settled_screenshot(), eye, front))
        prog.keys("F4")
        prog.wait_exit()
    finally:
        prog.close()
    return shots


def _last_triple(log, prefix):
    return tuple(map(float, _TRIPLE.search([l for l in log if l.startswith(prefix)][-1]).groups()))


# Rows are compared in chunks of this many bytes (whole pixels): equal chunks are
# skipped at C speed, and only the few that differ are walked pixel by pixel.
_CHUNK = 3 * 32


def _row_differences(ra, rb, y, out, limit):
    for s in range(0, len(ra), _CHUNK):
        if ra[s:s + _CHUNK] == rb[s:s + _CHUNK]:
            continue
        for i in range(s, min(s + _CHUNK, len(ra)), 3):
            d = max(abs(ra[i] - rb[i]), abs(ra[i + 1] - rb[i + 1]), abs(ra[i + 2] - rb[i + 2]))
            if d > 1:
                out.append((i // 3, y, d))
                if len(out) > limit:
                    return


def differences(a, b, limit=None):
    """Pixels (x, y, largest channel difference) where two screenshots of the
    same size differ by more than one grey step. With a limit, stops as soon as
    more than that many are found."""
    w = a.width
    row_bytes = 3 * w
    limit = a.width * a.height if limit is None else limit
    out = []
    for y in range(a.height):
        ra = a.data[y * row_bytes:(y + 1) * row_bytes]
        rb = b.data[y * row_bytes:(y + 1) * row_bytes]
        if ra != rb:
            _row_differences(ra, rb, y, out, limit)
        if len(out) > limit:
            break
    return out


def on_lamp_border(width, height, eye, front, x, y, margin=1.5):
    """True when a point within `margin` pixels of pixel (x, y)'s centre shows
    another lamp."""
    lamp = drawing_support.lamp_at(width, height, eye, front, x, y)
    return any(drawing_support.lamp_at(width, height, eye, front, x + dx, y + dy) != lamp
               for dx in (-margin, 0, margin) for dy in (-margin, 0, margin))
