"""Writers for the four movie file formats, shared by the sample-movie tool,
the fuzz seed tool and the end-to-end tests.

A movie here is (width, height, frames, info) where frames is a list of
(duration_ms, values) and values is a list of rows, each a list of pixels; a
pixel is an int (one channel) or a tuple of channel values.
"""

import struct


def _pixels(value):
    return value if isinstance(value, (tuple, list)) else (value,)


def lights(width, height, frames, info=(), newline="\n"):
    """.flm: rows of 0 and 1 (a pixel is lit when its value is not 0)."""
    out = ["# FlarionLights Movie %dx%d" % (width, height)]
    out += ["# %s = %s" % kv for kv in info]
    for duration, rows in frames:
        out.append("@ %d" % duration)
        out += ["".join("1" if v else "0" for v in row) for row in rows]
    return (newline.join(out) + newline).encode("latin-1")


def mini(width, height, frames, info=(), newline="\n"):
    """.fmm: rows of decimal numbers 0..255 separated by blanks."""
    out = ["# FlarionMini Movie %dx%d" % (width, height)]
    out += ["# %s = %s" % kv for kv in info]
    for duration, rows in frames:
        out.append("@ %d" % duration)
        out += [" ".join(str(v) for v in row) for row in rows]
    return (newline.join(out) + newline).encode("latin-1")


def xml(width, height, frames, channels=1, bits=8, info=()):
    """.fml: one row element per pixel row, each value as (bits + 3) // 4 hex digits."""
    digits = min((bits + 3) // 4, 5)
    out = ['<?xml version="1.0" encoding="ISO-8859-1"?>',
           '<flm width="%d" height="%d" channels="%d" bits="%d" version="1.0">' % (width, height, channels, bits),
           "<header>"]
    out += ["<%s>%s</%s>" % (k, v, k) for k, v in info]
    out.append("</header>")
    for duration, rows in frames:
        out.append('<frame duration="%d">' % duration)
        for row in rows:
            out.append("<row>" + "".join("%0*X" % (digits, c) for v in row for c in _pixels(v)) + "</row>")
        out.append("</frame>")
    out.append("</flm>")
    return ("\n".join(out) + "\n").encode("latin-1")


def binary(width, height, frames, channels=1, max_value=255, info=()):
    """.bfm: the 24-byte header, info subheaders, "frms" and the frame records."""
    subs = b""
    for k, v in info:
        data = k.encode("latin-1") + b"\0" + v.encode("latin-1") + b"\0"
        subs += b"info" + struct.pack(">H", 6 + len(data)) + data
    head = struct.pack(">IHHHH8xI", 0x23542666, height, width, channels, max_value, 24 + len(subs))
    body = bytearray(b"frms")
    for duration, rows in frames:
        body += struct.pack(">H", duration)
        for row in rows:
            for v in row:
                body += bytes(_pixels(v))
    return head + subs + bytes(body)
