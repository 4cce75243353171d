"""The road out of the program: publish= sends what the preview shows as
stream frames, velora-stream bridge --out turns them into E1.31 and Art-Net,
and the inbound bridge brings them into a second preview. tshark reads what
the outbound bridge puts on the wire; lamps of the previews are read back with
Pixel. Every packet goes unicast to 127.0.0.0/8."""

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
ARTNET_FIELDS = ["frame.number", "ip.dst", "udp.dstport", "artnet.header.id", "artnet.header.opcode",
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
    pattern in, then SIGTERM; every check reads the same capture."""

    FIRST = 250  # universes 250..305: the port-addresses cross from net 0 into net 1
    PRIORITY = 150
    SYNC = 7
    NAME = "e2e out bridge"

    @classmethod
    def setUpClass(cls):
        cls.src, cls.dst = bs.loopback_host(), bs.loopback_host()
        port = stream_support.free_port()
        probe = (cls.dst, stream_support.free_port(cls.dst))
        cls.capture = ts.Capture("src host %s" % cls.src, cls.src, probe)
        bridge = bs.Bridge("--out", "--listen", "127.0.0.1:%d" % port, "--bind", cls.src, "--sacn-to", cls.dst,
                           "--artnet-to", cls.dst, "--artnet-poll", cls.dst, "--universe", str(cls.FIRST),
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
        cls.artnet = [dict(zip(ARTNET_FIELDS, row)) for row in cls.capture.fields("artnet", ARTNET_FIELDS)]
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
        self.assertEqual(set(port for _, port in self.all), {"5568", "6454"})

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
                             (self.dst, "6454", "Art-Net", "14"))
            self.assertEqual((p["artnet.output.sequence"], p["artnet.output.physical"]), (str(i // bs.UNIVERSES + 1), "0"))
            self.assertEqual(int(p["artnet.output.universe"]), self.FIRST + k)
            self.assertEqual(int(p["artnet.output.length"]), slots_of(k))
            self.assertEqual(len(bytes.fromhex(p["dmx_chan.data_filter"])), slots_of(k))
        polls = [p for p in self.artnet if p["artnet.header.opcode"] == "0x2000"]
        self.assertTrue(polls)
        self.assertEqual(set((p["ip.dst"], p["udp.dstport"], p["artnet.header.protver"]) for p in polls),
                         {(self.dst, "6454", "14")})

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
    listens and to a multicast group, which it refuses."""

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
        cls.sacn_in = keep(bs.Bridge("--bind", sacn_host, "--sacn", "--to", cls.bridged.target()),
                           lambda: cls.sacn_in.stop())
        cls.artnet_in = keep(bs.Bridge("--bind", artnet_host, "--artnet", "--to", "127.0.0.1:%d" % cls.catcher.port),
                             lambda: cls.artnet_in.stop())
        cls.sacn_in.wait_ready()
        cls.artnet_in.wait_ready()
        out_port = stream_support.free_port()
        cls.out = keep(bs.Bridge("--out", "--listen", "127.0.0.1:%d" % out_port, "--bind", out_host,
                                 "--sacn-to", sacn_host, "--sync", "9", "--artnet-poll", artnet_host),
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
        ]
        for args, message in cases:
            bridge = bs.Bridge("--out", *args)
            bridge.proc.wait(timeout=10 * SLOW)
            self.assertEqual(bridge.stop(), 2, args)
            self.assertIn(message, bridge.errors(), args)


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
