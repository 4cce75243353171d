"""The whole road into the running program: senders on loopback, the bridge
(velora-stream bridge), its frames into the preview's stream receiver, and the
lamps read back with Pixel. The E1.31 sender is the npm package sacn run by
node; synchronization, stream termination and hostile datagrams, which that
package cannot send, and Art-Net come from packets the test writes itself.
Every packet goes unicast to 127.0.0.0/8."""

import time
import unittest

import bridge_support as bs
import harness
from test_bridge import HOSTILE_SOURCES_GONE, ends_pattern, hostile_datagrams

SLOW = harness.SLOW
XSERVER = None


def setUpModule():
    global XSERVER
    XSERVER = harness.XServer().start()


def tearDownModule():
    XSERVER.stop()


class PreviewCase(unittest.TestCase):
    """A preview, and a bridge on a loopback address and free ports of its own
    sending to it."""

    options = ("--sacn",)

    def setUp(self):
        self.preview = bs.Preview(XSERVER)
        self.addCleanup(self.preview.close)
        self.host = bs.loopback_host()
        self.sacn_port, self.artnet_port = bs.free_ports(self.host)
        self.bridge = bs.Bridge(*bs.listen_options(self.host, self.sacn_port, self.artnet_port),
                                "--to", self.preview.target(), *self.options)
        self.bridge.wait_ready()
        self.addCleanup(self._stop_bridge)

    def _stop_bridge(self):
        rc = self.bridge.stop()
        self.assertEqual(rc, 0, self.bridge.errors())


class SacnPackageIntoPreview(PreviewCase):
    def setUp(self):
        super().setUp()
        self.sacn = bs.SacnPackage(self.host, self.sacn_port)
        self.addCleanup(self.sacn.close)

    def test_first_and_last_lamp_of_every_surface(self):
        lamps, expect = ends_pattern()
        for universe, data in bs.room_universes(lamps):
            self.sacn.send("console", universe, data)
        self.preview.wait_lamps(expect)

    def test_priority_and_the_time_out_of_a_silent_source(self):
        lamp = {("W1", 0, 0): 40, ("W1", 103, 31): 40}
        self.sacn.send("backup", 1, [40] * 512, priority=100, refresh=10)
        self.sacn.send("backup", 7, [40] * 512, priority=100, refresh=10)
        self.preview.wait_lamps(lamp)
        self.sacn.send("main", 1, [200] * 512, priority=150, refresh=10)
        self.preview.wait_lamps({("W1", 0, 0): 200, ("W1", 103, 31): 40})
        # The backup changes, but the main source owns universe 1 while it sends.
        self.sacn.send("backup", 1, [41] * 512, priority=100, refresh=10)
        self.preview.hold_lamps({("W1", 0, 0): 200}, 1.0)
        self.sacn.stop("main")
        took = self.preview.wait_lamps({("W1", 0, 0): 41}, timeout=6)
        self.assertGreater(took, 2.0)
        self.assertLess(took, 4.0 * SLOW)


class CraftedIntoPreview(PreviewCase):
    options = ()

    def setUp(self):
        super().setUp()
        self.sender = bs.Sender(self.host, self.sacn_port, self.artnet_port)
        self.addCleanup(self.sender.close)

    def test_surface_ends_through_artnet(self):
        lamps, expect = ends_pattern()
        for universe, data in bs.room_universes(lamps):
            self.sender.artnet(bs.artnet_dmx(universe, data, sequence=1))
        self.preview.wait_lamps(expect)

    def test_synchronized_data_waits_for_its_sync_packet(self):
        ends = {("W1", 0, 0): 0, ("B", 103, 79): 0}
        self.sender.sacn(bs.sacn_data(1, bytes([10]) * 512, sequence=1))
        self.sender.sacn(bs.sacn_data(56, bytes([10]) * 512, sequence=1))
        self.preview.wait_lamps({k: 10 for k in ends})
        self.sender.sacn(bs.sacn_data(1, bytes([99]) * 512, sequence=2, sync=9))
        self.sender.sacn(bs.sacn_data(56, bytes([99]) * 512, sequence=2, sync=9))
        self.preview.hold_lamps({k: 10 for k in ends}, 0.8)
        self.sender.sacn(bs.sacn_sync(9, sequence=1))
        self.preview.wait_lamps({k: 99 for k in ends}, timeout=2)

    def test_stream_termination_hands_the_universe_back(self):
        low, high = b"\x21" * 16, b"\x22" * 16
        self.sender.sacn(bs.sacn_data(24, bytes([30]) * 512, priority=100, sequence=1, cid=low))
        self.sender.sacn(bs.sacn_data(24, bytes([220]) * 512, priority=180, sequence=1, cid=high))
        self.preview.wait_lamps({("D", 0, 0): 220})
        self.sender.sacn(bs.sacn_data(24, bytes([220]) * 512, priority=180, sequence=2, cid=high, options=0x40))
        took = self.preview.wait_lamps({("D", 0, 0): 30}, timeout=3)
        self.assertLess(took, 2.0 * SLOW, "the terminated source was kept until it timed out")

    def test_hostile_datagrams_leave_both_programs_running(self):
        for data in hostile_datagrams():
            self.sender.sacn(data)
            self.sender.artnet(data)
        # Some damaged copies are valid data of made-up sources; let them time out.
        time.sleep(HOSTILE_SOURCES_GONE)
        lamps, expect = ends_pattern()
        for universe, data in bs.room_universes(lamps):
            self.sender.sacn(bs.sacn_data(universe, data, sequence=5, cid=b"\x56" * 16))
        self.preview.wait_lamps(expect)
        self.assertIsNone(self.bridge.proc.poll())


if __name__ == "__main__":
    unittest.main()
