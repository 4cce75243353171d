"""Wireshark's command-line dissector as an independent reader of what the
bridge sends: a bounded capture on the loopback interface (a capture filter on
the test's own addresses), then the fields tshark decodes, read back from the
capture file. Debian package tshark; capturing on lo needs root or the
wireshark group."""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

import harness

# E1.31 is dissected only with the ACN heuristic and its DMX option on; zeros and
# leading zeros are printed so every slot reads as two hex digits.
ACN = ["--enable-heuristic", "acn", "-o", "acn.dmx_enable:TRUE", "-o", "acn.dmx_display_zeros:TRUE",
       "-o", "acn.dmx_display_leading_zeros:TRUE"]


def available():
    return shutil.which("tshark") is not None


class Capture:
    """tshark -i lo with a capture filter, for at most `seconds`, into a file.
    tshark says it captures a moment before it does, so probe datagrams (from
    probe_from to probe_to, which the filter must let through) go out until the
    first one reaches the file."""

    def __init__(self, capture_filter, probe_from, probe_to, seconds=60):
        self.dir = tempfile.mkdtemp(prefix="velora-tshark-")
        self.path = os.path.join(self.dir, "capture.pcapng")
        self.err_path = os.path.join(self.dir, "err.txt")
        self._err = open(self.err_path, "w")
        self.proc = subprocess.Popen(["tshark", "-i", "lo", "-f", capture_filter, "-a", "duration:%d" % seconds,
                                      "-w", self.path, "-q"], stdout=subprocess.DEVNULL, stderr=self._err)
        deadline = time.monotonic() + 20 * harness.SLOW
        while "Capturing on" not in self.errors():
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise AssertionError("tshark did not start capturing:\n" + self.errors())
            time.sleep(0.05)
        self._probe(probe_from, probe_to, deadline)

    def _probe(self, source, target, deadline):
        empty = os.path.getsize(self.path) if os.path.exists(self.path) else 0
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind((source, 0))
            while not os.path.exists(self.path) or os.path.getsize(self.path) <= empty:
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    raise AssertionError("tshark captured no probe:\n" + self.errors())
                s.sendto(b"probe", target)
                time.sleep(0.1)

    def errors(self):
        with open(self.err_path, errors="replace") as f:
            return f.read()

    def stop(self):
        """Ends the capture (the file is complete afterwards)."""
        if self.proc.poll() is None:
            # Packets still in the kernel's buffer reach the file before tshark ends.
            time.sleep(0.5)
            self.proc.send_signal(signal.SIGINT)
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._err.close()

    def fields(self, display_filter, names, options=()):
        """One list of field texts per packet that passes display_filter, in
        capture order; several occurrences of a field are joined by commas."""
        out = subprocess.run(["tshark", "-r", self.path] + list(options) +
                             ["-Y", display_filter, "-T", "fields", "-E", "separator=\t"] +
                             sum((["-e", n] for n in names), []),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=True).stdout
        return [line.split("\t") for line in out.splitlines()]

    def close(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)


def acn_slots(text):
    """The slot values of tshark's acn.dmx.data text (rows "001-020: 0A 0B ...")."""
    values = []
    for part in text.split(","):
        if ":" in part:
            values += [int(t, 16) for t in part.split(":", 1)[1].split() if t != "|"]
    return values
