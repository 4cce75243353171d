"""The road out of the program: publish= sends what the preview shows as
stream frames, velora-stream bridge --out turns them into E1.31 and Art-Net,
and the inbound bridge brings them into a second preview. tshark reads what
the outbound bridge puts on the wire; lamps of the previews are read back with
Pixel. Every packet goes unicast to 127.0.0.0/8, and every socket a test or a
bridge binds takes a free port."""

import socket
import struct
import time
import unittest

import bridge_support as bs
import harness
import headless_support
import stream_support
import tshark_support as ts

SLOW = harness.SLOW
SACN_FIELDS = ["frame.number", "ip.dst", "acn.preamble_size", "acn.postamble_size", "acn.packet_identifier",
               "acn.pdu.flags", "acn.pdu.length", "acn.protocol_id", "acn.cid", "acn.dmx_vector",
               "acn.dmx.source_name", "acn.dmx.priority", "acn.dmx.reserved", "acn.dmx.seq_number",
               "acn.dmx.option_p", "acn.dmx.option_s", "acn.dmx.universe", "acn.dmp_vector", "acn.dmp_adt_d",
               "acn.dmx.first_property_address", "acn.dmx.increment", "acn.dmx.count", "acn.dmx.start_code2",
               "acn.dmx.data"]
ARTNET_FIELDS = ["frame.number", "ip.dst", "udp.srcport", "udp.dstport", "artnet.header.id", "artnet.header.opcode",
                 "artnet.header.protver", "artnet.output.sequence", "artnet.output.physical",
                 "artnet.output.universe", "artnet.output.length", "dmx_chan.data_filter"]


def pattern_lamp(name, column, row):
    """The lamp's value in velora-stream's test pattern at frame 0."""
    f, c = stream_support.frame_source(stream_support.NAMES[name], column, row)
    return stream_support.pattern_value(f, c)


def slots_of(k):
    return 256 if k == bs.UNIVERSES - 1 else 512


@unittest.skipUnless(ts.available(), "tshark is not installed (Debian package tshark)")
class WireFormat(unittest.TestCase):
    """One run of the outbound bridge under capture: two frames of the still test
    pattern in, then SIGTERM; every check reads the same capture. E1.31 goes to
    the protocol's own port (nothing binds it); Art-Net polls take a port of the
    bridge's address, so --artnet-port moves Art-Net to a free one, which tshark
    is told to decode as Art-Net."""

    FIRST = 250  # universes 250..305: the port-addresses cross from net 0 into net 1
    PRIORITY = 150
    SYNC = 7
    NAME = "e2e out bridge"

    @classmethod
    def setUpClass(cls):
        cls.src, cls.dst = bs.loopback_host(), bs.loopback_host()
        port = stream_support.free_port()
        cls.artnet_port = stream_support.free_port(cls.src)
        probe = (cls.dst, stream_support.free_port(cls.dst))
        cls.capture = ts.Capture("src host %s" % cls.src, cls.src, probe)
        bridge = bs.Bridge("--out", "--listen", "127.0.0.1:%d" % port, "--bind", cls.src, "--sacn-to", cls.dst,
                           "--artnet-to", cls.dst, "--artnet-poll", cls.dst, "--artnet-port", str(cls.artnet_port),
                           "--universe", str(cls.FIRST),
                           "--priority", str(cls.PRIORITY), "--sync", str(cls.SYNC), "--name", cls.NAME)
        try:
            bridge.wait_ready()
            stream_support.send("127.0.0.1:%d" % port, "--still", "--count", "2", "--rate", "5")
            time.sleep(0.3)
        finally:
            cls.rc = bridge.stop()
            cls.capture.stop()
        cls.bridge_out = bridge.output()
        cls.sacn = [dict(zip(SACN_FIELDS, row)) for row in cls.capture.fields("acn", SACN_FIELDS, ts.ACN)]
        as_artnet = ["-d", "udp.port==%d,artnet" % cls.artnet_port]
        cls.artnet = [dict(zip(ARTNET_FIELDS, row)) for row in cls.capture.fields("artnet", ARTNET_FIELDS, as_artnet)]
        cls.sync = cls.capture.fields("udp.dstport == 5568 && udp.length == 57",
                                      ["frame.number", "ip.dst", "data.data"], ts.ACN)
        cls.all = cls.capture.fields("ip && udp.dstport != %d" % probe[1], ["ip.dst", "udp.dstport"])

    @classmethod
    def tearDownClass(cls):
        cls.capture.close()

    def data_packets(self, terminated):
        return [p for p in self.sacn if (p["acn.dmx.option_s"] == "1") == terminated]

    def test_the_bridge_ends_cleanly_and_sends_only_to_its_target(self):
        self.assertEqual(self.rc, 0, self.bridge_out)
        self.assertIn("bridge: stopped after 2 frames", self.bridge_out)
        self.assertTrue(self.all)
        self.assertEqual(set(dst for dst, _ in self.all), {self.dst})
        self.assertEqual(set(port for _, port in self.all), {str(bs.SACN_PORT), str(self.artnet_port)})

    def test_every_e131_layer_of_every_data_packet(self):
        self.assertEqual(len(self.sacn), bs.UNIVERSES * 5, "two frames and three terminations")
        cids = set()
        for p in self.sacn:
            k = int(p["acn.dmx.universe"]) - self.FIRST
            self.assertTrue(0 <= k < bs.UNIVERSES, p["acn.dmx.universe"])
            n = slots_of(k)
            self.assertEqual(p["ip.dst"], self.dst)
            self.assertEqual((p["acn.preamble_size"], p["acn.postamble_size"], p["acn.packet_identifier"]),
                             ("16", "0", "ASC-E1.17"))
            self.assertEqual(p["acn.pdu.flags"], "0x70,0x70,0x70")
            self.assertEqual(p["acn.pdu.length"], "%d,%d,%d" % (110 + n, 88 + n, 11 + n))
            self.assertEqual((p["acn.protocol_id"], p["acn.dmx_vector"], p["acn.dmp_vector"]), ("4", "2", "2"))
            self.assertEqual((p["acn.dmx.source_name"], p["acn.dmx.priority"], p["acn.dmx.reserved"]),
                             (self.NAME, str(self.PRIORITY), str(self.SYNC)))
            self.assertEqual(p["acn.dmx.option_p"], "0")
            self.assertEqual((p["acn.dmp_adt_d"], p["acn.dmx.first_property_address"], p["acn.dmx.increment"],
                              p["acn.dmx.count"], p["acn.dmx.start_code2"]), ("2", "0", "1", str(n + 1), "0"))
            self.assertEqual(len(ts.acn_slots(p["acn.dmx.data"])), n)
            cids.add(p["acn.cid"])
        self.assertEqual(len(cids), 1, "one CID for the whole run")
        cid = cids.pop()
        self.assertEqual(cid[14], "4", "a random (version 4) UUID: %s" % cid)

    def test_sequence_numbers_and_the_terminated_stream(self):
        by_universe = {}
        for p in self.sacn:
            by_universe.setdefault(int(p["acn.dmx.universe"]), []).append(p)
        self.assertEqual(sorted(by_universe), list(range(self.FIRST, self.FIRST + bs.UNIVERSES)))
        for universe, packets in by_universe.items():
            self.assertEqual([int(p["acn.dmx.seq_number"]) for p in packets], list(range(5)), universe)
            self.assertEqual([p["acn.dmx.option_s"] for p in packets], ["0", "0", "1", "1", "1"], universe)

    def test_a_synchronization_packet_after_each_frame(self):
        self.assertEqual(len(self.sync), 2)
        data = self.data_packets(False)
        cid = bytes.fromhex(self.sacn[0]["acn.cid"].replace("-", ""))
        for i, (number, dst, payload) in enumerate(self.sync):
            raw = bytes.fromhex(payload)
            self.assertEqual(dst, self.dst)
            root = struct.unpack(">HH12sHI16s", raw[:38])
            self.assertEqual(root, (0x0010, 0, bs.ACN_ID, 0x7000 | 33, 0x00000008, cid))
            self.assertEqual(struct.unpack(">HIBHH", raw[38:49]), (0x7000 | 11, 0x00000001, i, self.SYNC, 0))
            # After the 56 universes of its frame, before the next frame's.
            frame = [int(p["frame.number"]) for p in data[i * bs.UNIVERSES:(i + 1) * bs.UNIVERSES]]
            self.assertGreater(int(number), max(frame))
            if i + 1 < len(self.sync):
                self.assertLess(int(number), int(data[(i + 1) * bs.UNIVERSES]["frame.number"]))

    def test_every_artdmx_field(self):
        dmx = [p for p in self.artnet if p["artnet.header.opcode"] == "0x5000"]
        self.assertEqual(len(dmx), 2 * bs.UNIVERSES)
        for i, p in enumerate(dmx):
            k = i % bs.UNIVERSES
            self.assertEqual((p["ip.dst"], p["udp.dstport"], p["artnet.header.id"], p["artnet.header.protver"]),
                             (self.dst, str(self.artnet_port), "Art-Net", "14"))
            self.assertEqual((p["artnet.output.sequence"], p["artnet.output.physical"]), (str(i // bs.UNIVERSES + 1), "0"))
            self.assertEqual(int(p["artnet.output.universe"]), self.FIRST + k)
            self.assertEqual(int(p["artnet.output.length"]), slots_of(k))
            self.assertEqual(len(bytes.fromhex(p["dmx_chan.data_filter"])), slots_of(k))
        polls = [p for p in self.artnet if p["artnet.header.opcode"] == "0x2000"]
        self.assertTrue(polls)
        self.assertEqual(set((p["ip.dst"], p["udp.dstport"], p["artnet.header.protver"]) for p in polls),
                         {(self.dst, str(self.artnet_port), "14")})
        # Polls and ArtDmx leave from the port where nodes answer polls.
        self.assertEqual(set(p["udp.srcport"] for p in self.artnet), {str(self.artnet_port)})

    def test_first_and_last_lamp_of_every_surface_on_both_protocols(self):
        sacn = dict((int(p["acn.dmx.universe"]), ts.acn_slots(p["acn.dmx.data"])) for p in self.data_packets(False))
        artnet = dict((int(p["artnet.output.universe"]), bytes.fromhex(p["dmx_chan.data_filter"]))
                      for p in self.artnet if p["artnet.header.opcode"] == "0x5000")
        for lamp in bs.surface_ends():
            universe, channel = bs.patch_of(bs.lamp_index(*lamp), self.FIRST)
            want = pattern_lamp(*lamp)
            self.assertEqual(sacn[universe][channel - 1], want, (lamp, universe, channel))
            self.assertEqual(artnet[universe][channel - 1], want, (lamp, universe, channel))


XSERVER = None


def setUpModule():
    global XSERVER
    XSERVER = harness.XServer().start()


def tearDownModule():
    XSERVER.stop()


class Mirrors(unittest.TestCase):
    """Preview A publishes to preview B directly, to the outbound bridge (E1.31
    with sync to an inbound bridge that feeds preview C, and Art-Net to an inbound
    bridge found by ArtPoll that feeds a frame catcher), to a port where nothing
    listens and to a multicast group, which it refuses. Every bridge has free
    ports of its own: the Art-Net node listens on one port and the outbound
    bridge takes its answers on another, so its ArtDmx reaches the node only on
    the port the node was polled on."""

    @classmethod
    def setUpClass(cls):
        cls.cleanups = []
        try:
            cls._start()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def _start(cls):
        def keep(thing, stop):
            cls.cleanups.append(stop)
            return thing

        cls.direct = keep(bs.Preview(XSERVER), lambda: cls.direct.close())
        cls.bridged = keep(bs.Preview(XSERVER), lambda: cls.bridged.close())
        cls.catcher = keep(bs.FrameCatcher(), lambda: cls.catcher.close())
        out_host, sacn_host, artnet_host = bs.loopback_host(), bs.loopback_host(), bs.loopback_host()
        sacn_port = stream_support.free_port(sacn_host)
        node_port = stream_support.free_port(artnet_host)
        answer_port = stream_support.free_port(out_host)
        cls.sacn_in = keep(bs.Bridge("--bind", sacn_host, "--sacn", "--sacn-port", str(sacn_port),
                                     "--to", cls.bridged.target()),
                           lambda: cls.sacn_in.stop())
        cls.artnet_in = keep(bs.Bridge("--bind", artnet_host, "--artnet", "--artnet-port", str(node_port),
                                       "--to", "127.0.0.1:%d" % cls.catcher.port),
                             lambda: cls.artnet_in.stop())
        cls.sacn_in.wait_ready()
        cls.artnet_in.wait_ready()
        out_port = stream_support.free_port()
        cls.out = keep(bs.Bridge("--out", "--listen", "127.0.0.1:%d" % out_port, "--bind", out_host,
                                 "--sacn-to", "%s:%d" % (sacn_host, sacn_port), "--sync", "9",
                                 "--artnet-poll", "%s:%d" % (artnet_host, node_port),
                                 "--artnet-port", str(answer_port)),
                       lambda: cls.out.stop())
        cls.out.wait_output("bridge: Art-Net node %s answered the poll" % artnet_host)
        cls.closed = "127.0.0.1:%d" % stream_support.free_port()
        args = ["publish=" + cls.direct.target(), "publish=127.0.0.1:%d" % out_port, "publish=" + cls.closed,
                "publish=239.255.0.1:5568"]
        cls.source = keep(bs.Preview(XSERVER, args=args, receive=False,
                                     ready="  publishing to %s, at most 40 frames per second" % cls.direct.target()),
                          lambda: cls.source.close())

    @classmethod
    def tearDownClass(cls):
        for stop in reversed(cls.cleanups):
            stop()

    def test_both_roads_show_the_source_lamps(self):
        ends = bs.surface_ends()
        for shift in (0, 101):
            commands = ["Pixel %s/%d/%d %d" % (lamp + ((20 + 19 * i + shift) % 256,)) for i, lamp in enumerate(ends)]
            shown = self.source.read(ends, commands)
            self.assertEqual(shown, dict((lamp, (20 + 19 * i + shift) % 256) for i, lamp in enumerate(ends)))
            self.direct.wait_lamps(shown)
            self.bridged.wait_lamps(shown)
            self.catcher.wait_lamps(shown)
        # The rest of the room came along too (the random start fill of the source).
        middle = [("W2", 40, 16), ("D", 52, 40), ("B", 7, 70)]
        want = self.source.read(middle)
        self.direct.wait_lamps(want)
        self.bridged.wait_lamps(want)

    def test_a_refusing_and_a_multicast_target_cost_one_line_each(self):
        log = self.source.prog
        log.wait_log("  publish=239.255.0.1:5568 refused: a multicast address; publish sends to single hosts "
                     "only (unicast)")
        failed = "  publish to %s failed: Connection refused (retrying)" % self.closed
        log.wait_log(failed)
        time.sleep(1.5)  # frames keep going to it, once a second at least
        self.assertEqual(log.count_log(failed), 1)
        self.assertEqual(sum(1 for line in log.log_lines() if "failed" in line), 1)
        self.assertIsNone(log.proc.poll())
        self.assertEqual(self.direct.read([("W1", 0, 0)]), self.source.read([("W1", 0, 0)]))


class RefusedOptions(unittest.TestCase):
    def test_broadcast_multicast_and_bad_numbers_end_with_a_message(self):
        cases = [
            ((), "--out needs somewhere to send"),
            (("--sacn-to", "239.255.0.1"), "--sacn-to 239.255.0.1 refused: a multicast address"),
            (("--artnet-to", "255.255.255.255"), "--artnet-to 255.255.255.255 refused: the broadcast address"),
            (("--artnet-poll", "0.0.0.0"), "--artnet-poll needs a host address"),
            (("--sacn-to", "127.0.0.1", "--priority", "201"), "--priority needs a whole number from 0 to 200"),
            (("--sacn-to", "127.0.0.1", "--sync", "64000"), "--sync needs a universe from 1 to 63999"),
            (("--artnet-to", "127.0.0.1", "--universe", "32713"), "--universe must be 32712 or less"),
            (("--sacn-to", "127.0.0.1", "--sacn-port", "0"), "bridge: --sacn-port needs a port from 1 to 65535\n"),
            (("--artnet-to", "127.0.0.1", "--artnet-port", "6454x"),
             "bridge: --artnet-port needs a port from 1 to 65535\n"),
            (("--artnet-poll", "127.0.0.1:0"), "--artnet-poll needs a host address (and :PORT)"),
        ]
        for args, message in cases:
            bridge = bs.Bridge("--out", *args)
            bridge.proc.wait(timeout=10 * SLOW)
            self.assertEqual(bridge.stop(), 2, args)
            self.assertIn(message, bridge.errors(), args)


def sink(test):
    """A socket of the test on a loopback address of its own and a free port."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
    s.bind((bs.loopback_host(), 0))
    test.addCleanup(s.close)
    return s


def universes_caught(s, kind, count=bs.UNIVERSES):
    """The universes of the first count datagrams on s, each checked to be E1.31
    data (kind "sacn") or ArtDmx (kind "artnet")."""
    s.settimeout(5 * SLOW)
    got = []
    while len(got) < count:
        try:
            data = s.recv(65536)
        except socket.timeout:
            break
        if kind == "sacn":
            assert data[4:16] == bs.ACN_ID and data[18:22] == b"\x00\x00\x00\x04", "not E1.31 data: %r" % data[:40]
            got.append(struct.unpack(">H", data[113:115])[0])
        else:
            assert data[:10] == b"Art-Net\x00\x00\x50", "not ArtDmx: %r" % data[:20]
            got.append(data[14] | data[15] << 8)
    return got


class TargetPorts(unittest.TestCase):
    """--sacn-port and --artnet-port set the port of every target that names none,
    wherever they stand among the options; a target's own :PORT wins."""

    def test_each_target_gets_its_protocol_on_its_port(self):
        a, b, c, d = sink(self), sink(self), sink(self), sink(self)
        (ha, pa), (hb, pb), (hc, pc), (hd, pd) = [s.getsockname() for s in (a, b, c, d)]
        listen = stream_support.free_port()
        bridge = bs.Bridge("--out", "--listen", "127.0.0.1:%d" % listen, "--sacn-to", ha, "--sacn-port", str(pa),
                           "--sacn-to", "%s:%d" % (hb, pb), "--artnet-port", str(pc), "--artnet-to", hc,
                           "--artnet-to", "%s:%d" % (hd, pd))
        self.addCleanup(bridge.stop)
        bridge.wait_ready()
        self.assertIn("to %s:%d, %s:%d; ArtDmx to %s:%d, %s:%d\n" % (ha, pa, hb, pb, hc, pc, hd, pd), bridge.output())
        stream_support.send("127.0.0.1:%d" % listen, "--still", "--count", "1")
        every = list(range(1, bs.UNIVERSES + 1))
        for s, kind in ((a, "sacn"), (b, "sacn"), (c, "artnet"), (d, "artnet")):
            self.assertEqual(sorted(universes_caught(s, kind)), every, (s.getsockname(), kind))
        self.assertEqual(bridge.stop(), 0, bridge.errors())


class BesideHoldersOfTheStandardPorts(unittest.TestCase):
    """Another program holds the E1.31 and Art-Net ports on every address without
    sharing them (or something already holds them). Bridges on free ports work
    both ways beside it: frames into the outbound bridge, E1.31 to one inbound
    bridge and ArtDmx to another found by ArtPoll, their frames to catchers.
    Without the port options a bridge cannot listen there."""

    @classmethod
    def setUpClass(cls):
        cls.held = []
        for port in (bs.SACN_PORT, bs.ARTNET_PORT):
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            try:
                s.bind(("0.0.0.0", port))
                cls.held.append(s)
            except OSError:
                s.close()  # taken already: just as good for the bridges on free ports

    @classmethod
    def tearDownClass(cls):
        for s in cls.held:
            s.close()

    def start(self, *args):
        bridge = bs.Bridge(*args)
        self.addCleanup(lambda: self.assertEqual(bridge.stop(), 0, bridge.errors()))
        return bridge

    def test_both_directions_on_free_ports(self):
        sacn_host, node_host, out_host = bs.loopback_host(), bs.loopback_host(), bs.loopback_host()
        sacn_port, node_port = stream_support.free_port(sacn_host), stream_support.free_port(node_host)
        answer_port, listen = stream_support.free_port(out_host), stream_support.free_port()
        sacn_catcher, artnet_catcher = bs.FrameCatcher(), bs.FrameCatcher()
        self.addCleanup(sacn_catcher.close)
        self.addCleanup(artnet_catcher.close)
        sacn_in = self.start("--bind", sacn_host, "--sacn", "--sacn-port", str(sacn_port),
                             "--to", "127.0.0.1:%d" % sacn_catcher.port)
        artnet_in = self.start("--bind", node_host, "--artnet", "--artnet-port", str(node_port),
                               "--to", "127.0.0.1:%d" % artnet_catcher.port)
        sacn_in.wait_ready()
        artnet_in.wait_ready()
        out = self.start("--out", "--listen", "127.0.0.1:%d" % listen, "--bind", out_host,
                         "--sacn-to", "%s:%d" % (sacn_host, sacn_port), "--artnet-port", str(answer_port),
                         "--artnet-poll", "%s:%d" % (node_host, node_port))
        out.wait_output("bridge: Art-Net node %s answered the poll" % node_host)
        stream_support.send("127.0.0.1:%d" % listen, "--still", "--count", "2", "--rate", "5")
        want = dict((lamp, pattern_lamp(*lamp)) for lamp in bs.surface_ends())
        sacn_catcher.wait_lamps(want)
        artnet_catcher.wait_lamps(want)

    def test_without_the_port_options_the_ports_are_taken(self):
        if len(self.held) < 2:
            self.skipTest("another program holds the standard ports, perhaps sharing them")
        host = bs.loopback_host()
        cases = [(("--bind", host, "--sacn"), "cannot listen for E1.31 on %s:5568: " % host),
                 (("--bind", host, "--artnet"), "cannot listen for Art-Net on %s:6454: " % host),
                 (("--out", "--bind", host, "--artnet-poll", "127.0.0.1"),
                  "cannot open the Art-Net socket on %s:6454: " % host)]
        for args, message in cases:
            bridge = bs.Bridge(*args)
            bridge.proc.wait(timeout=10 * SLOW)
            self.assertEqual(bridge.stop(), 1, args)
            self.assertIn(message + "Address already in use", bridge.errors(), args)


class Headless(unittest.TestCase):
    def test_one_frame_per_rendered_frame(self):
        catcher = bs.FrameCatcher()
        self.addCleanup(catcher.close)
        run = headless_support.Render(["render=out/", "fps=10", "seconds=1", "seed=3",
                                       "publish=127.0.0.1:%d" % catcher.port], script="ColorSet 77\n")
        self.addCleanup(run.close)
        self.assertEqual(run.rc, 0, run.stderr)
        self.assertEqual(len(run.frames()), 10)
        deadline = time.monotonic() + 5 * SLOW
        while catcher.count() < 10 and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.2)
        frames = [bs.decode_frame(data) for _, data in catcher.since(0)]
        self.assertEqual(len(frames), 10)
        # The first pass loads the script; its ColorSet shows from the second frame on.
        for room in frames[1:]:
            self.assertEqual([bs.frame_lamp(room, *lamp) for lamp in bs.surface_ends()], [77] * 12)


if __name__ == "__main__":
    unittest.main()
