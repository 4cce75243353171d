"""Helpers for the drawing tests: which lamp of any surface a window pixel
shows, the font table read from room/font.cpp, picture files made with
ImageMagick and cjpeg, and the screenshot for the documentation.

Run as a program to make that screenshot:
    python3 tests/e2e/drawing_support.py docs/drawing.png
"""

import math
import os
import re
import struct
import subprocess
import sys

import harness

PITCH = 0.14
SIZE_X, SIZE_Y, SIZE_Z = 14.56, 11.2, 4.48
# Columns and rows of the surfaces 1..6 (W1, W2, W3, W4, D, B).
SURFACE_SIZE = {1: (104, 32), 2: (80, 32), 3: (104, 32), 4: (80, 32), 5: (104, 80), 6: (104, 80)}


# ---- the room seen from the camera

def _basis(front):
    f = harness._normalize(front)
    side = harness._normalize(harness._cross(f, (0.0, 0.0, 1.0)))
    up = harness._cross(side, f)
    return f, side, up


def _surface_point(surface, p):
    """(column, row) of the lamp under point p, which lies on that surface."""
    x, y, z = p
    if surface == 1:
        c, r = x / PITCH, (SIZE_Z - z) / PITCH
    elif surface == 2:
        c, r = (SIZE_Y - y) / PITCH, (SIZE_Z - z) / PITCH
    elif surface == 3:
        c, r = (SIZE_X - x) / PITCH, (SIZE_Z - z) / PITCH
    elif surface == 4:
        c, r = y / PITCH, (SIZE_Z - z) / PITCH
    else:
        c, r = x / PITCH, (SIZE_Y - y) / PITCH
    cols, rows = SURFACE_SIZE[surface]
    return min(max(int(math.floor(c)), 0), cols - 1), min(max(int(math.floor(r)), 0), rows - 1)


def lamp_at(width, height, eye, front, px, py):
    """The lamp (surface, column, row) that window pixel centre (px, py) shows
    from the camera pose: the frustum is 90 degrees across with aspect
    height / width, the view is gluLookAt with up +z, the eye inside the box."""
    f, side, up = _basis(front)
    k = height / width
    nx = (px + 0.5) / width * 2.0 - 1.0
    ny = 1.0 - (py + 0.5) / height * 2.0
    d = tuple(f[i] + nx * side[i] + ny * k * up[i] for i in range(3))
    best = None
    for surface, axis, plane in ((1, 1, SIZE_Y), (2, 0, SIZE_X), (3, 1, 0.0), (4, 0, 0.0), (5, 2, SIZE_Z), (6, 2, 0.0)):
        if abs(d[axis]) < 1e-12:
            continue
        t = (plane - eye[axis]) / d[axis]
        if t > 0 and (best is None or t < best[0]):
            best = (t, surface)
    t, surface = best
    return (surface,) + _surface_point(surface, tuple(eye[i] + t * d[i] for i in range(3)))


def check_view(shot, eye, front, shade_of, tolerance=1, step=2, margin=1.5):
    """Compares a screenshot with what the camera must show: every lamp in the
    grey shade_of(surface, column, row) gives, or in any grey of a range when it
    gives a pair (lowest, highest). Pixels within `margin` pixels of a lamp edge
    are skipped. Returns (lamps seen, mismatches); each mismatch is
    ((px, py), lamp, wanted shade, pixel)."""
    w, h = shot.width, shot.height
    seen, bad = set(), []
    for py in range(1, h - 1, step):
        for px in range(1, w - 1, step):
            lamp = lamp_at(w, h, eye, front, px, py)
            if any(lamp_at(w, h, eye, front, px + dx, py + dy) != lamp
                   for dx, dy in ((-margin, 0), (margin, 0), (0, -margin), (0, margin))):
                continue
            want = shade_of(*lamp)
            lo, hi = want if isinstance(want, tuple) else (want, want)
            got = shot.pixel(px, py)
            seen.add(lamp)
            if max(got) - min(got) > tolerance or any(g < lo - tolerance or g > hi + tolerance for g in got):
                bad.append(((px, py), lamp, want, got))
    return seen, bad


# ---- the font

_GLYPH_ROW = re.compile(r"^\s*\{((?:\s*0x[0-9a-fA-F]{2}\s*,?){15})\}\s*,?\s*//\s*(\d+)")


def read_font(path=os.path.join(harness.ROOT, "room", "font.cpp")):
    """FONT_GLYPHS as a list of 256 lists of 15 row bytes, read from the C table."""
    glyphs = {}
    with open(path) as f:
        for line in f:
            m = _GLYPH_ROW.match(line)
            if m:
                glyphs[int(m.group(2))] = [int(v, 16) for v in re.findall(r"0x[0-9a-fA-F]{2}", m.group(1))]
    if sorted(glyphs) != list(range(256)):
        raise ValueError("font table in %s does not hold 256 numbered glyphs" % path)
    return [glyphs[i] for i in range(256)]


def text_dots(font, text, column, row):
    """W1 lamps (column, row) -> True for foreground, False for background, of a
    text written to the right from W1/column/row (it must fit on W1)."""
    dots = {}
    for i, ch in enumerate(text.encode("cp1252")):
        for bit in range(8):
            for r in range(15):
                dots[(column + 8 * i + bit, row + r)] = bool(font[ch][r] & (0x80 >> bit))
    return dots


# ---- pictures

def write_ppm(path, width, height, colour_at):
    """A binary PPM whose pixel (x, y) has the (r, g, b) colour_at(x, y)."""
    data = bytearray(b"P6\n%d %d\n255\n" % (width, height))
    for y in range(height):
        for x in range(width):
            data += bytes(colour_at(x, y))
    with open(path, "wb") as f:
        f.write(data)


def run(*argv, cwd=None):
    subprocess.run(list(argv), cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def bmp_header(path):
    """(info header size, width, height, bits per pixel) of a BMP file."""
    with open(path, "rb") as f:
        data = f.read(54)
    size, width, height, _, bits = struct.unpack_from("<IiiHH", data, 14)
    return size, width, height, bits


def huge_bmp(path, width, height, bits=24):
    """A well-formed 40-byte-header BMP claiming width x height pixels, followed
    by only one row of pixel bytes."""
    row = (abs(width) * bits // 8 + 3) // 4 * 4
    palette = b"\0\0\0\0" * 256 if bits == 8 else b""
    offset = 54 + len(palette)
    head = b"BM" + struct.pack("<IHHI", offset + row, 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, 0, 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(head + info + palette + b"\x80" * min(row, 1 << 16))


def jpeg_with_size(src, path, width, height):
    """A copy of a baseline JPEG whose frame header claims another size."""
    with open(src, "rb") as f:
        data = bytearray(f.read())
    i = 2
    while i + 4 <= len(data):
        if data[i] != 0xFF:
            raise ValueError("no frame header in %s" % src)
        marker = data[i + 1]
        length = struct.unpack_from(">H", data, i + 2)[0]
        if marker in (0xC0, 0xC1, 0xC2):
            struct.pack_into(">HH", data, i + 5, height, width)
            with open(path, "wb") as f:
                f.write(data)
            return
        i += 2 + length
    raise ValueError("no frame header in %s" % src)


# ---- the screenshot for the documentation

DOC_EYE = (6.0, 1.5, 2.3)
DOC_FRONT = (0.47, 0.88, 0.0)


def doc_script(picture):
    """The rose in grey on W1, a text and two lines running from W1 over the
    corner onto W2."""
    return "\n".join([
        "Console off",
        "ColorSet 0",
        "ImageJpg W1/30/1 right %s" % picture,
        "TextWrite W1/80/2 right 255 0 VELORA",
        "Line W1/78/21 right 68 200",
        "Line W1/78/24 right 68 110",
        "Pos x=%f y=%f z=%f" % DOC_EYE,
        "Front x=%f y=%f z=%f" % DOC_FRONT,
        "; picture ready",
    ]) + "\n"


def make_doc_shot(out_png):
    """Starts the program under Xvfb, draws text, two lines folding over the
    W1/W2 corner and the rose in grey on W2, and saves the view as a PNG."""
    xs = harness.XServer().start()
    try:
        rose = os.path.join(harness.ROOT, "data", "pictures", "rose.jpg")
        prog = harness.Program(xs, args=["window=800x600"], script=doc_script(rose))
        try:
            prog.wait_window()
            prog.wait_log("[script] ; picture ready")
            shot = prog.settled_screenshot()
            ppm = out_png + ".ppm"
            with open(ppm, "wb") as f:
                f.write(b"P6\n%d %d\n255\n" % (shot.width, shot.height) + shot.data)
            run("convert", ppm, out_png)
            os.remove(ppm)
            prog.keys("F4")
            prog.wait_exit()
        finally:
            prog.close()
    finally:
        xs.stop()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: drawing_support.py OUT.png")
    make_doc_shot(os.path.abspath(sys.argv[1]))
