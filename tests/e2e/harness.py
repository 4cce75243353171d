"""Shared parts of the end-to-end tests: a private Xvfb server, one run of the
program in a temporary working directory, screenshots and key presses.

The program under test is $VELORA_BIN (default build/VeloraPreview under the
repository root), so the same tests run against a sanitizer build.
"""

import math
import os
import shutil
import signal
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BIN = os.path.abspath(os.environ.get("VELORA_BIN", os.path.join(ROOT, "build", "VeloraPreview")))
SANITIZED = os.environ.get("VELORA_SANITIZED", "") not in ("", "0")
# Sanitizer builds start and draw more slowly; stretch every wait.
SLOW = 3.0 if SANITIZED else 1.0

SCREEN = "1600x1200x24"
TIMESTAMP_LEN = len("2026-01-01 00:00:00 ")


def _sanitizer_env():
    """Environment for a sanitizer build of the program.

    Two things keep such runs usable with Mesa's llvmpipe driver:
    - the slow unwinder on malloc (fast_unwind_on_malloc=0) deadlocks inside
      LLVM's JIT (it mallocs while libgcc holds its frame-table lock), so
      malloc stacks use the fast unwinder;
    - the driver is unloaded before the leak report, which then cannot name
      its module and so cannot be suppressed; preloading it (after the ASan
      runtime, which must come first) keeps it mapped until the end.
    """
    env = {}
    asan = ""
    ldd = subprocess.run(["ldd", BIN], stdout=subprocess.PIPE, text=True).stdout
    for line in ldd.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[0].startswith("libasan"):
            asan = parts[2]
    preload = [asan] if asan else []
    for d in ("/usr/lib/x86_64-linux-gnu/dri", "/usr/lib64/dri", "/usr/lib/dri"):
        driver = os.path.join(d, "swrast_dri.so")
        if os.path.exists(driver):
            preload.append(driver)
            break
    if asan:
        env["LD_PRELOAD"] = " ".join(preload)
    options = os.environ.get("ASAN_OPTIONS", "detect_leaks=1")
    env["ASAN_OPTIONS"] = options + ":fast_unwind_on_malloc=1"
    if "LSAN_OPTIONS" not in os.environ:
        env["LSAN_OPTIONS"] = "suppressions=" + os.path.join(ROOT, "tests", "e2e", "lsan.supp")
    return env


def _display_free(n):
    return not (os.path.exists("/tmp/.X%d-lock" % n) or os.path.exists("/tmp/.X11-unix/X%d" % n))


class XServer:
    """Xvfb on the first free display number from 90 upwards."""

    def __init__(self):
        self.proc = None
        self.display = None

    def start(self):
        for n in range(90, 400):
            if not _display_free(n):
                continue
            proc = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", SCREEN, "-nolisten", "tcp"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            display = ":%d" % n
            deadline = time.time() + 10
            while time.time() < deadline and proc.poll() is None:
                if os.path.exists("/tmp/.X11-unix/X%d" % n):
                    ok = subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(os.environ, DISPLAY=display),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
                    if ok:
                        self.proc, self.display = proc, display
                        return self
                time.sleep(0.05)
            # Lost a race for this number or the server failed: try the next one.
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        raise RuntimeError("could not start Xvfb")

    def stop(self):
        if self.proc is not None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
            self.proc = None


class Image:
    """A decoded screenshot: width, height and rows of (r, g, b) bytes."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return (self.data[i], self.data[i + 1], self.data[i + 2])


def parse_ppm(raw):
    """Binary PPM (P6, maxval 255) as produced by xwdtopnm."""
    fields, pos = [], 0
    while len(fields) < 4:
        while raw[pos:pos + 1].isspace():
            pos += 1
        if raw[pos:pos + 1] == b"#":
            pos = raw.index(b"\n", pos) + 1
            continue
        end = pos
        while not raw[end:end + 1].isspace():
            end += 1
        fields.append(raw[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("not an 8-bit P6 image: %r" % fields)
    width, height = int(fields[1]), int(fields[2])
    data = raw[pos + 1:pos + 1 + 3 * width * height]
    if len(data) != 3 * width * height:
        raise ValueError("truncated PPM")
    return Image(width, height, data)


class Program:
    """One run of the program in its own temporary working directory."""

    def __init__(self, xserver, args=(), script=None, log=True, files=None):
        self.x = xserver
        self.dir = tempfile.mkdtemp(prefix="velora-e2e-")
        self.env = dict(os.environ, DISPLAY=xserver.display)
        prog_env = dict(self.env, **(_sanitizer_env() if SANITIZED else {}))
        self.log_path = os.path.join(self.dir, "session.log")
        argv = [BIN]
        if script is not None:
            with open(os.path.join(self.dir, "test.ini"), "w") as f:
                f.write(script)
            argv.append("script=test.ini")
        if log:
            argv.append("log=session.log")
        argv.extend(args)
        for name, text in (files or {}).items():
            with open(os.path.join(self.dir, name), "w") as f:
                f.write(text)
        self.stderr_path = os.path.join(self.dir, "stderr.txt")
        self._stderr = open(self.stderr_path, "w")
        self.proc = subprocess.Popen(argv, cwd=self.dir, env=prog_env,
                                     stdout=subprocess.DEVNULL, stderr=self._stderr)
        self.window = None

    # ---- process
    def wait_exit(self, timeout=20):
        return self.proc.wait(timeout=timeout * SLOW)

    def signal(self, sig):
        self.proc.send_signal(sig)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._stderr.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def stderr(self):
        self._stderr.flush()
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    # ---- log
    def log_lines(self):
        """The log's texts without their time stamps and the "Console: " source."""
        try:
            with open(self.log_path, errors="replace") as f:
                raw = f.read()
        except FileNotFoundError:
            return []
        source = "Console: "
        lines = []
        for line in raw.split("\n"):
            body = line[TIMESTAMP_LEN:]
            if body.startswith(source):
                lines.append(body[len(source):])
        return lines

    def log_raw(self):
        with open(self.log_path, "rb") as f:
            return f.read()

    def count_log(self, text):
        return sum(1 for line in self.log_lines() if line == text)

    def wait_log(self, text, timeout=15, count=1):
        """Waits until the log holds `count` lines equal to `text`."""
        deadline = time.time() + timeout * SLOW
        while time.time() < deadline:
            if self.count_log(text) >= count:
                return
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        raise AssertionError("log never showed %r; log is:\n%s" % (text, "\n".join(self.log_lines())))

    # ---- window
    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, check=True,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True).stdout

    def wait_window(self, timeout=15):
        deadline = time.time() + timeout * SLOW
        while time.time() < deadline:
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^VeloraPreview$"], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            ids = r.stdout.split()
            if ids:
                self.window = ids[0]
                return self.window
            if self.proc.poll() is not None:
                raise AssertionError("program ended before its window appeared:\n" + self.stderr())
            time.sleep(0.05)
        raise AssertionError("no window named VeloraPreview")

    def window_size(self):
        out = subprocess.run(["xwininfo", "-id", self.window], env=self.env, check=True,
                             stdout=subprocess.PIPE, text=True).stdout
        size = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            if key in ("Width", "Height"):
                size[key] = int(value)
        return size["Width"], size["Height"]

    def screenshot(self):
        xwd = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.env, check=True,
                             stdout=subprocess.PIPE).stdout
        ppm = subprocess.run(["xwdtopnm"], input=xwd, check=True, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL).stdout
        return parse_ppm(ppm)

    def settled_screenshot(self, timeout=10):
        """A screenshot once two taken in a row agree (the frame has caught up)."""
        deadline = time.time() + timeout * SLOW
        last = self.screenshot()
        while True:
            time.sleep(0.25 * SLOW)
            shot = self.screenshot()
            if shot.data == last.data or time.time() > deadline:
                return shot
            last = shot

    def focus(self):
        self.xdotool("windowfocus", "--sync", self.window)

    def keys(self, *names):
        self.focus()
        self.xdotool("key", "--delay", "40", *names)

    def type_line(self, text):
        """Types text at the console and presses Return."""
        self.focus()
        self.xdotool("type", "--delay", "20", text)
        self.xdotool("key", "Return")


# ---- the room seen from the camera, for checking screenshots

ROOM_Y = 11.2
ROOM_Z = 4.48
PITCH = 0.14


def w1_lamp_at(width, height, eye, front, px, py):
    """The W1 lamp (column, row) that window pixel centre (px, py) shows, or
    None when the ray meets another surface first. Mirrors the view's frustum
    (90 degrees across, aspect height / width) and gluLookAt with up +z."""
    f = _normalize(front)
    side = _normalize(_cross(f, (0.0, 0.0, 1.0)))
    up = _cross(side, f)
    k = height / width
    nx = (px + 0.5) / width * 2.0 - 1.0
    ny = 1.0 - (py + 0.5) / height * 2.0
    d = tuple(f[i] + nx * side[i] + ny * k * up[i] for i in range(3))
    if d[1] <= 1e-9:
        return None
    t = (ROOM_Y - eye[1]) / d[1]
    x = eye[0] + t * d[0]
    z = eye[2] + t * d[2]
    if not (0.0 <= x < 14.56 and 0.0 <= z < ROOM_Z):
        return None
    return int(math.floor(x / PITCH)), int(math.floor((ROOM_Z - z) / PITCH))


def _normalize(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


# ---- a W1 pattern that tells every lamp column apart

TOP_SHADE = 250     # W1 row 0
BOTTOM_SHADE = 5    # W1 row 31


def column_shade(c):
    """Shade of W1 column c in rows 1 to 30: 30..229, no two columns alike, and
    neighbours far apart, so a column boundary one pixel off shows."""
    return (c * 67) % 200 + 30


def w1_shade(c, r):
    if r == 0:
        return TOP_SHADE
    if r == 31:
        return BOTTOM_SHADE
    return column_shade(c)


def w1_pattern_script(ready="; pattern ready"):
    """A dark room with the pattern on W1 and the console hidden; the comment
    line `ready` is echoed once all of it is drawn."""
    lines = ["Console off", "ColorSet 0"]
    lines += ["Line W1/%d/1 down 30 %d" % (c, column_shade(c)) for c in range(104)]
    lines += ["Line W1/0/0 right 104 %d" % TOP_SHADE, "Line W1/0/31 right 104 %d" % BOTTOM_SHADE, ready]
    return "\n".join(lines) + "\n"


def check_w1_view(shot, eye, front, step=3, margin=1.5):
    """Compares a screenshot of the pattern room with what the camera pose must
    show: W1 lamps in their shades, every other surface black. Pixels within
    `margin` pixels of a lamp edge are skipped. Returns (checked, mismatches)."""
    w, h = shot.width, shot.height
    checked, bad = 0, []
    for py in range(1, h - 1, step):
        for px in range(1, w - 1, step):
            lamp = w1_lamp_at(w, h, eye, front, px, py)
            around = [w1_lamp_at(w, h, eye, front, px + dx, py + dy)
                      for dx, dy in ((-margin, 0), (margin, 0), (0, -margin), (0, margin))]
            if any(a != lamp for a in around):
                continue
            want = 0 if lamp is None else w1_shade(*lamp)
            got = shot.pixel(px, py)
            checked += 1
            if any(abs(g - want) > 1 for g in got):
                bad.append(((px, py), lamp, want, got))
    return checked, bad
