"""The bridge driven by a real Art-Net controller that no one here wrote: the
OLA daemon, driven by ola_set_dmx and ola_streaming_client. OLA polls, the
bridge answers, OLA sends ArtDmx unicast to it, the bridge's frames go into the
real preview and the lamps are read back with Pixel. Everything runs in a
network namespace that has only the loopback interface (ola_support)."""

import os
import unittest

import bridge_support as bs
import harness
import ola_support as ola
from test_bridge import ends_pattern

XSERVER = None


def setUpModule():
    global XSERVER
    XSERVER = harness.XServer().start()


def tearDownModule():
    XSERVER.stop()


class OlaIntoPreview(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("a network namespace of the test's own needs root")
        missing = ola.missing_tools()
        self.assertEqual(missing, [], "install_deps.sh installs ola, nftables and iproute2")
        self.rig = ola.Rig()
        self.addCleanup(self.rig.close)
        with self.rig.inside():
            self.preview = bs.Preview(XSERVER)
            self.addCleanup(self.preview.close)
            self.bridge = bs.Bridge("--artnet", "--bind", ola.NODE, "--to", self.preview.target())
        self.addCleanup(self._stop_bridge)
        self.bridge.wait_ready()

    def _stop_bridge(self):
        self.assertEqual(self.bridge.stop(), 0, self.bridge.errors())

    def patch_ports(self, universes):
        device = str(self.rig.artnet_device())
        for port, universe in enumerate(universes):
            self.rig.run("ola_patch", "-d", device, "-p", str(port), "-u", str(universe))
        self.rig.wait_node(universes[0])

    def test_first_and_last_lamp_of_every_surface_with_ola_set_dmx(self):
        lamps, expect = ends_pattern()
        channels = {}  # universe -> {channel: value}
        for end, value in expect.items():
            universe, channel = bs.patch_of(bs.lamp_index(*end))
            channels.setdefault(universe, {})[channel] = value
        # One OLA device reaches the 16 universes of one sub-net; visit each in turn.
        for subnet in sorted({u >> 4 for u in channels}):
            universes = sorted(u for u in channels if u >> 4 == subnet)
            self.rig.start_olad(subnet)
            self.patch_ports(universes)
            for universe in universes:
                values = [0] * max(channels[universe])
                for channel, value in channels[universe].items():
                    values[channel - 1] = value
                self.rig.run("ola_set_dmx", "-u", str(universe), "-d", ",".join(map(str, values)))
            self.preview.wait_lamps({end: v for end, v in expect.items()
                                     if bs.patch_of(bs.lamp_index(*end))[0] >> 4 == subnet})
            self.rig.stop_olad()
        self.preview.wait_lamps(expect)

    def test_ola_streaming_client_updates_the_lamps(self):
        self.rig.start_olad(0)
        self.patch_ports([1])
        client = self.rig.start("ola_streaming_client", "-u", "1")
        try:
            for shade in (10, 60, 130):
                client.stdin.write("%d,0,0,0,%d\n" % (shade, 255 - shade))
                client.stdin.flush()
                self.preview.wait_lamps({("W1", 0, 0): shade, ("W1", 4, 0): 255 - shade, ("W1", 1, 0): 0})
        finally:
            client.stdin.close()
            self.assertEqual(client.wait(timeout=10), 0)


if __name__ == "__main__":
    unittest.main()
