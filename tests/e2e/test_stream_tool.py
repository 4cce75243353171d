"""velora-stream on its own, read by a plain UDP socket of the test: where a
movie lands in the frame (--fit, --at), spoilt movie frames (--bad, --size),
bounded memory for a movie of many tiny frames, the rate after a SIGSTOP,
--bind's port check, and the proxy's limit of 64 subscribers. No display is
needed; only 127.0.0.1 is used, every socket on a port of its own."""

import os
import resource
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import harness
import stream_support as ss

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import movie_formats  # noqa: E402

ROWS, COLS = 112, 368
SUBSCRIBE = b"BBBB" + bytes(8)
CANCEL = b"BBBC" + bytes(8)


class Receiver:
    """A UDP socket on a free loopback port that keeps what arrives, with times."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
        self.sock.bind(("127.0.0.1", 0))
        self.target = "127.0.0.1:%d" % self.sock.getsockname()[1]

    def take(self, count, timeout=10):
        got = []
        self.sock.settimeout(timeout * harness.SLOW)
        while len(got) < count:
            got.append((time.monotonic(), self.sock.recv(65536)))
        return got

    def take_for(self, seconds):
        got = []
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return got
            self.sock.settimeout(left)
            try:
                got.append((time.monotonic(), self.sock.recv(65536)))
            except socket.timeout:
                return got

    def close(self):
        self.sock.close()


class ToolCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="velora-stream-tool-")
        self.rx = Receiver()

    def tearDown(self):
        self.rx.close()
        for name in os.listdir(self.dir):
            os.unlink(os.path.join(self.dir, name))
        os.rmdir(self.dir)

    def movie(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def send(self, *args):
        return ss.send(self.rx.target, *args)


# A movie 4 columns wide and 2 rows high, one frame; value of row r, column c.
def small_value(r, c):
    return 10 + 100 * r + 20 * c


class MovieFramesTest(ToolCase):
    def expected(self, top, left, height, width):
        """The frame with the small movie scaled to height x width at (top, left)."""
        frame = bytearray(ROWS * COLS)
        for dy in range(height):
            for dx in range(width):
                if 0 <= top + dy < ROWS and 0 <= left + dx < COLS:
                    frame[(top + dy) * COLS + left + dx] = small_value(dy * 2 // height, dx * 4 // width)
        return bytes(frame)

    def test_fit_and_at_place_the_movie(self):
        path = self.movie("small.bfm", movie_formats.binary(
            4, 2, [(40, [[small_value(r, c) for c in range(4)] for r in range(2)])]))
        cases = [
            ((), (55, 182, 2, 4)),  # centred at its own size
            (("--fit", "none", "--at", "10,20"), (10, 20, 2, 4)),
            (("--at", "111,366"), (111, 366, 2, 4)),  # cut at the frame's edges
            (("--fit", "stretch"), (0, 0, ROWS, COLS)),
            (("--fit", "aspect"), (0, 72, 112, 224)),  # 2:1, the height decides, centred
            (("--fit", "aspect", "--at", "50,300"), (50, 300, 34, 68)),  # the width of what is left decides
            (("--fit", "stretch", "--at", "100,360"), (100, 360, 12, 8)),
        ]
        for args, place in cases:
            with self.subTest(args=args):
                self.send("--movie", path, "--count", 1, *args)
                (_, data), = self.rx.take(1)
                self.assertEqual(len(data), 41228)
                self.assertEqual(data[:12], b"#T&f" + bytes([0, 112, 1, 112, 0, 1, 0, 255]))
                want = self.expected(*place)
                bad = [(i // COLS, i % COLS, data[12 + i], want[i]) for i in range(ROWS * COLS)
                       if data[12 + i] != want[i]]
                self.assertEqual(bad[:5], [], "%d pixels differ" % len(bad))

    def test_bad_fit_and_at_values_are_usage_errors(self):
        path = self.movie("small.bfm", movie_formats.binary(1, 1, [(40, [[1]])]))
        for args in (("--fit", "scale"), ("--at", "112,0"), ("--at", "0,368"), ("--at", "-1,0"), ("--at", "5"),
                     ("--at", "5,6x")):
            with self.subTest(args=args):
                r = subprocess.run([ss.TOOL, "send", self.rx.target, "--movie", path, "--count", "1"] + list(args),
                                   capture_output=True, text=True, timeout=20 * harness.SLOW)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn("velora-stream: --", r.stderr)

    def test_bad_and_size_spoil_movie_frames_too(self):
        path = self.movie("small.bfm", movie_formats.binary(1, 1, [(40, [[200]])]))
        self.send("--movie", path, "--count", 1, "--bad", "height")
        (_, data), = self.rx.take(1)
        self.assertEqual(data[4:6], bytes([0, 111]))
        self.send("--movie", path, "--count", 1, "--size", 100)
        (_, data), = self.rx.take(1)
        self.assertEqual(len(data), 100)
        self.send("--movie", path, "--count", 1, "--size", 41300)
        (_, data), = self.rx.take(1)
        self.assertEqual(len(data), 41300)
        self.assertEqual(data[12 + 55 * COLS + 183], 200)

    def test_a_movie_of_many_tiny_frames_is_sent_in_bounded_memory(self):
        # 300 KB of file: 100,000 frames of one pixel. Converting every frame
        # to a whole frame up front took 3.5 GB.
        data = movie_formats.binary(1, 1, [(1, [[n % 256]]) for n in range(100000)])
        path = self.movie("tiny.bfm", data)
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        proc = subprocess.Popen([ss.TOOL, "send", self.rx.target, "--movie", path, "--count", "20"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        self.assertEqual(proc.returncode, 0, proc.stderr.read())
        proc.stderr.close()
        got = self.rx.take(20)
        self.assertEqual([d[12 + 55 * COLS + 183] for _, d in got], list(range(20)))
        limit_kib = (400 if harness.SANITIZED else 100) * 1024
        self.assertLess(usage.ru_maxrss, limit_kib, "peak resident memory %d KiB (before %d)" % (usage.ru_maxrss, before))


class PacingTest(ToolCase):
    def test_after_a_stop_the_sender_goes_on_at_its_rate(self):
        t = ss.Tool("send", self.rx.target, "--rate", 20, "--shade", 1)
        self.addCleanup(t.stop)
        self.rx.take(3)
        t.proc.send_signal(signal.SIGSTOP)
        time.sleep(2)
        self.rx.take_for(0.1)  # what was sent before the stop
        t.proc.send_signal(signal.SIGCONT)
        resumed = self.rx.take_for(0.5)
        # 20 frames a second: about 10 in half a second (and one due at once);
        # sending the 40 missed frames would bring them all at once.
        self.assertLessEqual(len(resumed), 14, "%d frames in the 0.5 s after SIGCONT" % len(resumed))
        self.assertGreaterEqual(len(resumed), 4)


class BindTest(ToolCase):
    def test_bind_ports_are_checked(self):
        for text in ("127.0.0.1:70000", "127.0.0.1:abc", "127.0.0.1:", "127.0.0.1:-1", "127.0.0.1:5x", "nohost",
                     "127.0.0.1: 5"):
            with self.subTest(text=text):
                for mode, target in (("send", self.rx.target), ("proxy", str(ss.free_port()))):
                    r = subprocess.run([ss.TOOL, mode, target, "--bind", text, "--count", "1"],
                                       capture_output=True, text=True, timeout=20 * harness.SLOW)
                    self.assertEqual(r.returncode, 2, (mode, r.stderr))
                    self.assertIn("--bind needs ADDR or ADDR:PORT (port 0 to 65535)", r.stderr)
        self.send("--bind", "127.0.0.1:0", "--count", 1, "--shade", 9)
        (_, data), = self.rx.take(1)
        self.assertEqual(data[12], 9)


class ProxyLimitTest(unittest.TestCase):
    def test_at_most_64_subscribers(self):
        port = ss.free_port()
        proxy = ss.Tool("proxy", port, "--bind", "127.0.0.1", "--rate", 1, "--shade", 5)
        self.addCleanup(proxy.stop)
        proxy.wait_lines("proxy listening on 127.0.0.1:%d" % port)
        socks = []
        for _ in range(66):
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.bind(("127.0.0.1", 0))
            self.addCleanup(s.close)
            socks.append(s)
        name = lambda s: "127.0.0.1:%d" % s.getsockname()[1]
        for s in socks[:64]:
            s.sendto(SUBSCRIBE, ("127.0.0.1", port))
        proxy.wait_lines("subscribe from", 64)
        socks[64].sendto(SUBSCRIBE, ("127.0.0.1", port))
        proxy.wait_lines("refused (64 subscribers) subscribe from " + name(socks[64]))
        socks[3].sendto(SUBSCRIBE, ("127.0.0.1", port))  # a known one renews
        proxy.wait_lines("subscribe from " + name(socks[3]), 2)
        socks[0].sendto(CANCEL, ("127.0.0.1", port))
        socks[65].sendto(SUBSCRIBE, ("127.0.0.1", port))
        proxy.wait_lines("subscribe from " + name(socks[65]))
        self.assertEqual(len(proxy.lines("refused")), 1)
        # The subscribers get frames; the refused one none.
        socks[65].settimeout(5 * harness.SLOW)
        self.assertEqual(len(socks[65].recv(65536)), 41228)
        socks[64].settimeout(0.3)
        got = []
        try:
            while True:
                got.append(socks[64].recv(65536))
        except socket.timeout:
            pass
        self.assertEqual(got, [])


if __name__ == "__main__":
    unittest.main()
