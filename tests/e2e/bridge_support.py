"""Parts of the bridge's end-to-end tests: E1.31 and Art-Net packets written
field by field, the unfolded-room frame decoder, the patch of lamps to DMX
channels, a UDP frame catcher and a bridge process on loopback.

The bridge under test is $VELORA_BRIDGE (a command line; default
velora-stream bridge from the build folder of $VELORA_BIN). Preview runs the
real program under Xvfb as the frames' receiver and reads lamps back with Pixel. Every socket here talks only
to 127.0.0.0/8 addresses. Bridges listen on free ports (--sacn-port,
--artnet-port) chosen by free_ports, never on the protocols' own ports, so the
tests run beside any program that holds those.
"""

import json
import os
import select
import shlex
import socket
import struct
import subprocess
import tempfile
import threading
import time

import harness
import stream_support

ROOT = harness.ROOT
SLOW = harness.SLOW


def _bridge_command():
    text = os.environ.get("VELORA_BRIDGE")
    if text:
        return shlex.split(text)
    return [os.path.join(os.path.dirname(harness.BIN), "velora-stream"), "bridge"]


BRIDGE = _bridge_command()

# The protocols' own ports: what a bridge uses without --sacn-port / --artnet-port.
# Tests may send to them, but never bind them (see free_ports).
SACN_PORT = 5568
ARTNET_PORT = 6454

# Surfaces in the order of the lamp stores: name, columns, rows.
SURFACES = [("W1", 104, 32), ("W2", 80, 32), ("W3", 104, 32), ("W4", 80, 32), ("D", 104, 80), ("B", 104, 80)]
LAMPS = sum(c * r for _, c, r in SURFACES)
UNIVERSES = (LAMPS + 511) // 512


def store_offset(name):
    k = 0
    for n, c, r in SURFACES:
        if n == name:
            return k
        k += c * r
    raise KeyError(name)


def lamp_index(name, column, row):
    cols = dict((n, c) for n, c, _ in SURFACES)[name]
    return store_offset(name) + row * cols + column


def patch_of(k, first=1):
    """(universe, channel 1..512) of lamp k."""
    return first + k // 512, k % 512 + 1


def surface_ends():
    """Every surface's first and last lamp as (name, column, row)."""
    out = []
    for n, c, r in SURFACES:
        out.append((n, 0, 0))
        out.append((n, c - 1, r - 1))
    return out


# ---- packets

ACN_ID = b"ASC-E1.17\x00\x00\x00"


def _root(vector, cid, body):
    size = 38 + len(body)
    head = struct.pack(">HH12sHI16s", 0x0010, 0, ACN_ID, 0x7000 | (size - 16), vector, cid)
    return head + body


def sacn_data(universe, slots, priority=100, sequence=0, options=0, sync=0, cid=b"\x01" * 16,
              name=b"e2e test", start_code=0):
    slots = bytes(slots)
    dmp = struct.pack(">HBBHHHB", 0x7000 | (10 + 1 + len(slots)), 0x02, 0xa1, 0, 1, 1 + len(slots), start_code) + slots
    framing_len = 77 + len(dmp)
    framing = struct.pack(">HI64sBHBBH", 0x7000 | framing_len, 0x00000002, name.ljust(64, b"\x00"), priority,
                          sync, sequence & 0xff, options, universe) + dmp
    return _root(0x00000004, cid, framing)


def sacn_sync(address, sequence=0, cid=b"\x01" * 16):
    framing = struct.pack(">HIBHH", 0x7000 | 11, 0x00000001, sequence & 0xff, address, 0)
    return _root(0x00000008, cid, framing)


def artnet_dmx(port_address, slots, sequence=0, version=14):
    slots = bytes(slots)
    return (b"Art-Net\x00" + struct.pack("<H", 0x5000) + struct.pack(">HBBBBH", version, sequence, 0,
                                                                       port_address & 0xff, port_address >> 8,
                                                                       len(slots)) + slots)


def artnet_poll(version=14):
    return b"Art-Net\x00" + struct.pack("<H", 0x2000) + struct.pack(">HBB", version, 0, 0)


# ---- frames

FRAME_ROWS, FRAME_COLUMNS = 112, 368
FRAME_SIZE = 12 + FRAME_ROWS * FRAME_COLUMNS
FRAME_HEADER = b"#T&f" + struct.pack(">HHHH", FRAME_ROWS, FRAME_COLUMNS, 1, 255)


def decode_frame(data):
    """{surface name: bytearray in row-major order} from one frame datagram."""
    assert len(data) >= FRAME_SIZE and data[:12] == FRAME_HEADER, "not a frame datagram"
    px = data[12:]
    room = dict((n, bytearray(c * r)) for n, c, r in SURFACES)

    def put(name, row, col, f, c):
        cols = dict((n, cc) for n, cc, _ in SURFACES)[name]
        room[name][row * cols + col] = px[f * FRAME_COLUMNS + c]

    for f in range(FRAME_ROWS):
        for c in range(FRAME_COLUMNS):
            if f < 40:
                if c < 104:
                    put("D", 39 - f, c, f, c)
                elif 184 <= c < 288:
                    put("D", 40 + f, 287 - c, f, c)
            elif f < 72:
                for name, start, width in (("W1", 0, 104), ("W2", 104, 80), ("W3", 184, 104), ("W4", 288, 80)):
                    if start <= c < start + width:
                        put(name, f - 40, c - start, f, c)
            elif c < 104:
                put("B", f - 72, c, f, c)
            elif 184 <= c < 288:
                put("B", 151 - f, 287 - c, f, c)
    return room


def frame_lamp(room, name, column, row):
    cols = dict((n, c) for n, c, _ in SURFACES)[name]
    return room[name][row * cols + column]


class FrameCatcher:
    """A UDP socket on 127.0.0.1 that collects frame datagrams in a thread."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        self.sock.bind(("127.0.0.1", 0))
        self.port = self.sock.getsockname()[1]
        self.frames = []  # (arrival time, datagram)
        self.lock = threading.Lock()
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while self.running:
            r, _, _ = select.select([self.sock], [], [], 0.05)
            if r:
                data = self.sock.recv(65536)
                with self.lock:
                    self.frames.append((time.monotonic(), data))

    def count(self):
        with self.lock:
            return len(self.frames)

    def since(self, n):
        with self.lock:
            return list(self.frames[n:])

    def wait_frame(self, after, timeout=5):
        """The first frame datagram after the first `after` ones."""
        deadline = time.monotonic() + timeout * SLOW
        while time.monotonic() < deadline:
            got = self.since(after)
            if got:
                return got[0][1]
            time.sleep(0.01)
        raise AssertionError("no frame arrived")

    def wait_lamps(self, expect, timeout=5):
        """Waits for a frame in which every (name, column, row): value of expect holds;
        returns the decoded room of the last frame seen."""
        deadline = time.monotonic() + timeout * SLOW
        seen = 0
        room = None
        while time.monotonic() < deadline:
            for _, data in self.since(seen):
                seen += 1
                room = decode_frame(data)
                if all(frame_lamp(room, *k) == v for k, v in expect.items()):
                    return room
            time.sleep(0.01)
        got = {} if room is None else dict((k, frame_lamp(room, *k)) for k in expect)
        raise AssertionError("frames never showed %r; last frame had %r" % (expect, got))

    def close(self):
        self.running = False
        self.thread.join()
        self.sock.close()


class Bridge:
    """One bridge process; its stdout goes to a file so the test can wait on lines."""

    def __init__(self, *args):
        self.dir = tempfile.mkdtemp(prefix="velora-bridge-")
        self.out_path = os.path.join(self.dir, "out.txt")
        self.err_path = os.path.join(self.dir, "err.txt")
        self._out = open(self.out_path, "w")
        self._err = open(self.err_path, "w")
        env = dict(os.environ)
        self.proc = subprocess.Popen(BRIDGE + list(args), stdout=self._out, stderr=self._err, env=env)

    def output(self):
        with open(self.out_path, errors="replace") as f:
            return f.read()

    def errors(self):
        with open(self.err_path, errors="replace") as f:
            return f.read()

    def wait_output(self, text, timeout=10):
        deadline = time.monotonic() + timeout * SLOW
        while time.monotonic() < deadline:
            if text in self.output():
                return
            if self.proc.poll() is not None:
                break
            time.sleep(0.02)
        raise AssertionError("bridge never printed %r; out:\n%s\nerr:\n%s" % (text, self.output(), self.errors()))

    def wait_ready(self):
        self.wait_output("bridge: listening on")

    def wait_counts(self, key, at_least, timeout=5):
        """Adds up one count of the --verbose per-second lines until it reaches
        at_least; returns the sum."""
        deadline = time.monotonic() + timeout * SLOW
        total = 0
        seen = 0
        while time.monotonic() < deadline:
            lines = [l for l in self.output().splitlines() if l.startswith("bridge: per second:")]
            for line in lines[seen:]:
                words = line[len("bridge: per second: "):].split()
                total += dict((words[i], int(words[i + 1])) for i in range(0, len(words) - 1, 2)).get(key, 0)
            seen = len(lines)
            if total >= at_least:
                return total
            time.sleep(0.1)
        raise AssertionError("counts of %s reached %d, not %d:\n%s" % (key, total, at_least, self.output()))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5 * SLOW)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._out.close()
        self._err.close()
        return self.proc.returncode


_next_host = [0]


def free_ports(host, count=2):
    """count different UDP ports that were free on host a moment ago (for the
    E1.31 and the Art-Net socket of a bridge on host)."""
    ports = []
    while len(ports) < count:
        port = stream_support.free_port(host)
        if port not in ports:
            ports.append(port)
    return ports


def listen_options(host, sacn_port, artnet_port):
    """The options of an inbound bridge that listens on host at these ports."""
    return ["--bind", host, "--sacn-port", str(sacn_port), "--artnet-port", str(artnet_port)]


def loopback_host():
    """A loopback address of this test run's own (127.0.0.x, 127.x.y.z), so bridges of
    tests that run side by side never share a port."""
    _next_host[0] += 1
    pid = os.getpid()
    return "127.%d.%d.%d" % (100 + pid % 100, (pid // 100) % 250 + 1, _next_host[0] % 250 + 1)


class Sender:
    """A UDP socket on loopback that sends crafted packets to a bridge on host
    listening at sacn_port and artnet_port."""

    def __init__(self, host, sacn_port, artnet_port):
        self.host = host
        self.sacn_port = sacn_port
        self.artnet_port = artnet_port
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))

    def sacn(self, data):
        self.sock.sendto(data, (self.host, self.sacn_port))

    def artnet(self, data):
        self.sock.sendto(data, (self.host, self.artnet_port))

    def receive(self, timeout=2):
        self.sock.settimeout(timeout * SLOW)
        try:
            return self.sock.recvfrom(65536)
        except socket.timeout:
            return None, None

    def close(self):
        self.sock.close()


def room_universes(lamps, first=1):
    """The DMX universes (number, 512 bytes) that put lamps (LAMPS bytes, store order) on the room."""
    out = []
    for i in range(UNIVERSES):
        chunk = bytes(lamps[i * 512:(i + 1) * 512])
        out.append((first + i, chunk.ljust(512, b"\x00")))
    return out


PEERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peers")


class NodePeer:
    """A driver script of peers/ run by node, sending unicast to host:port only; it
    takes one JSON command a line and answers "ok" to each."""

    script = None
    package = None

    def __init__(self, host, port):
        script = os.path.join(PEERS, self.script)
        if not os.path.exists(os.path.join(PEERS, "node_modules", self.package, "package.json")):
            raise AssertionError("the npm package %s is missing: run tools/install_test_peers.sh" % self.package)
        self.proc = subprocess.Popen(["node", script, host, str(port)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, cwd=PEERS)

    def command(self, **cmd):
        self.proc.stdin.write(json.dumps(cmd) + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().strip()
        if answer != "ok":
            raise AssertionError("%s answered %r to %r" % (self.script, answer, cmd))

    def close(self):
        if self.proc.poll() is None:
            try:
                self.command(op="quit")
            except (AssertionError, BrokenPipeError):
                pass
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdin.close()
        self.proc.stdout.close()


class SacnPackage(NodePeer):
    """The npm package "sacn" (peers/sacn_send.js): E1.31 data with a priority."""

    script = "sacn_send.js"
    package = "sacn"

    def send(self, source, universe, values, priority=100, refresh=0):
        self.command(op="send", source=source, universe=universe, values=list(values), priority=priority,
                     refresh=refresh)

    def stop(self, source):
        self.command(op="stop", source=source)


class ArtnetPackage(NodePeer):
    """The npm package "artnet" (peers/artnet_send.js): ArtDmx to a port-address.
    Each source sends from a socket of its own; with whole=False a packet carries
    channel 1 up to the last changed one only, as the package does by default.
    refresh (ms, set by a source's first send) turns on the package's resending
    of whole universes; without it only send() sends."""

    script = "artnet_send.js"
    package = "artnet"

    def send(self, source, universe, values, whole=True, refresh=0):
        self.command(op="send", source=source, universe=universe, values=list(values), all=whole, refresh=refresh)


PIXEL_LINE = stream_support.PIXEL_LINE
PROBE_LOOP = "ScriptWaitRel 0.2\nScriptLoad probe.ini\n"


class Preview:
    """The real program under Xvfb, receiving stream frames on 127.0.0.1:port.
    Its script loads probe.ini over and over; read() swaps in Pixel lines and a
    marker, then collects the answers from the log."""

    def __init__(self, xserver, args=(), receive=True, ready="  trying to receive stream"):
        """receive=False: no stream receiver; ready is the log line to wait for."""
        self.port = stream_support.free_port()
        self.probes = 0
        script = ("StreamRecvStart 127.0.0.1:%d\n" % self.port if receive else "") + "ScriptLoad probe.ini\n"
        self.prog = harness.Program(xserver, args=["window=320x240"] + list(args), script=script,
                                    files={"probe.ini": PROBE_LOOP})
        self.prog.wait_log(ready)

    def target(self):
        return "127.0.0.1:%d" % self.port

    def read(self, lamps, commands=()):
        """{(name, column, row): shade} of the lamps now, after running commands."""
        self.probes += 1
        marker = "; probe %d" % self.probes
        body = "".join(c + "\n" for c in commands) + "".join("Pixel %s/%d/%d\n" % lamp for lamp in lamps)
        body += marker + "\n" + PROBE_LOOP
        tmp = os.path.join(self.prog.dir, "probe.tmp")
        with open(tmp, "w") as f:
            f.write(body)
        os.replace(tmp, os.path.join(self.prog.dir, "probe.ini"))
        self.prog.wait_log("[script] " + marker)
        lines = self.prog.log_lines()
        end = lines.index("[script] " + marker)
        got = {}
        for line in reversed(lines[:end]):
            if line.startswith("[script] ; probe "):
                break
            m = PIXEL_LINE.match(line)
            if m and (m.group(1), int(m.group(2)), int(m.group(3))) not in got:
                got[(m.group(1), int(m.group(2)), int(m.group(3)))] = int(m.group(4))
        return got

    def wait_lamps(self, expect, timeout=10):
        """Reads until every (name, column, row): shade of expect holds; returns the
        seconds it took."""
        start = time.monotonic()
        deadline = start + timeout * SLOW
        got = {}
        while time.monotonic() < deadline:
            got = self.read(list(expect))
            if got == expect:
                return time.monotonic() - start
        raise AssertionError("the preview never showed %r; it showed %r" % (expect, got))

    def hold_lamps(self, expect, seconds):
        """Asserts that expect holds on every read for that many seconds."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            got = self.read(list(expect))
            if got != expect:
                raise AssertionError("the preview showed %r instead of %r" % (got, expect))

    def close(self):
        ended = self.prog.proc.poll() is not None
        errors = self.prog.stderr() if ended else ""
        self.prog.close()
        if ended:
            raise AssertionError("the preview ended early:\n" + errors)
