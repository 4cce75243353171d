"""Pictures for the texture tests, made with ImageMagick's convert and
libjpeg-turbo's cjpeg, what ImageMagick scales them to, and the on-screen
colour that a lamp with a pixel texture must show (the texture sampled
linearly with repeat, as the view's textures are set up)."""

import math
import os
import random
import subprocess

import harness


def make_pictures(directory):
    """Writes the test pictures into directory:
    half.bmp     64 x 64, left half white, right half black
    quads.jpg    64 x 64 baseline JPEG: white, black, black, white quarters
    blocks.bmp   150 x 110 blocks of 10 x 10 random colours (fixed seed)
    blocks.jpg   the same through cjpeg at quality 95
    red.bmp      1024 x 768 plain red, a background
    damaged.bmp  half.bmp cut inside its pixel rows
    damaged.jpg  quads.jpg cut inside its tables"""
    run = lambda *cmd: subprocess.run(cmd, cwd=directory, check=True, stdout=subprocess.DEVNULL)
    run("convert", "-size", "64x64", "xc:black", "-fill", "white", "-draw", "rectangle 0,0 31,63",
        "-type", "TrueColor", "-compress", "none", "BMP3:half.bmp")
    run("convert", "-size", "64x64", "xc:black", "-fill", "white", "-draw", "rectangle 0,0 31,31",
        "-draw", "rectangle 32,32 63,63", "-type", "TrueColor", "ppm:quads.ppm")
    run("cjpeg", "-quality", "95", "-outfile", "quads.jpg", "quads.ppm")
    rng = random.Random(7)
    with open(os.path.join(directory, "cells.ppm"), "wb") as f:
        f.write(b"P6\n15 11\n255\n" + bytes(rng.randrange(256) for _ in range(15 * 11 * 3)))
    run("convert", "cells.ppm", "-scale", "150x110!", "-type", "TrueColor", "-compress", "none", "BMP3:blocks.bmp")
    run("convert", "blocks.bmp", "ppm:blocks.ppm")
    run("cjpeg", "-quality", "95", "-sample", "1x1", "-outfile", "blocks.jpg", "blocks.ppm")
    run("convert", "-size", "1024x768", "xc:red", "-type", "TrueColor", "-compress", "none", "BMP3:red.bmp")
    with open(os.path.join(directory, "half.bmp"), "rb") as f:
        data = f.read()
    with open(os.path.join(directory, "damaged.bmp"), "wb") as f:
        f.write(data[:len(data) // 2])
    with open(os.path.join(directory, "quads.jpg"), "rb") as f:
        data = f.read()
    with open(os.path.join(directory, "damaged.jpg"), "wb") as f:
        f.write(data[:150])


def scaled_rgb(path, width, height):
    """ImageMagick's area-averaging -scale of a file: rows of (r, g, b)."""
    raw = subprocess.run(["convert", path, "-scale", "%dx%d!" % (width, height), "-depth", "8", "rgb:-"],
                         check=True, stdout=subprocess.PIPE).stdout
    return [[tuple(raw[3 * (y * width + x):3 * (y * width + x) + 3]) for x in range(width)] for y in range(height)]


def sample_linear(texels, s, t):
    """The texture at coordinates (s, t), bilinear, repeating, texel centres
    at (i + 0.5) / size; row 0 of texels is t = 0."""
    h, w = len(texels), len(texels[0])
    u, v = s * w - 0.5, t * h - 0.5
    i0, j0 = math.floor(u), math.floor(v)
    a, b = u - i0, v - j0
    out = []
    for ch in range(3):
        p = lambda i, j: texels[j % h][i % w][ch]
        out.append((1 - a) * (1 - b) * p(i0, j0) + a * (1 - b) * p(i0 + 1, j0)
                   + (1 - a) * b * p(i0, j0 + 1) + a * b * p(i0 + 1, j0 + 1))
    return out


def w1_texture_coords(width, height, eye, front, px, py):
    """W1 lamp (column, row) under window pixel centre (px, py) and the
    texture coordinates there: s along the lamp's row from its left edge, t
    down from its top edge, both 0 to 1; None when the pixel shows another
    surface."""
    d = harness.view_ray(width, height, front, px, py)
    if d[1] <= 0:
        return None
    lamp = harness.w1_lamp_at(width, height, eye, front, px, py)
    if lamp is None:
        return None
    k = (harness.ROOM_Y - eye[1]) / d[1]
    x, z = eye[0] + k * d[0], eye[2] + k * d[2]
    c, r = lamp
    return c, r, x / harness.PITCH - c, (harness.ROOM_Z - z) / harness.PITCH - r
