#!/usr/bin/env python3
"""Writes seed inputs for the E1.31 and Art-Net fuzz targets.

Usage: make_fuzz_seeds_bridge.py [corpus-root]
Creates <root>/sacn/ and <root>/artnet/ with good packets of every kind the
bridge reads and a few near misses. The default root is tests/fuzz/corpus.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import bridge_support as bs  # noqa: E402


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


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


if __name__ == "__main__":
    main()
