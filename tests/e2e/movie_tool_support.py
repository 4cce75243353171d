"""Helpers for the velora-movie tests: running the tool, ffmpeg and ImageMagick
in a scratch folder, reading .bfm movies, and ffmpeg's own grey decoding."""

import os
import struct
import subprocess

import harness
import headless_support

TOOL = os.path.join(os.path.dirname(harness.BIN), "velora-movie")


def run(*args, cwd=None, env=None):
    """(exit status, stdout, stderr) of velora-movie with args."""
    run_env = dict(headless_support.headless_env(), **(env or {}))
    proc = subprocess.run([TOOL] + [str(a) for a in args], cwd=cwd, env=run_env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=120 * harness.SLOW)
    return proc.returncode, proc.stdout, proc.stderr


def ffmpeg(*args, cwd=None):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"] + list(args), cwd=cwd,
                   check=True, timeout=120)


def ffmpeg_grey(path, width, height, vf=None, extra=()):
    """ffmpeg's own decoding of path to grey frames of width x height: a list of bytes."""
    chain = vf or "scale=%d:%d" % (width, height)
    raw = subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin"] + list(extra)
                         + ["-i", path, "-vf", chain, "-fps_mode", "passthrough", "-f", "rawvideo",
                            "-pix_fmt", "gray", "-"], stdout=subprocess.PIPE, check=True, timeout=120).stdout
    n = width * height
    return [raw[i:i + n] for i in range(0, len(raw) - n + 1, n)]


def read_bfm(path):
    """(width, height, max_value, [(duration, bytes)]) of a one-channel .bfm file."""
    with open(path, "rb") as f:
        data = f.read()
    magic, height, width, channels, max_value = struct.unpack(">IHHHH", data[:12])
    assert magic == 0x23542666 and channels == 1
    offset = struct.unpack(">I", data[20:24])[0]
    assert data[offset:offset + 4] == b"frms"
    pos, n, frames = offset + 4, width * height, []
    while pos + 2 + n <= len(data):
        frames.append((struct.unpack(">H", data[pos:pos + 2])[0], data[pos + 2:pos + 2 + n]))
        pos += 2 + n
    return width, height, max_value, frames


def pts_times(path):
    """ffprobe's presentation times (seconds) of the video frames of path."""
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "frame=pts_time", "-of", "csv=p=0", path], stdout=subprocess.PIPE, text=True,
                         check=True).stdout
    return [float(t.strip().strip(",")) for t in out.split() if t.strip().strip(",")]
