"""The bridge driven by a real E1.31 sender that no one here wrote: the npm
package sacn run by node, unicast to the bridge's loopback address and free
port. Frames are caught on 127.0.0.1 and decoded.

The package (4.6.2) sends data packets with a priority; it has no
synchronization packets and no stream-terminated option, so those are covered
by the crafted packets of test_bridge."""

import time
import unittest

import bridge_support as bs
from test_bridge import ends_pattern

SLOW = bs.SLOW


class SacnPackageToBridge(unittest.TestCase):
    def setUp(self):
        self.host = bs.loopback_host()
        sacn_port, artnet_port = bs.free_ports(self.host)
        self.catcher = bs.FrameCatcher()
        self.bridge = bs.Bridge(*bs.listen_options(self.host, sacn_port, artnet_port), "--sacn",
                                "--to", "127.0.0.1:%d" % self.catcher.port)
        self.bridge.wait_ready()
        self.sacn = bs.SacnPackage(self.host, sacn_port)
        self.addCleanup(self._finish)

    def _finish(self):
        self.sacn.close()
        rc = self.bridge.stop()
        self.catcher.close()
        self.assertEqual(rc, 0, self.bridge.errors())

    def test_first_and_last_lamp_of_every_surface(self):
        lamps, expect = ends_pattern()
        for universe, data in bs.room_universes(lamps):
            self.sacn.send("console", universe, data)
        self.catcher.wait_lamps(expect)

    def test_priority_wins_and_the_silent_source_times_out(self):
        self.sacn.send("backup", 1, [40] * 512, priority=100, refresh=10)
        self.catcher.wait_lamps({("W1", 0, 0): 40})
        self.sacn.send("main", 1, [200] * 512, priority=150, refresh=10)
        self.catcher.wait_lamps({("W1", 0, 0): 200})
        self.sacn.send("main", 1, [210] * 512, priority=150, refresh=10)
        self.catcher.wait_lamps({("W1", 0, 0): 210})
        # A lower priority change never shows while the main source sends.
        self.sacn.send("backup", 1, [41] * 512, priority=100, refresh=10)
        time.sleep(0.5)
        n = self.catcher.count()
        time.sleep(0.5)
        for _, data in self.catcher.since(n):
            self.assertEqual(bs.frame_lamp(bs.decode_frame(data), "W1", 0, 0), 210)
        self.sacn.stop("main")
        t0 = time.monotonic()
        self.catcher.wait_lamps({("W1", 0, 0): 41}, timeout=5)
        elapsed = time.monotonic() - t0
        self.assertGreater(elapsed, 2.2)
        self.assertLess(elapsed, 3.6 * SLOW)


if __name__ == "__main__":
    unittest.main()
