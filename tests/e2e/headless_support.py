"""Runs of the program in its headless mode ("render="), with no X server in
reach: DISPLAY is removed from the environment. Frames are read back with
ImageMagick's convert, videos are counted with ffprobe."""

import glob
import os
import shutil
import subprocess
import tempfile

import harness


def headless_env():
    """The environment without any display, plus the sanitizer settings."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
    if harness.SANITIZED:
        env.update(harness._sanitizer_env())
        # The error tests expect exactly one line on standard error.
        env["LSAN_OPTIONS"] = env.get("LSAN_OPTIONS", "") + ":print_suppressions=0"
    return env


class Render:
    """One headless run in its own temporary folder; `dir` is its working
    directory, `rc` its exit status and `stderr` what it wrote there."""

    def __init__(self, args, script=None, files=None, folders=(), env=None, wrapper=(), timeout=120,
                 prepare=None):
        """prepare: called with the working directory before the run (to make
        files with real tools)."""
        self.dir = tempfile.mkdtemp(prefix="velora-render-")
        for name in folders:
            os.makedirs(os.path.join(self.dir, name))
        argv = list(wrapper) + [harness.BIN]
        if script is not None:
            with open(os.path.join(self.dir, "show.ini"), "w") as f:
                f.write(script)
            argv.append("script=show.ini")
        for name, text in (files or {}).items():
            with open(os.path.join(self.dir, name), "w") as f:
                f.write(text)
        argv.extend(args)
        if prepare is not None:
            prepare(self.dir)
        run_env = dict(headless_env(), **(env or {}))
        proc = subprocess.run(argv, cwd=self.dir, env=run_env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True,
                              timeout=timeout * harness.SLOW)
        self.rc, self.stderr = proc.returncode, proc.stderr

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def listing(self, folder="out"):
        """Every name in folder (hidden ones included), sorted."""
        return sorted(os.listdir(self.path(folder)))

    def frames(self, folder="out"):
        return sorted(glob.glob(self.path(folder, "frame-*.png")))

    def frame(self, n, folder="out"):
        return self.path(folder, "frame-%06d.png" % n)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def small_disk_wrapper(folder, options):
    """A command prefix that runs the program with a tmpfs mounted on `folder`
    (relative to the working directory) with mount `options` ("size=200k",
    "ro"), in a mount namespace of its own, so a full or read-only disk is
    real and nothing outside the run sees it. What the disk held at the end is
    copied to `folder`.seen."""
    shell = ('mkdir -p "$0" && mount -t tmpfs -o %s tmpfs "$0" || exit 99; '
             '"$@"; rc=$?; cp -a "$0" "$0.seen"; exit $rc' % options)
    return ["unshare", "-rm", "sh", "-c", shell, folder]


def can_mount_small_disk():
    r = subprocess.run(["unshare", "-rm", "sh", "-c", "d=$(mktemp -d) && mount -t tmpfs -o size=64k tmpfs $d"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return r.returncode == 0


def read_png(path):
    """A PNG decoded by ImageMagick into a harness.Image."""
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, stdout=subprocess.PIPE).stdout
    return harness.parse_ppm(ppm)


def png_is_complete(path):
    """True when libpng-independent tools read the whole file without complaint."""
    r = subprocess.run(["pngtopnm", path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return r.returncode == 0 and not r.stderr


def video_info(path):
    """(frames counted by decoding, width, height, codec) as ffprobe sees them."""
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                          "-show_entries", "stream=nb_read_frames,width,height,codec_name",
                          "-of", "default=noprint_wrappers=1", path],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    fields = dict(line.split("=", 1) for line in out.split())
    return int(fields["nb_read_frames"]), int(fields["width"]), int(fields["height"]), fields["codec_name"]


def frame_time(n, fps):
    """The program time frame n (counted from 1) shows."""
    return (n - 1) / fps


def max_difference(a, b):
    """The largest difference of any channel of any pixel of two same-sized images."""
    assert (a.width, a.height) == (b.width, b.height), "sizes differ"
    return max(abs(x - y) for x, y in zip(a.data, b.data))
