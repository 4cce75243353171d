#!/usr/bin/env python3
"""Writes seed inputs for the E1.31 and Art-Net fuzz targets.

Usage: make_fuzz_seeds_bridge.py [corpus-root]
Creates <root>/sacn/ and <root>/artnet/ with good packets of every kind the
bridge reads and a few near misses, and <root>/bridge_out/ with what the
outbound bridge reads: stream frames (as length codes the target expands, see
tests/fuzz/stream_fuzz.h) and ArtPollReply packets. The default root is
tests/fuzz/corpus.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import bridge_support as bs  # noqa: E402


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def poll_reply(net, subnet, universes):
    """An ArtPollReply of 239 bytes naming output ports net:subnet:u."""
    body = bytearray(239)
    body[0:10] = b"Art-Net\x00" + struct.pack("<H", 0x2100)
    body[18], body[19], body[173] = net, subnet, len(universes)
    for i, u in enumerate(universes):
        body[174 + i] = 0x80
        body[190 + i] = (subnet << 4) | u
    return bytes(body)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "fuzz", "corpus")
    sacn = os.path.join(root, "sacn")
    artnet = os.path.join(root, "artnet")
    ramp = bytes(i % 256 for i in range(512))
    write(sacn, "full", bs.sacn_data(1, ramp, sequence=1))
    write(sacn, "short", bs.sacn_data(56, ramp[:3], priority=200, sequence=9))
    write(sacn, "empty", bs.sacn_data(2, b"", sequence=3))
    write(sacn, "synced", bs.sacn_data(3, ramp, sequence=4, sync=3))
    write(sacn, "sync", bs.sacn_sync(3, sequence=5))
    write(sacn, "terminated", bs.sacn_data(1, ramp, sequence=6, options=0x40))
    write(sacn, "preview", bs.sacn_data(1, ramp, sequence=7, options=0x80))
    write(sacn, "startcode", bs.sacn_data(1, ramp, sequence=8, start_code=0xdd))
    write(sacn, "cut", bs.sacn_data(1, ramp)[:200])
    write(artnet, "dmx", bs.artnet_dmx(1, ramp, sequence=1))
    write(artnet, "dmx-short", bs.artnet_dmx(0x7fff, ramp[:2]))
    write(artnet, "dmx-odd", bs.artnet_dmx(5, ramp[:7]))
    write(artnet, "poll", bs.artnet_poll())
    write(artnet, "poll-old", bs.artnet_poll(version=13))
    write(artnet, "other", b"Art-Net\x00\x00\x52" + bytes(12))
    out = os.path.join(root, "bridge_out")
    frame_code = 0xC000  # the target expands this length code to a frame's 41228 bytes
    write(out, "frame-ramp", struct.pack(">H", frame_code) + bs.FRAME_HEADER + bytes(range(256)))
    write(out, "frame-short", struct.pack(">H", frame_code - 1) + bs.FRAME_HEADER + b"\x80")
    write(out, "frame-bad-width", struct.pack(">H", frame_code) + b"#T&f" + struct.pack(">HHHH", 112, 367, 1, 255))
    write(out, "header-only", bs.FRAME_HEADER)
    write(out, "poll-reply", poll_reply(0, 0, [1, 2, 3, 4]))
    write(out, "poll-reply-subnet", poll_reply(0, 3, [0, 1]))
    write(out, "poll-reply-net", poll_reply(0x7f, 15, [15]))


if __name__ == "__main__":
    main()
