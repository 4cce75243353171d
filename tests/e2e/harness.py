"""Shared parts of the end-to-end tests: a private Xvfb server, one run of the
program in a temporary working directory, screenshots and key presses.

The program under test is $VELORA_BIN (default build/VeloraPreview under the
repository root), so the same tests run against a sanitizer build.
"""

import math
import os
import select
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


def _read_display_number(fd, deadline):
    """The display number Xvfb writes on its -displayfd pipe, or None."""
    text = b""
    while not text.endswith(b"\n") and time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.time()))
        if not ready:
            break
        chunk = os.read(fd, 64)
        if not chunk:
            break
        text += chunk
    try:
        return int(text.strip())
    except ValueError:
        return None


class XServer:
    """Xvfb on a display number that the server picks itself.

    Xvfb claims a free number through its lock file and reports it on a pipe
    once it accepts connections, so modules that start servers at the same
    moment never end up sharing one (choosing the number here and probing it
    let a second module connect to the first one's server)."""

    def __init__(self):
        self.proc = None
        self.display = None

    def start(self):
        for _ in range(3):
            read_end, write_end = os.pipe()
            # -noreset: by default the server resets when its last client leaves,
            # and a program that connects during that reset cannot open the display.
            proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN,
                                     "-nolisten", "tcp", "-noreset"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
            os.close(write_end)
            number = _read_display_number(read_end, time.time() + 20)
            os.close(read_end)
            if number is not None and proc.poll() is None:
                self.proc, self.display = proc, ":%d" % number
                return self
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

    def __init__(self, xserver, args=(), script=None, log=True, files=None, asan_options=""):
        """asan_options: more AddressSanitizer options for this run (sanitizer builds only)."""
        self.x = xserver
        self.dir = tempfile.mkdtemp(prefix="velora-e2e-")
        self.env = dict(os.environ, DISPLAY=xserver.display)
        prog_env = dict(self.env, **(_sanitizer_env() if SANITIZED else {}))
        if SANITIZED and asan_options:
            prog_env["ASAN_OPTIONS"] += ":" + asan_options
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
            # By process: the window of a program that was just killed may linger.
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid),
                                "--name", "^VeloraPreview$"], env=self.env,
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

ROOM_X = 14.56
ROOM_Y = 11.2
ROOM_Z = 4.48
PITCH = 0.14
SURFACE_NAMES = {1: "W1", 2: "W2", 3: "W3", 4: "W4", 5: "D", 6: "B"}


def view_ray(width, height, front, px, py):
    """Direction of the ray through window point (px, py) (pixel units, from
    the top left), as the view's frustum (90 degrees across, aspect height /
    width) and gluLookAt with up +z make it."""
    f = _normalize(front)
    side = _normalize(_cross(f, (0.0, 0.0, 1.0)))
    up = _cross(side, f)
    k = height / width
    nx = (px + 0.5) / width * 2.0 - 1.0
    ny = 1.0 - (py + 0.5) / height * 2.0
    return tuple(f[i] + nx * side[i] + ny * k * up[i] for i in range(3))


def room_lamp_at(width, height, eye, front, px, py):
    """The lamp (surface, column, row) that window pixel centre (px, py) shows
    from inside the room. Lamp squares as laid out by the view: walls have
    column 0 at the left seen from inside and row 0 at the top; on the ceiling
    and the floor column c spans x 0.14c..0.14(c+1) and row r spans y
    11.2-0.14(r+1)..11.2-0.14r."""
    d = view_ray(width, height, front, px, py)
    best = None
    for axis, size in ((0, ROOM_X), (1, ROOM_Y), (2, ROOM_Z)):
        if abs(d[axis]) < 1e-12:
            continue
        plane = size if d[axis] > 0 else 0.0
        t = (plane - eye[axis]) / d[axis]
        if t > 0 and (best is None or t < best[0]):
            best = (t, axis, d[axis] > 0)
    t, axis, positive = best
    x, y, z = (eye[i] + t * d[i] for i in range(3))
    fl = lambda v: int(math.floor(v / PITCH))
    row_wall = fl(ROOM_Z - z)
    if axis == 1:
        return (1, fl(x), row_wall) if positive else (3, fl(ROOM_X - x), row_wall)
    if axis == 0:
        return (2, fl(ROOM_Y - y), row_wall) if positive else (4, fl(y), row_wall)
    return (5 if positive else 6, fl(x), fl(ROOM_Y - y))


def w1_lamp_at(width, height, eye, front, px, py):
    """The W1 lamp (column, row) at window pixel (px, py), or None when the
    pixel shows another surface."""
    s, c, r = room_lamp_at(width, height, eye, front, px, py)
    return (c, r) if s == 1 else None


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


def check_view(shot, eye, front, shade_of, step=3, margin=1.5):
    """Compares a screenshot with what the camera pose must show: every lamp
    (surface, column, row) in shade_of(surface, column, row). Pixels within
    `margin` pixels of a lamp edge are skipped. Returns (checked, mismatches)."""
    w, h = shot.width, shot.height
    checked, bad = 0, []
    for py in range(1, h - 1, step):
        for px in range(1, w - 1, step):
            lamp = room_lamp_at(w, h, eye, front, px, py)
            around = [room_lamp_at(w, h, eye, front, px + dx, py + dy)
                      for dx, dy in ((-margin, 0), (margin, 0), (0, -margin), (0, margin))]
            if any(a != lamp for a in around):
                continue
            want = shade_of(*lamp)
            got = shot.pixel(px, py)
            checked += 1
            if any(abs(g - want) > 1 for g in got):
                bad.append(((px, py), lamp, want, got))
    return checked, bad


def check_w1_view(shot, eye, front, step=3, margin=1.5):
    """check_view for the room of w1_pattern_script: the pattern on W1, every
    other surface black."""
    return check_view(shot, eye, front, lambda s, c, r: w1_shade(c, r) if s == 1 else 0, step, margin)


# ---- a pattern on all six surfaces

def room_shade(s, c, r):
    """Walls: a shade per column in rows 1 to 30, row 0 at TOP_SHADE, row 31 at
    BOTTOM_SHADE. Ceiling and floor: a shade per row, column 0 at TOP_SHADE and
    column 103 at BOTTOM_SHADE. Every surface has its own sequence."""
    if s <= 4:
        return TOP_SHADE if r == 0 else BOTTOM_SHADE if r == 31 else (c * 67 + s * 31) % 200 + 30
    return TOP_SHADE if c == 0 else BOTTOM_SHADE if c == 103 else (r * 67 + s * 31) % 200 + 30


def room_pattern_script(ready="; pattern ready", extra=()):
    """Draws room_shade on every lamp with Line commands ("down" runs towards
    higher rows on walls and floor, lower rows on the ceiling; "right" always
    towards higher columns), hides the console, then runs `extra` and echoes
    `ready`."""
    lines = ["Console off", "ColorSet 0"]
    for s, columns in ((1, 104), (2, 80), (3, 104), (4, 80)):
        name = SURFACE_NAMES[s]
        lines += ["Line %s/%d/1 down 30 %d" % (name, c, room_shade(s, c, 5)) for c in range(columns)]
        lines += ["Line %s/0/0 right %d %d" % (name, columns, TOP_SHADE),
                  "Line %s/0/31 right %d %d" % (name, columns, BOTTOM_SHADE)]
    for s in (5, 6):
        name = SURFACE_NAMES[s]
        lines += ["Line %s/0/%d right 104 %d" % (name, r, room_shade(s, 5, r)) for r in range(80)]
        first = 79 if s == 5 else 0
        lines += ["Line %s/0/%d down 80 %d" % (name, first, TOP_SHADE),
                  "Line %s/103/%d down 80 %d" % (name, first, BOTTOM_SHADE)]
    lines += list(extra) + [ready]
    return "\n".join(lines) + "\n"
