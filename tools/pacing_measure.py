#!/usr/bin/env python3
"""What frame pacing saves: the demo at 1024 x 768 run twice side by side in
one private Xvfb, once with maxfps=60 (or the first argument) and once with
maxfps=0, each in its own copy of data/ listening on a free port.

For each run: CPU-seconds (user + system of every thread, from /proc/PID/stat)
and frames shown (buffer swaps, counted by the preload library
tools/swap_counter.cpp) over the measuring time, then the delay from an
Escape key press to the first screenshot that shows the console toggled
(screenshots take some 20 to 50 ms each, so this is coarse).

Usage: python3 tools/pacing_measure.py [maxfps] [seconds]
Needs build/VeloraPreview (or VELORA_BIN) and a C++ compiler.
"""

import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import harness  # noqa: E402

WIDTH, HEIGHT = 1024, 768
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
GREY = (192, 192, 192)


def build_swap_counter(folder):
    lib = os.path.join(folder, "swap_counter.so")
    subprocess.run(["c++", "-shared", "-fPIC", "-O2", "-o", lib, os.path.join(ROOT, "tools", "swap_counter.cpp"),
                    "-ldl"], check=True)
    return lib


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class DemoRun:
    def __init__(self, xs, lib, maxfps, x):
        self.maxfps = maxfps
        self.dir = tempfile.mkdtemp(prefix="velora-pacing-")
        data = os.path.join(self.dir, "data")
        shutil.copytree(os.path.join(ROOT, "data"), data)
        ini = os.path.join(data, "VeloraPreview.ini")
        with open(ini) as f:
            text = f.read()
        with open(ini, "w") as f:
            f.write(text.replace("StreamRecvStart 127.0.0.1:2323", "StreamRecvStart 127.0.0.1:%d" % free_udp_port()))
        self.swaps = os.path.join(self.dir, "swaps.txt")
        self.env = dict(os.environ, DISPLAY=xs.display)
        env = dict(self.env, LD_PRELOAD=lib, SWAP_COUNT_FILE=self.swaps)
        self.stderr = open(os.path.join(self.dir, "stderr.txt"), "w+")
        self.proc = subprocess.Popen([harness.BIN, "window=%dx%d" % (WIDTH, HEIGHT), "maxfps=%d" % maxfps],
                                     cwd=data, env=env, stdout=subprocess.DEVNULL, stderr=self.stderr)
        self.window = None
        self.x = x

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True).stdout

    def place(self):
        deadline = time.time() + 20
        while time.time() < deadline and not self.window:
            ids = self.xdotool("search", "--onlyvisible", "--pid", str(self.proc.pid), "--name", "^VeloraPreview$").split()
            self.window = ids[0] if ids else None
            time.sleep(0.1)
        if not self.window:
            raise RuntimeError("no window for maxfps=%d" % self.maxfps)
        self.xdotool("windowmove", "--sync", self.window, str(self.x), "0")

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime, stime

    def swap_count(self):
        with open(self.swaps) as f:
            return int(f.read().split()[0])

    def screenshot(self):
        xwd = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.env, check=True,
                             stdout=subprocess.PIPE).stdout
        ppm = subprocess.run(["xwdtopnm"], input=xwd, check=True, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL).stdout
        return harness.parse_ppm(ppm)

    def console_shown(self, shot):
        h = shot.height
        frame = [(0, h - 10), (1, h - 100), (255, h - 50), (100, h - 1), (100, h - 256), (254, h - 200)]
        return all(shot.pixel(x, y) == GREY for x, y in frame)

    def key_delay(self):
        """Seconds from an Escape press to the first screenshot that shows it."""
        before = self.console_shown(self.screenshot())
        self.xdotool("windowfocus", "--sync", self.window)
        start = time.time()
        self.xdotool("key", "Escape")
        while time.time() - start < 5:
            if self.console_shown(self.screenshot()) != before:
                return time.time() - start
        return float("nan")

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.stderr.seek(0)
        line = self.stderr.read().strip()
        self.stderr.close()
        shutil.rmtree(self.dir, ignore_errors=True)
        return line


def main():
    maxfps = int(sys.argv[1]) if len(sys.argv) > 1 else 60
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    harness.SCREEN = "2100x800x24"
    build_dir = tempfile.mkdtemp(prefix="velora-swaps-")
    xs = harness.XServer().start()
    runs = []
    try:
        lib = build_swap_counter(build_dir)
        runs = [DemoRun(xs, lib, maxfps, 0), DemoRun(xs, lib, 0, WIDTH + 40)]
        for r in runs:
            r.place()
        time.sleep(5)  # past start-up and the first frames
        start = [(r.cpu_seconds(), r.swap_count()) for r in runs]
        t0 = time.time()
        time.sleep(seconds)
        took = time.time() - t0
        end = [(r.cpu_seconds(), r.swap_count()) for r in runs]
        figures = []
        for r, (c0, s0), (c1, s1) in zip(runs, start, end):
            cpu, frames = c1 - c0, s1 - s0
            figures.append(cpu)
            print("maxfps=%d: %.1f CPU-seconds in %.1f s (%.0f %% of one core), %d frames shown, %.1f frames/s"
                  % (r.maxfps, cpu, took, 100.0 * cpu / took, frames, frames / took))
        print("CPU-seconds of maxfps=%d against maxfps=0: %.1f %%" % (maxfps, 100.0 * figures[0] / figures[1]))
        for r in runs:
            delays = [r.key_delay() for _ in range(6)]
            print("maxfps=%d: Escape to screen %s ms (median %.0f ms; screenshots themselves take tens of ms)"
                  % (r.maxfps, " ".join("%.0f" % (1000 * d) for d in delays), 1000 * statistics.median(delays)))
    finally:
        for r in runs:
            print("maxfps=%d said: %s" % (r.maxfps, r.close()))
        xs.stop()
        shutil.rmtree(build_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
