"""End-to-end tests of the E1.31 / Art-Net bridge with packets the test makes
itself: the real bridge process on a loopback address of its own and free
ports, frames caught on 127.0.0.1 and decoded by the unfolded-room table."""

import os
import random
import socket
import subprocess
import time
import unittest

import bridge_support as bs

SLOW = bs.SLOW


class BridgeCase(unittest.TestCase):
    """Starts a bridge with extra options on a fresh loopback address and free ports."""

    options = ()

    def setUp(self):
        self.host = bs.loopback_host()
        self.sacn_port, self.artnet_port = bs.free_ports(self.host)
        self.catcher = bs.FrameCatcher()
        self.bridge = bs.Bridge(*bs.listen_options(self.host, self.sacn_port, self.artnet_port),
                                "--to", "127.0.0.1:%d" % self.catcher.port, "--verbose", *self.options)
        self.bridge.wait_ready()
        self.sender = bs.Sender(self.host, self.sacn_port, self.artnet_port)
        self.addCleanup(self._finish)

    def _finish(self):
        self.sender.close()
        rc = self.bridge.stop()
        self.catcher.close()
        self.assertEqual(rc, 0, self.bridge.errors())

    def send_room(self, lamps, artnet=False, sequence=1, first=1):
        for universe, data in bs.room_universes(lamps, first):
            if artnet:
                self.sender.artnet(bs.artnet_dmx(universe, data, sequence=sequence))
            else:
                self.sender.sacn(bs.sacn_data(universe, data, sequence=sequence))

    def counts(self):
        """The latest per-second counts line of --verbose as a dict."""
        lines = [l for l in self.bridge.output().splitlines() if l.startswith("bridge: per second:")]
        if not lines:
            return {}
        words = lines[-1][len("bridge: per second: "):].split()
        return dict((words[i], int(words[i + 1])) for i in range(0, len(words) - 1, 2))

    def wait_counts(self, key, at_least, timeout=5):
        return self.bridge.wait_counts(key, at_least, timeout)


def ends_pattern():
    """A room with distinct values on every surface's first and last lamp."""
    lamps = bytearray(bs.LAMPS)
    expect = {}
    for i, end in enumerate(bs.surface_ends()):
        value = 20 + 19 * i
        lamps[bs.lamp_index(*end)] = value
        expect[end] = value
    return lamps, expect


class Forwarding(BridgeCase):
    def test_the_listen_line_names_the_chosen_ports(self):
        self.assertIn("bridge: listening on %s for E1.31 (port %d) Art-Net (port %d), universes 1 to 56"
                      % (self.host, self.sacn_port, self.artnet_port), self.bridge.output())

    def test_every_lamp_of_the_room_through_sacn(self):
        random.seed(14)
        lamps = bytearray(random.randrange(256) for _ in range(bs.LAMPS))
        self.send_room(lamps)
        _, expect = ends_pattern()
        room = self.catcher.wait_lamps({k: lamps[bs.lamp_index(*k)] for k in expect})
        for name, cols, rows in bs.SURFACES:
            start = bs.store_offset(name)
            self.assertEqual(bytes(room[name]), bytes(lamps[start:start + cols * rows]), name)

    def test_surface_ends_through_artnet(self):
        lamps, expect = ends_pattern()
        self.send_room(lamps, artnet=True)
        self.catcher.wait_lamps(expect)

    def test_patch_table_of_the_readme(self):
        # The first and last lamp of each surface sit on these universes and channels.
        table = {("W1", 0, 0): (1, 1), ("W1", 103, 31): (7, 256), ("W2", 0, 0): (7, 257),
                 ("W2", 79, 31): (12, 256), ("W3", 0, 0): (12, 257), ("W3", 103, 31): (18, 512),
                 ("W4", 0, 0): (19, 1), ("W4", 79, 31): (23, 512), ("D", 0, 0): (24, 1),
                 ("D", 103, 79): (40, 128), ("B", 0, 0): (40, 129), ("B", 103, 79): (56, 256)}
        for seq, (lamp, (universe, channel)) in enumerate(table.items(), 1):
            self.assertEqual(bs.patch_of(bs.lamp_index(*lamp)), (universe, channel), lamp)
            slots = bytearray(512)
            slots[channel - 1] = 99
            self.sender.sacn(bs.sacn_data(universe, slots, sequence=seq))
            self.catcher.wait_lamps({lamp: 99})

    def test_universes_without_a_source_keep_their_values(self):
        lamps, expect = ends_pattern()
        self.send_room(lamps)
        self.catcher.wait_lamps(expect)
        slots = bytearray(512)
        slots[0] = 7
        self.sender.sacn(bs.sacn_data(1, slots, sequence=2))
        expect[("W1", 0, 0)] = 7
        self.catcher.wait_lamps(expect)


class Options(BridgeCase):
    options = ("--universe", "100", "--sacn", "--rate", "5")

    def test_first_universe_moves_the_patch(self):
        slots = bytes([55]) + bytes(511)
        self.sender.sacn(bs.sacn_data(1, slots, sequence=1))
        self.sender.sacn(bs.sacn_data(100, slots, sequence=1, cid=b"\x02" * 16))
        room = self.catcher.wait_lamps({("W1", 0, 0): 55})
        self.assertEqual(bs.frame_lamp(room, "W1", 1, 0), 0)
        self.wait_counts("unmapped", 1)

    def test_sacn_only_leaves_artnet_alone(self):
        self.sender.artnet(bs.artnet_poll())
        self.assertEqual(self.sender.receive(timeout=0.5), (None, None))

    def test_rate_caps_the_frames(self):
        start = self.catcher.count()
        t0 = time.monotonic()
        n = 0
        while time.monotonic() - t0 < 1.5:
            n += 1
            self.sender.sacn(bs.sacn_data(100, bytes([n % 256]) * 512, sequence=n))
            time.sleep(0.005)
        time.sleep(0.3)
        frames = self.catcher.since(start)
        self.assertGreaterEqual(len(frames), 5)
        gaps = [b[0] - a[0] for a, b in zip(frames, frames[1:])]
        self.assertGreater(min(gaps), 0.15)  # 5 per second, with the scheduler's slack


class ArtnetPoll(BridgeCase):
    def test_poll_replies_name_every_mapped_universe(self):
        self.sender.artnet(bs.artnet_poll())
        universes = []
        replies = 0
        while True:
            data, addr = self.sender.receive(timeout=1)
            if data is None:
                break
            self.assertEqual(addr, (self.host, self.artnet_port))  # from the listening socket
            self.assertEqual(len(data), 239)
            self.assertEqual(data[:10], b"Art-Net\x00\x00\x21")
            self.assertEqual(socket.inet_ntoa(data[10:14]), self.host)
            net, subnet, ports = data[18], data[19], data[173]
            self.assertIn(ports, (1, 2, 3, 4))
            for i in range(ports):
                self.assertEqual(data[174 + i], 0x80)
                self.assertEqual(data[190 + i] >> 4, subnet)
                universes.append((net << 8) | (subnet << 4) | (data[190 + i] & 0x0f))
            replies += 1
        self.assertEqual(sorted(universes), list(range(1, 57)))
        self.assertEqual(replies, 15)

    def test_old_protocol_poll_gets_no_reply(self):
        self.sender.artnet(bs.artnet_poll(version=13))
        self.assertEqual(self.sender.receive(timeout=0.5), (None, None))
        self.wait_counts("malformed", 1)


class Priorities(BridgeCase):
    def test_higher_priority_wins_and_a_silent_one_times_out(self):
        low, high = b"\x0a" * 16, b"\x0b" * 16
        self.sender.sacn(bs.sacn_data(1, bytes([40]) * 512, priority=100, sequence=1, cid=low))
        self.catcher.wait_lamps({("W1", 0, 0): 40})
        self.sender.sacn(bs.sacn_data(1, bytes([200]) * 512, priority=150, sequence=1, cid=high))
        self.catcher.wait_lamps({("W1", 0, 0): 200})
        # The low source keeps sending; the high one falls silent.
        stopped = time.monotonic()
        seq = 2
        switched = None
        while time.monotonic() - stopped < 5 * SLOW:
            self.sender.sacn(bs.sacn_data(1, bytes([40]) * 512, priority=100, sequence=seq, cid=low))
            seq += 1
            time.sleep(0.05)
            last = self.catcher.since(max(0, self.catcher.count() - 1))
            if last and bs.frame_lamp(bs.decode_frame(last[-1][1]), "W1", 0, 0) == 40:
                switched = time.monotonic() - stopped
                break
        self.assertIsNotNone(switched, "the silent source never timed out")
        self.assertGreater(switched, 2.3)
        self.assertLess(switched, 3.5 * SLOW)

    def test_stream_termination_ends_that_source(self):
        low, high = b"\x0c" * 16, b"\x0d" * 16
        self.sender.sacn(bs.sacn_data(1, bytes([40]) * 512, priority=100, sequence=1, cid=low))
        self.sender.sacn(bs.sacn_data(1, bytes([200]) * 512, priority=150, sequence=1, cid=high))
        self.catcher.wait_lamps({("W1", 0, 0): 200})
        t0 = time.monotonic()
        self.sender.sacn(bs.sacn_data(1, bytes([0]) * 512, priority=150, sequence=2, cid=high, options=0x40))
        self.catcher.wait_lamps({("W1", 0, 0): 40}, timeout=1)
        self.assertLess(time.monotonic() - t0, 1.0 * SLOW)

    def test_preview_data_is_not_shown(self):
        self.sender.sacn(bs.sacn_data(1, bytes([30]) * 512, sequence=1))
        self.catcher.wait_lamps({("W1", 0, 0): 30})
        self.sender.sacn(bs.sacn_data(1, bytes([90]) * 512, sequence=2, options=0x80))
        self.sender.sacn(bs.sacn_data(1, bytes([91]) * 512, sequence=3, start_code=0xcc))
        self.wait_counts("ignored", 2)
        self.sender.sacn(bs.sacn_data(2, bytes([1]) * 512, sequence=1))
        room = self.catcher.wait_lamps({("W1", 0, 5): 1})
        self.assertEqual(bs.frame_lamp(room, "W1", 0, 0), 30)


class Synchronization(BridgeCase):
    def test_synchronized_universes_wait_for_the_sync_packet(self):
        lamps, expect = ends_pattern()
        self.send_room(lamps)
        self.catcher.wait_lamps(expect)
        time.sleep(0.1)
        before = self.catcher.count()
        changed = bytearray(lamps)
        for k in expect:
            changed[bs.lamp_index(*k)] = 250
        for universe, data in bs.room_universes(changed):
            self.sender.sacn(bs.sacn_data(universe, data, sequence=2, sync=7))
        time.sleep(0.5)
        for _, data in self.catcher.since(before):
            room = bs.decode_frame(data)
            self.assertNotEqual(bs.frame_lamp(room, "W1", 0, 0), 250, "shown before its sync packet")
        self.sender.sacn(bs.sacn_sync(7, sequence=1))
        room = self.catcher.wait_lamps({k: 250 for k in expect}, timeout=1)
        self.wait_counts("sync", 1)


# Seconds after which every source made up by hostile_datagrams has timed out.
HOSTILE_SOURCES_GONE = 10.5


def hostile_datagrams():
    """Empty, cut, padded and lying datagrams, and 200 damaged copies of good ones."""
    random.seed(1414)
    good = bs.sacn_data(1, bytes(512), sequence=1)
    art = bs.artnet_dmx(1, bytes(512), sequence=1)
    out = [b"", b"\x00", b"Art-Net", b"Art-Net\x00\x00\x50", good[:37], good[:125], good[:-1],
           good + b"\x00", art[:17], art[:-2], bytes(65507), b"\xff" * 1500]
    lying = bytearray(good)
    lying[123:125] = (0xffff).to_bytes(2, "big")
    out.append(bytes(lying))
    lying = bytearray(good)
    lying[16:18] = (0x7fff).to_bytes(2, "big")
    out.append(bytes(lying))
    lying = bytearray(art)
    lying[16:18] = (0xfffe).to_bytes(2, "big")
    out.append(bytes(lying))
    for _ in range(200):
        base = bytearray(random.choice([good, art]))
        for _ in range(random.randrange(1, 8)):
            base[random.randrange(len(base))] = random.randrange(256)
        out.append(bytes(base[:random.randrange(len(base) + 1)]))
    return out


class HostilePackets(BridgeCase):
    def test_bridge_runs_on_after_hostile_datagrams(self):
        bad = hostile_datagrams()
        for data in bad:
            self.sender.sacn(data)
            self.sender.artnet(data)
        self.wait_counts("malformed", 30)
        self.assertIsNone(self.bridge.proc.poll())
        # Some damaged copies are valid data of made-up sources; let them time out.
        time.sleep(HOSTILE_SOURCES_GONE)
        lamps, expect = ends_pattern()
        for universe, data in bs.room_universes(lamps):
            self.sender.sacn(bs.sacn_data(universe, data, sequence=9, cid=b"\x55" * 16))
        self.catcher.wait_lamps(expect)


class CommandLine(unittest.TestCase):
    def run_bridge(self, *args):
        return subprocess.run(bs.BRIDGE + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=10 * SLOW)

    def test_bad_options_are_refused(self):
        for args in (["--universe", "0"], ["--universe", "63945"], ["--universe", "x"], ["--rate", "0"],
                     ["--to"], ["--to", "127.0.0.1:0"], ["--bind", "127.0.0.1:5"], ["--nonsense"]):
            r = self.run_bridge(*args)
            self.assertEqual(r.returncode, 2, args)
            self.assertIn("bridge:", r.stderr, args)

    def test_bad_ports_are_refused_in_one_line(self):
        cases = [(["--sacn-port", text], "bridge: --sacn-port needs a port from 1 to 65535")
                 for text in ("0", "65536", "-1", "x", "12x", "5.5", "")]
        cases += [(["--artnet-port", "70000"], "bridge: --artnet-port needs a port from 1 to 65535"),
                  (["--artnet-port"], "bridge: --artnet-port needs a port from 1 to 65535"),
                  (["--sacn-port", "7000", "--artnet-port", "7000"],
                   "bridge: E1.31 and Art-Net cannot listen on the same port 7000")]
        for args, message in cases:
            r = self.run_bridge(*args)
            self.assertEqual((r.returncode, r.stderr), (2, message + "\n"), args)

    def test_help(self):
        r = self.run_bridge("--help")
        self.assertEqual(r.returncode, 0)
        self.assertIn("--multicast IFACE", r.stdout)

    def test_an_address_that_is_not_local_cannot_be_bound(self):
        # TEST-NET-3 is on no interface here: bind fails (whoever holds the port
        # elsewhere) and nothing is sent. The message names the port tried.
        cases = [((), "cannot listen for E1.31 on 203.0.113.9:5568"),
                 (("--artnet",), "cannot listen for Art-Net on 203.0.113.9:6454"),
                 (("--sacn-port", "7001"), "cannot listen for E1.31 on 203.0.113.9:7001"),
                 (("--artnet", "--artnet-port", "7002"), "cannot listen for Art-Net on 203.0.113.9:7002")]
        for args, message in cases:
            r = self.run_bridge("--bind", "203.0.113.9", *args)
            self.assertEqual(r.returncode, 1, args)
            self.assertIn(message, r.stderr, args)


if __name__ == "__main__":
    unittest.main()
