#!/usr/bin/env python3
"""Writes seed inputs for the stream fuzz targets.

Usage: make_fuzz_seeds_stream.py [corpus-root]
Creates <root>/stream_datagram/ (datagrams, and short inputs that the target
repeats up to a length given in their first two bytes) and <root>/stream_address/
(address texts). The default root is tests/fuzz/corpus next to this tool.
"""
import os
import struct
import sys

HEADER = b"#T&f" + struct.pack(">HHHH", 112, 368, 1, 255)


def repeated(length, body):
    """An input the datagram target expands to `length` bytes of `body` repeated."""
    return struct.pack(">H", length) + body


def datagram_seeds():
    frame_code = 0xC000  # the target maps this length code to 41228 bytes
    return {
        "frame_zero": repeated(frame_code, HEADER + bytes(36)),
        "frame_ramp": repeated(frame_code + 72, HEADER + bytes(range(256))),
        "short_by_one": repeated(frame_code - 1, HEADER + b"\x80"),
        "bad_height": repeated(frame_code, b"#T&f" + struct.pack(">HHHH", 111, 368, 1, 255)),
        "bad_channels": repeated(frame_code, b"#T&f" + struct.pack(">HHHH", 112, 368, 3, 255)),
        "header_only": HEADER,
        "subscribe": b"BBBB" + bytes(8),
        "cancel": b"BBBC" + bytes(8),
        "empty": b"",
    }


ADDRESSES = [
    "", "2323", ":2323", "0.0.0.0:2323", "127.0.0.1:99999", "127.0.0.1:abc", "192.168.0.5",
    "10.1.1.1:4242", "127.1:6", "0x7f.0.0.1:7", "017.0.0.1: 8", "1.2.3.4:-1", "1.2.3.4:+5",
    "255.255.255.255:1", "1.2.3.4.5:6", "4294967295:9", "a.b.c.d:1", "1.2.3.4 :5",
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "fuzz", "corpus")
    out = os.path.join(root, "stream_datagram")
    os.makedirs(out, exist_ok=True)
    for name, data in datagram_seeds().items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    out = os.path.join(root, "stream_address")
    os.makedirs(out, exist_ok=True)
    for i, text in enumerate(ADDRESSES):
        with open(os.path.join(out, "address_%02d" % i), "wb") as f:
            f.write(text.encode())


if __name__ == "__main__":
    main()
