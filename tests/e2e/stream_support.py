"""Helpers for the stream tests: free loopback ports, the velora-stream tool as
a sender or proxy with its output read line by line, the unfolded frame's
layout onto the room's lamps, and Pixel read-backs of every lamp.

Everything here sends only to loopback addresses (127.0.0.0/8)."""

import os
import re
import signal
import socket
import subprocess
import threading
import time

import harness

TOOL = os.path.join(os.path.dirname(harness.BIN), "velora-stream")
SURFACES = {1: "W1", 2: "W2", 3: "W3", 4: "W4", 5: "D", 6: "B"}
SIZES = {1: (104, 32), 2: (80, 32), 3: (104, 32), 4: (80, 32), 5: (104, 80), 6: (104, 80)}
PIXEL_LINE = re.compile(r"^  pixel (W1|W2|W3|W4|D|B)/(\d+)/(\d+) has now got color (\d+)$")
NAMES = {v: k for k, v in SURFACES.items()}


def free_port(host="127.0.0.1"):
    """A UDP port on host that was free a moment ago."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((host, 0))
    port = s.getsockname()[1]
    s.close()
    return port


def frame_source(surface, x, y):
    """The frame (row, column) whose byte lands on lamp (surface, x, y)."""
    if surface == 1:
        return 40 + y, x
    if surface == 2:
        return 40 + y, 104 + x
    if surface == 3:
        return 40 + y, 184 + x
    if surface == 4:
        return 40 + y, 288 + x
    if surface == 5:
        return (39 - y, x) if y < 40 else (y - 40, 287 - x)
    return (72 + y, x) if y < 40 else (151 - y, 287 - x)


def pattern_value(f, c, n=0):
    """velora-stream's test pattern at frame row f, column c of frame n."""
    return (2 * c + 3 * f + 4 * (n % 64)) % 256


def all_lamps():
    for s in range(1, 7):
        w, h = SIZES[s]
        for y in range(h):
            for x in range(w):
                yield s, x, y


def pixel_lines(lamps=None):
    return ["Pixel %s/%d/%d" % (SURFACES[s], x, y) for s, x, y in (lamps or all_lamps())]


def read_back(log_lines):
    """{(surface, x, y): shade} from the Pixel reports among log_lines."""
    out = {}
    for line in log_lines:
        m = PIXEL_LINE.match(line)
        if m:
            out[(NAMES[m.group(1)], int(m.group(2)), int(m.group(3)))] = int(m.group(4))
    return out


class Tool:
    """One run of velora-stream; its output lines are collected as they come."""

    def __init__(self, *args):
        self.proc = subprocess.Popen([TOOL] + [str(a) for a in args], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        self.out = []
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.proc.stdout:
            with self._lock:
                self.out.append(line.rstrip("\n"))

    def lines(self, prefix=""):
        with self._lock:
            return [line for line in self.out if line.startswith(prefix)]

    def wait_lines(self, prefix, count=1, timeout=10):
        deadline = time.time() + timeout * harness.SLOW
        while time.time() < deadline:
            got = self.lines(prefix)
            if len(got) >= count:
                return got
            if self.proc.poll() is not None and not self._reader.is_alive():
                break
            time.sleep(0.02)
        raise AssertionError("velora-stream never printed %d x %r; it printed %r, stderr %r"
                             % (count, prefix, self.lines(), self.stderr_now()))

    def stderr_now(self):
        if self.proc.poll() is None:
            return "(running)"
        return self.proc.stderr.read() if not self.proc.stderr.closed else ""

    def _close(self):
        self._reader.join(timeout=5)
        for f in (self.proc.stdout, self.proc.stderr):
            if f is not None and not f.closed and not self._reader.is_alive():
                f.close()

    def wait(self, timeout=20):
        rc = self.proc.wait(timeout=timeout * harness.SLOW)
        self._reader.join(timeout=5)
        return rc

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._close()


def send(*args):
    """velora-stream send with args; waits for it to finish and checks it did."""
    t = Tool("send", *args)
    rc = t.wait()
    error = t.stderr_now()
    t.stop()
    if rc != 0:
        raise AssertionError("velora-stream send %r failed: %s" % (args, error))
    return t


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0
