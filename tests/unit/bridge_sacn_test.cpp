/*
 * Builds E1.31 packets byte by byte, hands them to sacn_parse and checks the kind it returns and
 * the fields it fills in. The builders give a good packet, and the tests then alter a field, cut
 * the end or add to it. The results fall into four groups: data, sync, ignored for well-formed
 * packets the bridge has no use for, and malformed. Since a builder computes the lengths from the
 * packet size, an edit that changes the size later leaves them stale unless the test rewrites
 * them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "bridge/sacn.h"
#include "bridge_packets.h"

namespace {

SacnKind parse(const Bytes& b, SacnPacket* p) { return sacn_parse(b.data(), b.size(), p); }

TEST(BridgeSacn, DataPacketFields) {
  SacnSpec s;
  s.universe = 42;
  s.priority = 150;
  s.sequence = 7;
  s.sync_address = 9;
  s.cid_byte = 0xab;
  // The first and the last slot differ from the zeros between them, so slots read one byte off
  // would show.
  s.slots[0] = 1;
  s.slots[511] = 255;
  Bytes b = sacn_data_packet(s);
  ASSERT_EQ(b.size(), 638u);
  SacnPacket p;
  ASSERT_EQ(parse(b, &p), SACN_DATA);
  EXPECT_EQ(p.universe, 42);
  EXPECT_EQ(p.priority, 150);
  EXPECT_EQ(p.sequence, 7);
  EXPECT_EQ(p.sync_address, 9);
  EXPECT_EQ(p.cid[0], 0xab);
  EXPECT_EQ(p.cid[15], 0xab);
  EXPECT_STREQ(p.source_name, "test source");
  ASSERT_EQ(p.slot_count, 512);
  EXPECT_EQ(p.slots[0], 1);
  EXPECT_EQ(p.slots[511], 255);
}

TEST(BridgeSacn, ShortUniversesCarryFewerSlots) {
  // With 0 slots the packet is 126 bytes long and its property count is 1, the start code alone;
  // that is still data, with a slot count of 0.
  for (size_t n : {0u, 1u, 2u, 100u, 511u}) {
    SacnSpec s;
    s.slots.assign(n, 9);
    Bytes b = sacn_data_packet(s);
    SacnPacket p;
    ASSERT_EQ(parse(b, &p), SACN_DATA) << n;
    EXPECT_EQ(p.slot_count, n);
  }
}

// Every way a data packet can break, each on an otherwise good packet.
TEST(BridgeSacn, BrokenDataPacketsAreMalformedOrIgnored) {
  // One edit to a good 638-byte packet and the kind it must lead to. Unedited, the lengths are
  // 622, 600 and 523 and the count is 513, so each wrong length or count in the table contradicts
  // the datagram size. The rows that expect SACN_DATA hold the last accepted values, priority 200
  // and universe 63999, beside the refused 201 and 64000.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> edit;
    SacnKind expected;
  };
  const Case cases[] = {
      {"preamble size", [](Bytes& b) { put16(b, 0, 0x0011); }, SACN_MALFORMED},
      {"postamble size", [](Bytes& b) { put16(b, 2, 1); }, SACN_MALFORMED},
      {"ACN identifier", [](Bytes& b) { b[8] = 'X'; }, SACN_MALFORMED},
      {"root flags", [](Bytes& b) { b[16] = (uint8_t)(0x60 | (b[16] & 0x0f)); }, SACN_MALFORMED},
      {"root length", [](Bytes& b) { put16(b, 16, 0x7000 | 600); }, SACN_MALFORMED},
      {"root vector", [](Bytes& b) { put32(b, 18, 3); }, SACN_MALFORMED},
      {"framing length", [](Bytes& b) { put16(b, 38, 0x7000 | 10); }, SACN_MALFORMED},
      {"framing vector", [](Bytes& b) { put32(b, 40, 1); }, SACN_MALFORMED},
      {"priority 201", [](Bytes& b) { b[108] = 201; }, SACN_MALFORMED},
      {"universe 0", [](Bytes& b) { put16(b, 113, 0); }, SACN_MALFORMED},
      {"universe 64000", [](Bytes& b) { put16(b, 113, 64000); }, SACN_MALFORMED},
      {"sync address 65535", [](Bytes& b) { put16(b, 109, 65535); }, SACN_MALFORMED},
      {"DMP length", [](Bytes& b) { put16(b, 115, 0x7000 | 400); }, SACN_MALFORMED},
      {"DMP vector", [](Bytes& b) { b[117] = 0x01; }, SACN_MALFORMED},
      {"address type", [](Bytes& b) { b[118] = 0xa2; }, SACN_MALFORMED},
      {"first address", [](Bytes& b) { put16(b, 119, 1); }, SACN_MALFORMED},
      {"increment", [](Bytes& b) { put16(b, 121, 2); }, SACN_MALFORMED},
      {"count above the datagram", [](Bytes& b) { put16(b, 123, 514); }, SACN_MALFORMED},
      {"count 0", [](Bytes& b) { put16(b, 123, 0); }, SACN_MALFORMED},
      {"trailing byte", [](Bytes& b) { b.push_back(0); }, SACN_MALFORMED},
      {"preview data", [](Bytes& b) { b[112] = SACN_OPT_PREVIEW; }, SACN_IGNORED},
      {"start code 0xdd", [](Bytes& b) { b[125] = 0xdd; }, SACN_IGNORED},
      {"priority 200", [](Bytes& b) { b[108] = 200; }, SACN_DATA},
      {"universe 63999", [](Bytes& b) { put16(b, 113, 63999); }, SACN_DATA},
      {"terminated", [](Bytes& b) { b[112] = SACN_OPT_TERMINATED; }, SACN_DATA},
  };
  for (const Case& c : cases) {
    // A fresh packet for each row, so edits do not pile up.
    Bytes b = sacn_data_packet(SacnSpec());
    c.edit(b);
    SacnPacket p;
    EXPECT_EQ(parse(b, &p), c.expected) << c.what;
  }
}

TEST(BridgeSacn, EveryCutPacketIsMalformed) {
  Bytes full = sacn_data_packet(SacnSpec());
  // The lengths inside still describe the whole packet, so each shorter size contradicts them, and
  // the shortest cuts end before the length fields are reached.
  for (size_t n = 0; n < full.size(); ++n) {
    SacnPacket p;
    EXPECT_EQ(sacn_parse(full.data(), n, &p), SACN_MALFORMED) << n;
  }
  Bytes sync = sacn_sync_packet(5);
  for (size_t n = 0; n < sync.size(); ++n) {
    SacnPacket p;
    EXPECT_EQ(sacn_parse(sync.data(), n, &p), SACN_MALFORMED) << n;
  }
  SacnPacket p;
  EXPECT_EQ(sacn_parse(nullptr, 0, &p), SACN_MALFORMED);
}

TEST(BridgeSacn, SyncPackets) {
  SacnPacket p;
  ASSERT_EQ(parse(sacn_sync_packet(7, 3, 0x22), &p), SACN_SYNC);
  EXPECT_EQ(p.sync_address, 7);
  EXPECT_EQ(p.sequence, 3);
  EXPECT_EQ(p.cid[0], 0x22);
  // A sync packet must name a universe to synchronise on, so address 0 is refused here although a
  // data packet may carry it.
  EXPECT_EQ(parse(sacn_sync_packet(0), &p), SACN_MALFORMED);
  Bytes longer = sacn_sync_packet(7);
  longer.resize(longer.size() + 1, 0);
  // Both lengths are rewritten to match the 50 bytes, 34 and 12, which leaves the size itself as
  // the only thing wrong.
  put16(longer, 16, 0x7000 | (unsigned)(longer.size() - 16));
  put16(longer, 38, 0x7000 | (unsigned)(longer.size() - 38));
  EXPECT_EQ(parse(longer, &p), SACN_MALFORMED);
  Bytes other = sacn_sync_packet(7);
  // Framing vector 9 is neither sync (1) nor discovery (2), so the packet is malformed and not
  // merely ignored.
  put32(other, 40, 9);
  EXPECT_EQ(parse(other, &p), SACN_MALFORMED);
}

TEST(BridgeSacn, DiscoveryIsIgnored) {
  // Discovery shares root vector 8 with sync packets; framing vector 2 alone tells them apart, so
  // the parser must look at it before it holds the packet to the sync size.
  Bytes b(120, 0);
  put_root(b, 0x00000008, 0x33);
  put32(b, 40, 0x00000002);
  SacnPacket p;
  EXPECT_EQ(parse(b, &p), SACN_IGNORED);
}

}  // namespace
