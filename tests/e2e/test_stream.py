"""The stream receiver in the running program, fed by velora-stream over real
loopback sockets: frames read back lamp by lamp and seen on screen, malformed
and short datagrams dropped, queued frames, the proxy's subscribe and cancel
requests at their times, strangers ignored under a proxy, the failed-start
message, the cancel on SIGTERM and SIGINT, and a flood that leaves the program
responsive. Only 127.0.0.1 and 127.0.0.2 are used."""

import os
import signal
import socket
import sys
import tempfile
import time
import unittest

import drawing_support as ds
import harness
import stream_support as ss

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import movie_formats  # noqa: E402

XSERVER = None
SLOW = harness.SLOW
READY = "  trying to receive stream"


def setUpModule():
    global XSERVER
    XSERVER = harness.XServer().start()


def tearDownModule():
    XSERVER.stop()


def wait(seconds):
    return "ScriptWaitRel %g" % (seconds * SLOW)


class StreamCase(unittest.TestCase):
    def start(self, lines, asan_options=""):
        prog = harness.Program(XSERVER, args=["window=640x480"], script="\n".join(lines) + "\n",
                               asan_options=asan_options)
        self.addCleanup(prog.close)
        return prog

    def tool(self, *args):
        t = ss.Tool(*args)
        self.addCleanup(t.stop)
        return t

    def proxy(self, port, *args, host="127.0.0.1"):
        t = self.tool("proxy", port, "--bind", host, *args)
        t.wait_lines("proxy listening on %s:%d" % (host, port))
        return t

    def finish(self, prog):
        self.assertEqual(prog.wait_exit(), 0, prog.stderr())

    def assert_room(self, got, want, lamps=None):
        """got: read-back {lamp: shade}; want: lamp -> shade."""
        lamps = list(lamps or ss.all_lamps())
        missing = [lamp for lamp in lamps if lamp not in got]
        self.assertEqual(missing[:5], [], "lamps never read back")
        bad = [(lamp, got[lamp], want(*lamp)) for lamp in lamps if got[lamp] != want(*lamp)]
        self.assertEqual(bad[:8], [], "%d lamps differ" % len(bad))


CORNERS = [(s, x, y) for s in range(1, 7) for x in (0, ss.SIZES[s][0] - 1) for y in (0, ss.SIZES[s][1] - 1)]
CORNERS += [(5, 0, 40), (5, 103, 39), (6, 0, 40), (6, 103, 39)]  # the halves' seams


class FramesTest(StreamCase):
    def test_pattern_frames_read_back_on_every_lamp_and_show_on_screen(self):
        port = ss.free_port()
        prog = self.start(["Console off", "StreamRecvStart 127.0.0.1:%d" % port, wait(2)] + ss.pixel_lines()
                          + ["; read back", "ScriptStop"])
        prog.wait_log(READY)
        self.tool("send", "127.0.0.1:%d" % port, "--still", "--rate", 50)
        prog.wait_log("[script] ; read back", timeout=60)
        want = lambda s, x, y: ss.pattern_value(*ss.frame_source(s, x, y))
        self.assert_room(ss.read_back(prog.log_lines()), want)
        # What the frames put on the lamps is what is drawn.
        prog.wait_window()
        shot = prog.settled_screenshot()
        seen, bad = ds.check_view(shot, (7.28, 5.6, 2.24), (0.0, 1.0, 0.0), want)
        self.assertGreater(len(seen), 1000)
        self.assertEqual(bad[:8], [], "%d pixels differ" % len(bad))
        prog.keys("F4")
        self.finish(prog)

    def test_malformed_and_short_datagrams_are_dropped(self):
        port = ss.free_port()
        target = "127.0.0.1:%d" % port
        prog = self.start(["StreamRecvStart " + target, wait(2)] + ss.pixel_lines(CORNERS) + ["; first", wait(2)]
                          + ss.pixel_lines(CORNERS) + ["; second", "Exit"])
        prog.wait_log(READY)
        ss.send(target, "--shade", 10, "--count", 1)
        for kind in ("magic", "height", "width", "channels", "maxval"):
            ss.send(target, "--shade", 200, "--count", 1, "--bad", kind)
        for size in (41227, 12, 11, 0):
            ss.send(target, "--shade", 200, "--count", 1, "--size", size)
        prog.wait_log("[script] ; first")
        first = ss.read_back(prog.log_lines())
        self.assert_room(first, lambda s, x, y: 10, CORNERS)
        ss.send(target, "--shade", 60, "--count", 1, "--size", 41300)  # longer: the rest is ignored
        self.finish(prog)
        lines = prog.log_lines()
        second = ss.read_back(lines[lines.index("[script] ; first"):])
        self.assert_room(second, lambda s, x, y: 60, CORNERS)

    def test_two_queued_frames_leave_the_second(self):
        port = ss.free_port()
        target = "127.0.0.1:%d" % port
        prog = self.start(["StreamRecvStart " + target, wait(3)] + ss.pixel_lines() + ["Exit"])
        prog.wait_log(READY)
        # Stopped, the program cannot read: both frames wait in its socket.
        prog.signal(signal.SIGSTOP)
        try:
            ss.send(target, "--count", 1)
            ss.send(target, "--shade", 90, "--count", 1)
        finally:
            prog.signal(signal.SIGCONT)
        self.finish(prog)
        self.assert_room(ss.read_back(prog.log_lines()), lambda s, x, y: 90)

    def test_a_movie_file_is_sent_scaled_into_the_frame(self):
        # A 4-bit .bfm of two frames, 368 x 112: the sender scales its values
        # to 0..255 (15 -> 255) and sends the frames in order at their durations.
        frames = [(300, [[(c + f) % 16 for c in range(368)] for f in range(112)]),
                  (300, [[15 - (c + f) % 16 for c in range(368)] for f in range(112)])]
        path = os.path.join(tempfile.mkdtemp(prefix="velora-stream-movie-"), "show.bfm")
        with open(path, "wb") as f:
            f.write(movie_formats.binary(368, 112, frames, max_value=15))
        self.addCleanup(os.rmdir, os.path.dirname(path))
        self.addCleanup(os.unlink, path)
        port = ss.free_port()
        target = "127.0.0.1:%d" % port
        prog = self.start(["StreamRecvStart " + target, wait(2)] + ss.pixel_lines(CORNERS) + ["; first", wait(2)]
                          + ss.pixel_lines(CORNERS) + ["; second", "Exit"])
        prog.wait_log(READY)
        ss.send(target, "--movie", path, "--count", 1)
        prog.wait_log("[script] ; first")
        first = ss.read_back(prog.log_lines())
        self.assert_room(first, lambda s, x, y: sum(ss.frame_source(s, x, y)) % 16 * 17, CORNERS)
        ss.send(target, "--movie", path, "--count", 2)
        self.finish(prog)
        lines = prog.log_lines()
        second = ss.read_back(lines[lines.index("[script] ; first"):])
        self.assert_room(second, lambda s, x, y: (15 - sum(ss.frame_source(s, x, y)) % 16) * 17, CORNERS)

    def test_a_missing_movie_file_is_an_error(self):
        t = ss.Tool("send", "127.0.0.1:9", "--movie", "/nonexistent/show.fmm")
        self.assertEqual(t.wait(), 1)
        self.assertIn("movie /nonexistent/show.fmm could not be loaded", t.stderr_now())
        t.stop()


class ProxyTest(StreamCase):
    def test_requests_at_start_every_ten_seconds_and_cancel_on_stop(self):
        port, proxy_port = ss.free_port(), ss.free_port()
        proxy = self.proxy(proxy_port, "--shade", 77, "--still", "--rate", 20)
        # Each step runs the clock on by about 0.8 s (times SLOW) before the next
        # one; the edges just before and after a renewal are the unit tests' part.
        steps = [("7", 1), ("10.05", 2), ("15", 2), ("20.1", 3), ("25", 3)]
        lines = ["Time 0", "StreamRecvStart 127.0.0.1:%d 127.0.0.1:%d" % (port, proxy_port), wait(1.5),
                 "Pixel W1/5/5", "Pixel D/0/0"]
        for clock, _ in steps:
            lines += ["Time " + clock, wait(0.3), "; at " + clock, wait(0.5)]
        lines += ["StreamRecvStop", wait(1), "; stopped", "Exit"]
        prog = self.start(lines)
        subscribe = "subscribe from 127.0.0.1:%d" % port
        proxy.wait_lines(subscribe)
        for clock, count in steps:
            prog.wait_log("[script] ; at " + clock, timeout=30)
            if count > 1:
                proxy.wait_lines(subscribe, count)
            time.sleep(0.2 * SLOW)
            self.assertEqual(len(proxy.lines(subscribe)), count, "at clock " + clock)
        self.finish(prog)
        self.assertEqual(proxy.lines("subscribe") + proxy.lines("cancel"),
                         [subscribe] * 3 + ["cancel from 127.0.0.1:%d" % port])
        self.assertEqual(ss.read_back(prog.log_lines()), {(1, 5, 5): 77, (5, 0, 0): 77})  # the proxy's frames

    def test_a_new_start_cancels_before_it_subscribes_and_exit_cancels(self):
        first, second, proxy_port = ss.free_port(), ss.free_port(), ss.free_port()
        proxy = self.proxy(proxy_port)
        prog = self.start(["StreamRecvStart 127.0.0.1:%d 127.0.0.1:%d" % (first, proxy_port), wait(0.5),
                           "StreamRecvStart 127.0.0.1:%d 127.0.0.1:%d" % (second, proxy_port), wait(0.5),
                           "Exit"])
        self.finish(prog)
        proxy.wait_lines("cancel", 2)
        self.assertEqual([line for line in proxy.lines() if not line.startswith("proxy")],
                         ["subscribe from 127.0.0.1:%d" % first, "cancel from 127.0.0.1:%d" % first,
                          "subscribe from 127.0.0.1:%d" % second, "cancel from 127.0.0.1:%d" % second])

    def test_frames_from_a_stranger_are_ignored_while_a_proxy_is_in_use(self):
        port, proxy_port = ss.free_port(), ss.free_port("127.0.0.2")
        proxy = self.proxy(proxy_port, "--shade", 80, "--still", "--rate", 20, host="127.0.0.2")
        target = "127.0.0.1:%d" % port
        prog = self.start(["StreamRecvStart %s 127.0.0.2:%d" % (target, proxy_port), wait(2.5)]
                          + ss.pixel_lines(CORNERS) + ["Exit"])
        prog.wait_log(READY)
        proxy.wait_lines("subscribe from " + target)
        self.tool("send", target, "--shade", 200, "--rate", 100)  # from 127.0.0.1
        self.finish(prog)
        self.assert_room(ss.read_back(prog.log_lines()), lambda s, x, y: 80, CORNERS)

    def test_sigterm_and_sigint_end_with_a_cancel(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(sig=sig):
                port, proxy_port = ss.free_port(), ss.free_port()
                proxy = self.proxy(proxy_port)
                prog = self.start(["StreamRecvStart 127.0.0.1:%d 127.0.0.1:%d" % (port, proxy_port),
                                   "ScriptWaitRel 600"])
                proxy.wait_lines("subscribe from 127.0.0.1:%d" % port)
                prog.signal(sig)
                self.finish(prog)
                self.assertEqual(proxy.wait_lines("cancel"), ["cancel from 127.0.0.1:%d" % port])


class FailureTest(StreamCase):
    def test_a_receiver_that_cannot_start_says_why(self):
        holder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(holder.close)
        holder.bind(("127.0.0.1", 0))
        port = holder.getsockname()[1]
        proxy_port = ss.free_port()
        proxy = self.proxy(proxy_port)
        prog = self.start(["StreamRecvStart 127.0.0.1:%d 127.0.0.1:%d" % (port, proxy_port),
                           "StreamRecvStart 192.0.2.1:2323",  # not an address of this host; nothing is sent
                           "StreamRecvStop", "Exit"])
        self.finish(prog)
        lines = prog.log_lines()
        start = lines.index("[script] StreamRecvStart 127.0.0.1:%d 127.0.0.1:%d" % (port, proxy_port))
        self.assertEqual(lines[start + 1:start + 9], [
            READY, "  could not receive stream at 127.0.0.1:%d: Address already in use" % port,
            "[script] StreamRecvStart 192.0.2.1:2323",
            READY, "  could not receive stream at 192.0.2.1:2323: Cannot assign requested address",
            "[script] StreamRecvStop", "  stopped receiving stream", "[script] Exit"])
        time.sleep(0.3 * SLOW)
        self.assertEqual(proxy.lines("subscribe") + proxy.lines("cancel"), [])  # a dead receiver asks nothing


class FloodTest(StreamCase):
    def test_a_flood_leaves_the_program_responsive_with_flat_memory(self):
        port = ss.free_port()
        target = "127.0.0.1:%d" % port
        marks = ["; mark %d" % i for i in range(6)]
        lines = ["StreamRecvStart " + target]
        for m in marks:
            lines += [wait(1), m, "Pixel W2/3/3"]
        # AddressSanitizer holds freed blocks back in a quarantine of 256 MiB, so
        # resident memory would grow with every frame's short-lived GL buffers;
        # without it the allocator reuses them as the release build does.
        prog = self.start(lines + ["Exit"], asan_options="quarantine_size_mb=0")
        prog.wait_log(READY)
        for args in (("--shade", 33), ("--shade", 200, "--size", 12), ("--shade", 34, "--size", 50000)):
            self.tool("send", target, "--flood", *args)
        prog.wait_log("[script] " + marks[1], timeout=30)
        before = ss.rss_kib(prog.proc.pid)
        prog.wait_log("[script] " + marks[-1], timeout=30)
        after = ss.rss_kib(prog.proc.pid)
        self.assertLess(after - before, 8 * 1024, "resident memory grew from %d to %d KiB" % (before, after))
        self.finish(prog)
        shades = [int(line.split()[-1]) for line in prog.log_lines() if line.startswith("  pixel W2/3/3")]
        self.assertEqual(len(shades), len(marks))
        self.assertTrue(set(shades) <= {33, 34}, shades)


if __name__ == "__main__":
    unittest.main()
