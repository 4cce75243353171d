#!/usr/bin/env python3
"""Measures, with the real programs, the time from a lamp change in a running
preview to its E1.31 packet on the wire.

Usage: measure_change_to_wire.py [changes] [publishrate] [gap]
A preview under its own Xvfb receives stream frames and publishes what it
shows (publish=) to velora-stream bridge --out, which sends E1.31 unicast to a
socket of this script on a loopback address of its own. Each change is one
stream frame with every lamp at a new value, sent at a random moment (0 to gap
publish periods, default 2.4, after the one before arrived); the time
runs from sending it to the arrival of universe 1 with that value. The change
therefore includes the preview's idle pass that takes the frame in. Prints the
median and the 90th percentile next to the target of two publish periods.
Programs: $VELORA_BIN (default build/VeloraPreview) and velora-stream next to it.
"""
import os
import random
import select
import socket
import statistics
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import bridge_support as bs  # noqa: E402
import harness  # noqa: E402
import stream_support  # noqa: E402


def wait_value(sink, value, timeout=2.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        r, _, _ = select.select([sink], [], [], 0.05)
        while r:
            data = sink.recv(2048)
            # Universe 1 (bytes 113-114) carrying the value in its first slot.
            if len(data) > 126 and struct.unpack(">H", data[113:115])[0] == 1 and data[126] == value:
                return time.monotonic()
            r, _, _ = select.select([sink], [], [], 0)
    return None


def main():
    changes = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    rate = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    gap = float(sys.argv[3]) if len(sys.argv) > 3 else 2.4
    xserver = harness.XServer().start()
    host = bs.loopback_host()
    sink = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sink.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
    sink.bind((host, 0))  # a free port: the bridge sends there instead of 5568
    out_port = stream_support.free_port()
    bridge = bs.Bridge("--out", "--listen", "127.0.0.1:%d" % out_port, "--sacn-to", "%s:%d" % sink.getsockname())
    preview = None
    try:
        bridge.wait_ready()
        preview = bs.Preview(xserver, args=["publish=127.0.0.1:%d" % out_port, "publishrate=%d" % rate])
        tx = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        times = []
        for i in range(changes):
            time.sleep(random.uniform(0, gap / rate))
            value = i % 250 + 1
            frame = bs.FRAME_HEADER + bytes([value]) * (bs.FRAME_SIZE - 12)
            t0 = time.monotonic()
            tx.sendto(frame, ("127.0.0.1", preview.port))
            t1 = wait_value(sink, value)
            if t1 is not None:
                times.append(t1 - t0)
        times.sort()
        print("changes %d, arrived %d, publishrate %d, gaps up to %.1f periods" % (changes, len(times), rate, gap))
        print("change to wire: median %.1f ms, 90th percentile %.1f ms, target under %.1f ms"
              % (statistics.median(times) * 1000, times[len(times) * 9 // 10] * 1000, 2000.0 / rate))
    finally:
        if preview is not None:
            preview.close()
        bridge.stop()
        sink.close()
        xserver.stop()


if __name__ == "__main__":
    main()
