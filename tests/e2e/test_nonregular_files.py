"""Names that are not regular files: every command that reads a file by name,
given a device that never ends (/dev/zero, /dev/urandom), a folder, a named
pipe without a writer or a socket, answers at once with its own failure
message, and the program goes on and still ends in order on SIGTERM."""

import os
import re
import select
import signal
import socket
import tempfile
import time
import unittest

import harness

XSERVER = None

# Each file-reading command, with the line it prints for a file it cannot read.
# {} is the file name. ScriptReplace empties the pending text, so it runs last.
COMMANDS = [
    ("ScriptLoad {}", ["  script could not be loaded"]),
    ("ImageBmp W1/0/0 right {}", ['  image "{}" could not be loaded']),
    ("ImageJpg W1/0/0 right {}", ['  image "{}" could not be loaded']),
    ("BackLoadBmp {}", ["  background not loaded"]),
    ("BackLoadJpg {}", ["  background not loaded"]),
    ("PixTexLoadBmp {}", ["  pixel texture not loaded"]),
    ("PixTexLoadJpg {}", ["  pixel texture not loaded"]),
    ("MovieFile 0 {}", ["  movie 0 could not be loaded"]),
]
LAST_COMMAND = ("ScriptReplace {}", ["  old script unloaded", "  new script could not be loaded"])


def setUpModule():
    global XSERVER
    XSERVER = harness.XServer()
    XSERVER.start()


def tearDownModule():
    XSERVER.stop()


class SpecialFiles(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="velora-special-")
        self.fifo = os.path.join(self.dir, "pipe")
        os.mkfifo(self.fifo)
        self.sock_path = os.path.join(self.dir, "sock")
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(self.sock_path)
        self.sock.listen(1)
        self.names = {
            "zero device": "/dev/zero",
            "random device": "/dev/urandom",
            "folder": self.dir,
            "named pipe": self.fifo,
            "socket": self.sock_path,
        }

    def tearDown(self):
        self.sock.close()
        for p in (self.fifo, self.sock_path):
            if os.path.exists(p):
                os.unlink(p)
        os.rmdir(self.dir)

    def end_in_order(self, prog):
        """SIGTERM ends the program through its exit handler, with status 0."""
        prog.signal(signal.SIGTERM)
        self.assertEqual(0, prog.wait_exit(timeout=10), prog.stderr())

    def test_every_reading_command_fails_at_once_and_the_program_goes_on(self):
        for kind, name in self.names.items():
            with self.subTest(kind=kind):
                lines = [c.format(name) for c, _ in COMMANDS]
                lines += ["Pixel W1/3/3 77", "; after the loads", LAST_COMMAND[0].format(name)]
                prog = harness.Program(XSERVER, args=["window=640x480"], script="\n".join(lines) + "\n")
                try:
                    for _, messages in COMMANDS + [LAST_COMMAND]:
                        for m in messages:
                            prog.wait_log(m.format(name), timeout=10)
                    # The lines after the failed loads ran too.
                    prog.wait_log("  pixel W1/3/3 has now got color 77", timeout=5)
                    self.assertIsNone(prog.proc.poll(), "the program ended: " + prog.stderr())
                    self.end_in_order(prog)
                finally:
                    prog.close()

    def test_script_option_naming_a_special_file(self):
        for kind, name in self.names.items():
            with self.subTest(kind=kind):
                prog = harness.Program(XSERVER, args=["window=640x480", "script=" + name])
                try:
                    prog.wait_log("  script could not be loaded", timeout=10)
                    prog.wait_window()
                    self.end_in_order(prog)
                finally:
                    prog.close()


class LogPipe(unittest.TestCase):
    def test_a_log_pipe_whose_reader_stops_leaves_the_program_running(self):
        # The reader takes nothing while the script prints far more than the
        # pipe and the log's queue hold; the program runs on, says once that
        # lines are lost, and once the reader reads again the log goes on
        # with a count of the lost lines, in whole lines only.
        work = tempfile.mkdtemp(prefix="velora-logpipe-")
        fifo = os.path.join(work, "log")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        lines = ["help"] * 60 + ["; stalled", "ScriptWaitRel %g" % (2 * harness.SLOW), "; after the stall", "Exit"]
        prog = harness.Program(XSERVER, args=["window=640x480", "log=" + fifo], log=False,
                               script="\n".join(lines) + "\n")
        try:
            deadline = time.time() + 20 * harness.SLOW
            while "lines are lost" not in prog.stderr() and time.time() < deadline and prog.proc.poll() is None:
                time.sleep(0.05)
            self.assertIn("lines are lost until it can be written again", prog.stderr())
            got = b""
            while True:
                ready, _, _ = select.select([reader], [], [], 20 * harness.SLOW)
                chunk = os.read(reader, 65536) if ready else b""
                if not chunk:
                    break
                got += chunk
            self.assertEqual(0, prog.wait_exit(timeout=10), prog.stderr())
            self.assertEqual(1, prog.stderr().count("lines are lost"), prog.stderr())
        finally:
            prog.close()
            os.close(reader)
            os.unlink(fifo)
            os.rmdir(work)
        text = got.decode(errors="replace")
        self.assertTrue(text.endswith("\n"))
        stamp = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (Console|Log): ")
        bad = [line for line in text.splitlines() if not stamp.match(line)]
        self.assertEqual(bad[:3], [])
        counts = [line for line in text.splitlines() if re.search(r" Log: \d+ lines lost$", line)]
        self.assertEqual(len(counts), 1, counts)
        self.assertTrue(text.splitlines()[-1].endswith("Console: [script] Exit"), text.splitlines()[-3:])


if __name__ == "__main__":
    unittest.main()
