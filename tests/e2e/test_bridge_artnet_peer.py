"""The bridge driven by a real Art-Net sender that no one here wrote: the npm
package artnet run by node (peers/artnet_send.js), ArtDmx unicast to the
bridge's own loopback address and free port, the bridge forwarding into the real preview and
the lamps read back with Pixel.

The package (1.4.0) sends ArtDmx only (sequence 0, no ArtPoll) from an
ephemeral port to the host it is given; it turns broadcast on only for a host
ending in 255, which the driver refuses. Every packet stays on 127.0.0.0/8."""

import unittest

import bridge_support as bs
from test_bridge import ends_pattern
from test_bridge_preview import PreviewCase, setUpModule, tearDownModule  # noqa: F401 (one X server)


class ArtnetPeerCase(PreviewCase):
    """A preview, a bridge listening for Art-Net only on a loopback address of its
    own and sending frames to the preview, and the package sending to the bridge."""

    options = ("--artnet", "--verbose")

    def setUp(self):
        super().setUp()
        self.artnet = bs.ArtnetPackage(self.host, self.artnet_port)
        self.addCleanup(self.artnet.close)

    def send_room(self, lamps, first=1):
        for universe, data in bs.room_universes(lamps, first):
            self.artnet.send("console", universe, data)


class ArtnetPackageIntoPreview(ArtnetPeerCase):
    def test_first_and_last_lamp_of_every_surface(self):
        lamps, expect = ends_pattern()
        self.send_room(lamps)
        self.preview.wait_lamps(expect)

    def test_a_short_packet_keeps_the_channels_it_leaves_out(self):
        # Universe 7: channel 1 is W1/56/29, 256 the last lamp of W1, 257 the first of W2.
        lamps = {("W1", 56, 29): (7, 1), ("W1", 103, 31): (7, 256), ("W2", 0, 0): (7, 257)}
        for lamp, patch in lamps.items():
            self.assertEqual(bs.patch_of(bs.lamp_index(*lamp)), patch, lamp)
        self.artnet.send("console", 7, [50] * 512, whole=False)
        self.preview.wait_lamps({lamp: 50 for lamp in lamps})
        # Only channel 1 changes, so the package sends a packet of two channels.
        self.artnet.send("console", 7, [90], whole=False)
        self.preview.wait_lamps({("W1", 56, 29): 90, ("W1", 103, 31): 50, ("W2", 0, 0): 50})

    def test_two_senders_merge_highest_value_per_channel(self):
        # Two package instances are two sender addresses of the same priority.
        self.artnet.send("left", 24, [50, 200])
        self.artnet.send("right", 24, [120, 10])
        self.preview.wait_lamps({("D", 0, 0): 120, ("D", 1, 0): 200})
        self.artnet.send("left", 24, [130, 200])
        self.preview.wait_lamps({("D", 0, 0): 130, ("D", 1, 0): 200})

    def test_malformed_packets_are_dropped_and_both_programs_run_on(self):
        self.artnet.send("console", 1, [60] * 512)
        self.preview.wait_lamps({("W1", 0, 0): 60})
        good = bs.artnet_dmx(1, [222] * 512)
        malformed = [
            b"Art-Nex\x00" + good[8:],                 # another protocol's header
            bs.artnet_dmx(1, [222] * 512, version=13),  # protocol version too old
            bs.artnet_dmx(1, [222] * 511),              # odd length
            bs.artnet_dmx(1, [222] * 514),              # more than 512 channels
            bs.artnet_dmx(0x8001, [222] * 512),         # port-address of 16 bits
            good[:18 + 100],                            # length beyond the datagram
            bs.artnet_dmx(1, b""),                      # no channels
            bytes(65507),                               # largest datagram, all zeros
        ]
        ignored = good[:8] + b"\x50\x00" + good[10:]  # OpCode big-endian: not ArtDmx
        sender = bs.Sender(self.host, self.sacn_port, self.artnet_port)
        self.addCleanup(sender.close)
        for data in malformed + [ignored]:
            sender.artnet(data)
        self.bridge.wait_counts("malformed", len(malformed))
        self.bridge.wait_counts("ignored", 1)
        self.preview.hold_lamps({("W1", 0, 0): 60}, 1.0)
        self.assertIsNone(self.bridge.proc.poll())
        self.artnet.send("console", 1, [61] * 512)
        self.preview.wait_lamps({("W1", 0, 0): 61})


class PortAddressesBeyondSubNetZero(ArtnetPeerCase):
    # Port-addresses 4000 to 4055: net 15, sub-nets 10 to 13.
    options = ArtnetPeerCase.options + ("--universe", "4000")

    def test_first_and_last_lamp_of_every_surface(self):
        lamps, expect = ends_pattern()
        self.send_room(lamps, first=4000)
        self.preview.wait_lamps(expect)
        # The same sub-net and universe in other nets, and the address after the
        # range, are not ours.
        for universe in (4000 & 0xff, 4000 - 0x100, 4055 + 0x100, 4056):
            self.artnet.send("console", universe, [255] * 512)
        self.bridge.wait_counts("unmapped", 4)
        self.preview.hold_lamps(expect, 1.0)


if __name__ == "__main__":
    unittest.main()
