/*
 * Checks the Art-Net parser and the poll reply builder against packets made in memory, without a
 * socket. The parsing tests take a valid packet from the helpers, alter or shorten it and compare
 * the kind that artnet_parse returns. The reply tests read single bytes of the built reply and
 * check how a run of universes is split into groups of at most four ports.
 */
#include <gtest/gtest.h>

#include <functional>

#include "bridge/artnet.h"
#include "bridge_packets.h"

namespace {

ArtnetKind parse(const Bytes& b, ArtnetPacket* p) { return artnet_parse(b.data(), b.size(), p); }

TEST(BridgeArtnet, DmxFields) {
  std::vector<uint8_t> slots(512, 3);
  slots[511] = 200;
  ArtnetPacket p;
  const Bytes packet = artnet_dmx_packet(0x7abc, slots, 9);  // p.slots points into it
  ASSERT_EQ(parse(packet, &p), ARTNET_DMX);
  EXPECT_EQ(p.port_address, 0x7abc);
  EXPECT_EQ(p.sequence, 9);
  ASSERT_EQ(p.slot_count, 512);
  EXPECT_EQ(p.slots[511], 200);
}

TEST(BridgeArtnet, BrokenPackets) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> edit;
    ArtnetKind expected;
  };
  // Each edit starts from a fresh valid packet of 512 slots, so one field alone decides the
  // result. Slots begin at byte 18; the packet with length 514 is enlarged to match, which leaves
  // the limit of 512 as the only reason to refuse it.
  const Case cases[] = {
      {"identifier", [](Bytes& b) { b[0] = 'a'; }, ARTNET_MALFORMED},
      {"identifier's NUL", [](Bytes& b) { b[7] = ' '; }, ARTNET_MALFORMED},
      {"protocol 13", [](Bytes& b) { put16(b, 10, 13); }, ARTNET_MALFORMED},
      {"protocol 15", [](Bytes& b) { put16(b, 10, 15); }, ARTNET_DMX},
      {"16-bit port-address", [](Bytes& b) { b[15] = 0x80; }, ARTNET_MALFORMED},
      {"odd length", [](Bytes& b) { put16(b, 16, 511); }, ARTNET_MALFORMED},
      {"length 0", [](Bytes& b) { put16(b, 16, 0); }, ARTNET_MALFORMED},
      {"length 514", [](Bytes& b) { put16(b, 16, 514); b.resize(18 + 514); }, ARTNET_MALFORMED},
      {"length past the datagram", [](Bytes& b) { b.resize(100); }, ARTNET_MALFORMED},
      {"length 2", [](Bytes& b) { put16(b, 16, 2); }, ARTNET_DMX},
      {"trailing bytes", [](Bytes& b) { b.push_back(1); }, ARTNET_DMX},
      {"OpCode big-endian", [](Bytes& b) { b[8] = 0x50; b[9] = 0x00; }, ARTNET_IGNORED},
      {"ArtSync", [](Bytes& b) { b[8] = 0x00; b[9] = 0x52; }, ARTNET_IGNORED},
  };
  for (const Case& c : cases) {
    Bytes b = artnet_dmx_packet(1, std::vector<uint8_t>(512, 0));
    c.edit(b);
    ArtnetPacket p;
    EXPECT_EQ(parse(b, &p), c.expected) << c.what;
  }
}

TEST(BridgeArtnet, EveryCutDmxPacketIsMalformed) {
  Bytes full = artnet_dmx_packet(1, std::vector<uint8_t>(64, 1));
  for (size_t n = 0; n < full.size(); ++n) {
    ArtnetPacket p;
    EXPECT_EQ(artnet_parse(full.data(), n, &p), ARTNET_MALFORMED) << n;
  }
}

TEST(BridgeArtnet, Poll) {
  ArtnetPacket p;
  EXPECT_EQ(parse(artnet_poll_packet(), &p), ARTNET_POLL);
  EXPECT_EQ(parse(artnet_poll_packet(10), &p), ARTNET_MALFORMED);
  Bytes old = artnet_poll_packet();
  old.resize(12);
  EXPECT_EQ(parse(old, &p), ARTNET_POLL);
  old.resize(11);
  EXPECT_EQ(parse(old, &p), ARTNET_MALFORMED);
}

TEST(BridgeArtnet, PollReplyLayout) {
  ArtnetNodeInfo node = {{127, 0, 0, 14}, "short name that is far too long", "long"};
  uint8_t r[ARTNET_POLL_REPLY_SIZE];
  // The address 0x1234 splits into net 0x12, sub-net 3 and universe 4, and the bytes checked below
  // carry these parts separately.
  artnet_build_poll_reply(&node, 0x1234, 3, 5, r);
  EXPECT_EQ(std::memcmp(r, "Art-Net", 8), 0);
  EXPECT_EQ(r[8], 0x00);
  EXPECT_EQ(r[9], 0x21);
  EXPECT_EQ(r[10], 127);
  EXPECT_EQ(r[13], 14);
  EXPECT_EQ(r[14], 0x36);  // 6454, low byte first
  EXPECT_EQ(r[15], 0x19);
  EXPECT_EQ(r[18], 0x12);  // net
  EXPECT_EQ(r[19], 0x03);  // sub-net
  EXPECT_EQ(r[26 + 17], 0);  // short name cut and terminated
  EXPECT_STREQ(reinterpret_cast<const char*>(r + 44), "long");
  EXPECT_EQ(r[173], 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r[174 + i], 0x80);
    EXPECT_EQ(r[190 + i], 0x34 + i);  // sub-net 3 in the high nibble, universe 4 + i
  }
  EXPECT_EQ(r[174 + 3], 0);
  EXPECT_EQ(r[211], 5);
}

TEST(BridgeArtnet, ReplyGroupsCoverEveryUniverseWithinSubnets) {
  const struct {
    uint16_t first;
    int count;
    int groups;
  } cases[] = {{1, 56, 15}, {0, 56, 14}, {16, 4, 1}, {14, 4, 2}, {32766, 56, 1}};
  for (const auto& c : cases) {
    uint16_t firsts[64];
    int ports[64];
    int n = artnet_reply_groups(c.first, c.count, firsts, ports, 64);
    EXPECT_EQ(n, c.groups) << c.first;
    int next = c.first;
    for (int g = 0; g < n; ++g) {
      EXPECT_EQ(firsts[g], next);
      EXPECT_GE(ports[g], 1);
      EXPECT_LE(ports[g], 4);
      // Equal values above the low four bits mean that the group's first and last port share a
      // sub-net.
      EXPECT_EQ(firsts[g] >> 4, (firsts[g] + ports[g] - 1) >> 4);
      next += ports[g];
    }
  }
  uint16_t firsts[2];
  int ports[2];
  // The arrays have room for two groups, so the count stops there although 15 would be needed.
  EXPECT_EQ(artnet_reply_groups(1, 56, firsts, ports, 2), 2);
}

}  // namespace
