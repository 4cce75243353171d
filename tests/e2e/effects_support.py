"""Independent models of the effects for the end-to-end tests, and helpers to
read lamps back from the running program.

The room model here is written from the rules of the box alone (surface sizes,
the edge table, the clockwise cycle of directions); it shares no code with the
program. On top of it: Life as a sparse set of live cells, the ticker window,
the tracking cross and the mapping animation.

Run as a program to make the effects screenshot for the README:
    python3 tests/e2e/effects_support.py docs/effects.png
"""

import math
import os
import re
import subprocess
import sys

import drawing_support as ds
import harness

SIZE = {1: (104, 32), 2: (80, 32), 3: (104, 32), 4: (80, 32), 5: (104, 80), 6: (104, 80)}
NAMES = {1: "W1", 2: "W2", 3: "W3", 4: "W4", 5: "D", 6: "B"}
CODES = {v: k for k, v in NAMES.items()}
DIRS = {"downleft": 1, "down": 2, "downright": 3, "left": 4, "right": 6, "upleft": 7, "up": 8, "upright": 9}
DX = {1: -1, 2: 0, 3: 1, 4: -1, 6: 1, 7: -1, 8: 0, 9: 1}
DY = {1: 1, 2: 1, 3: 1, 4: 0, 6: 0, 7: -1, 8: -1, 9: -1}
CYCLE = [2, 1, 4, 7, 8, 9, 6, 3]

# (surface, edge) -> (to, column(nx, ny), row(nx, ny), turn); edges L R T B are
# column -1, column = width, row -1, row = height.
EDGES = {
    (1, "L"): (4, lambda x, y: 79, lambda x, y: y, 0), (1, "R"): (2, lambda x, y: 0, lambda x, y: y, 0),
    (1, "T"): (5, lambda x, y: x, lambda x, y: 0, 0), (1, "B"): (6, lambda x, y: x, lambda x, y: 0, 0),
    (2, "L"): (1, lambda x, y: 103, lambda x, y: y, 0), (2, "R"): (3, lambda x, y: 0, lambda x, y: y, 0),
    (2, "T"): (5, lambda x, y: 103, lambda x, y: x, -2), (2, "B"): (6, lambda x, y: 103, lambda x, y: x, 2),
    (3, "L"): (2, lambda x, y: 79, lambda x, y: y, 0), (3, "R"): (4, lambda x, y: 0, lambda x, y: y, 0),
    (3, "T"): (5, lambda x, y: 103 - x, lambda x, y: 79, 4), (3, "B"): (6, lambda x, y: 103 - x, lambda x, y: 79, 4),
    (4, "L"): (3, lambda x, y: 103, lambda x, y: y, 0), (4, "R"): (1, lambda x, y: 0, lambda x, y: y, 0),
    (4, "T"): (5, lambda x, y: 0, lambda x, y: 79 - x, 2), (4, "B"): (6, lambda x, y: 0, lambda x, y: 79 - x, -2),
    (5, "T"): (1, lambda x, y: x, lambda x, y: 0, 0), (5, "B"): (3, lambda x, y: 103 - x, lambda x, y: 0, 4),
    (5, "L"): (4, lambda x, y: 79 - y, lambda x, y: 0, -2), (5, "R"): (2, lambda x, y: y, lambda x, y: 0, 2),
    (6, "T"): (1, lambda x, y: x, lambda x, y: 31, 0), (6, "B"): (3, lambda x, y: 103 - x, lambda x, y: 31, 4),
    (6, "L"): (4, lambda x, y: 79 - y, lambda x, y: 31, 2), (6, "R"): (2, lambda x, y: y, lambda x, y: 31, -2),
}


def rotate(d, n):
    if n % 8 == 0:
        return d
    if d not in CYCLE:
        return 0
    return CYCLE[(CYCLE.index(d) + n) % 8]


def step(lamp, d):
    """(next lamp or None, next direction) one lamp from lamp along d."""
    if lamp is None or d not in DX:
        return None, 0
    s, x, y = lamp
    w, h = SIZE[s]
    nx = x + DX[d]
    ny = y + (-DY[d] if s == 5 else DY[d])
    x_in, y_in = 0 <= nx < w, 0 <= ny < h
    if x_in and y_in:
        return (s, nx, ny), d
    if not x_in and not y_in:
        return None, 0
    edge = ("L" if nx < 0 else "R") if not x_in else ("T" if ny < 0 else "B")
    to, fx, fy, turn = EDGES[(s, edge)]
    return (to, fx(nx, ny), fy(nx, ny)), rotate(d, turn)


def lamp_name(lamp):
    s, x, y = lamp
    return "%s/%d/%d" % (NAMES[s], x, y)


def all_lamps():
    for s in range(1, 7):
        w, h = SIZE[s]
        for y in range(h):
            for x in range(w):
                yield (s, x, y)


# ---- reading lamps back through the Pixel command

PIXEL_LINE = re.compile(r"^  pixel (W1|W2|W3|W4|D|B)/(\d+)/(\d+) has now got color (\d+)$")


def pixel_reads(lamps):
    return ["Pixel " + lamp_name(l) for l in lamps]


def read_back(log_lines, after):
    """Lamp -> shade from the Pixel reports between the log line `after` (its
    last occurrence) and the next comment line a script echoes ("[script] ;")."""
    start = max(i for i, line in enumerate(log_lines) if line == after)
    shades = {}
    for line in log_lines[start + 1:]:
        if line.startswith("[script] ;"):
            break
        m = PIXEL_LINE.match(line)
        if m:
            shades[(CODES[m.group(1)], int(m.group(2)), int(m.group(3)))] = int(m.group(4))
    return shades


# ---- Life, sparse: the set of live lamps

def life_neighbours(lamp):
    out = []
    for d in (1, 2, 3, 4, 6, 7, 8, 9):
        q, _ = step(lamp, d)
        if q is not None:
            out.append(q)
    return out


def life_generation(live):
    counts = {}
    for lamp in live:
        for q in life_neighbours(lamp):
            counts[q] = counts.get(q, 0) + 1
    return {q for q, n in counts.items() if n == 3 or (n == 2 and q in live)}


def life_shade(lamp, live, ever, start_shade=255):
    """Shade of a lamp on a black room that began with the lamps `ever[0]` at
    start_shade: alive 192 + low bits, dead its low bits (63 for a lamp that
    started at 255 and has died, 0 for any other)."""
    low = (start_shade & 63) if lamp in ever else 0
    return 192 + low if lamp in live else low


# ---- tickers

def ticker_window(font, text, width, now, ref=0.0, speed=1.0):
    """Per window column: None for a blank column, else the 15 dots (True =
    foreground) of the text column shown there."""
    text = text.encode("cp1252")
    columns = 8 * len(text)
    period = columns + width
    a = (now - ref) * speed + 0.5
    q = a / period
    t = math.trunc(q)
    pos = int(period * (q - t)) if a >= 0 else int(period * (q - t + 1))
    lead, skip = (width - pos, 0) if pos < width else (0, pos - width)
    out = []
    for i in range(width):
        k = i - lead + skip
        if i < lead or k >= columns:
            out.append(None)
        else:
            ch, bit = text[k // 8], k % 8
            out.append([bool(font[ch][r] & (0x80 >> bit)) for r in range(15)])
    return out


# ---- tracking

def tracking_centre(x, y):
    k = 7.142857142857142
    c = min(max(int(x * k), 0), 103) if x * k > -1 else 0
    r = min(max(int(80 - y * k), 0), 79) if 80 - y * k > -1 else 0
    return (6, c, r)


def tracking_mark(centre, size, fg, bg):
    """Lamp -> shade of the cross, in drawing order (later writes win)."""
    out = {}

    def put(lamp, shade):
        if lamp is not None and shade < 256:
            out[lamp] = shade

    put(centre, fg)
    for n in (0, 2, 4, 6):
        p, d = centre, rotate(1, n)
        for j in range(size):
            p, d = step(p, d)
            tip = j == size - 1
            if not tip:
                put(p, fg)
            if bg >= 256:
                continue
            if tip:
                put(p, bg)
            turns = (3, -3) if tip else (3, -3, 2, -2)
            for t in turns:
                put(step(p, rotate(d, t))[0], bg)
    return out


# ---- the mapping animation

def float_mod(a, b):
    q = a / b
    t = math.trunc(q)
    return b * (q - t) if a >= 0 else b * (q - t + 1)


def anim_base(m, s, x, y):
    wide, narrow = s in (1, 3), s in (2, 4)
    if m == 0:
        if wide:
            return x / 103 + y / 31 - 1
        if narrow:
            return y / 31 - x / 79
        return -abs(x / 103 + y / 79 - 1) if s == 5 else abs(x / 103 - y / 79)
    if m == 1:
        if wide:
            return abs(2 * x / 103 - 1) + abs(2 * y / 31 - 1) - 1
        if narrow:
            return abs(2 * x / 79 - 1) + abs(2 * y / 31 - 1) - 1
        return abs(2 * x / 103 - 1) + abs(2 * y / 79 - 1) - 1
    if m == 2:
        return 1 - 2 * x / 79 if narrow else 2 * x / 103 - 1
    if m == 3:
        return 2 * y / 31 - 1 if (wide or narrow) else 2 * y / 79 - 1
    return 0.0


def anim_fold(v, m):
    if m not in (1, 2):
        return v
    t = float_mod((5 if m == 1 else 9) * v + 1, 4) - 1
    return 2 - t if t > 1 else t


def anim_shift(v, n, m):
    if m == 1:
        return float_mod(v + 1 + n / 8, 2) - 1
    if m == 2:
        t = float_mod(v + 1 + n / 8, 4) - 1
        return 2 - t if t > 1 else t
    return v


def anim_shade(maps, frame, lamp):
    s, x, y = lamp
    post = anim_fold(anim_shift(anim_fold(anim_base(maps[0], s, x, y), maps[1]), frame & 31, maps[2]), maps[3])
    return int((post + 1) * 127.5) & 0xFF


# ---- the screenshot for the documentation

DOC_EYE = (7.28, 6.3, 4.2)
DOC_FRONT = (0.0, 0.45, -0.89)


def doc_script():
    """A striped animation over the whole room, a ticker along the foot of W1
    and one on the floor, and the tracking cross under the viewer."""
    return "\n".join([
        "Console off",
        "AnimStart 1 1 2 0 0.1",
        "TickerText 0 +++ VeloraPreview: tickers, Game of Life, worms, animation, tracking +++",
        "TickerPos 0 W1/0/17 right 104",
        "TickerSpeed 0 24",
        "TickerStat 0 on",
        "TickerText 1 scrolling text folds over every edge of the room",
        "TickerPos 1 B/0/10 right 104",
        "TickerColor 1 0 255",
        "TickerSpeed 1 30",
        "TickerStat 1 on",
        "Pos x=%f y=%f z=%f" % DOC_EYE,
        "Front x=%f y=%f z=%f" % DOC_FRONT,
        "TrackingStart 6 255 0",
        "Time 20",
        "ScriptWaitRel 1.5",
        "; picture ready",
    ]) + "\n"


def make_doc_shot(out_png):
    """Runs doc_script under a private Xvfb and saves the frame as a PNG (the
    tickers move, so the frame is taken as it comes, not settled)."""
    xs = harness.XServer().start()
    prog = None
    try:
        prog = harness.Program(xs, args=["window=800x600"], script=doc_script())
        prog.wait_window()
        prog.wait_log("[script] ; picture ready", timeout=30)
        shot = prog.screenshot()
        ppm = b"P6\n%d %d\n255\n" % (shot.width, shot.height) + shot.data
        subprocess.run(["convert", "ppm:-", out_png], input=ppm, check=True)
    finally:
        if prog is not None:
            prog.close()
        xs.stop()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: effects_support.py OUT.png")
    make_doc_shot(os.path.abspath(sys.argv[1]))
