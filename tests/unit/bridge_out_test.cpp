// The outbound bridge core: frames read into the patch, and every packet it
// builds read back by the inbound bridge's own E1.31 and Art-Net parsers
// (fields, sequence numbers, slot values) and by hand where they see nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bridge/artnet.h"
#include "bridge/out.h"
#include "bridge/sacn.h"
#include "effects/stream_frame.h"
#include "room/room.h"

namespace {

BridgeOutConfig config(uint16_t first, uint8_t priority, uint16_t sync) {
  BridgeOutConfig c;
  // Zeroes the whole struct first, so the bytes of source_name behind the copied text are defined
  // too.
  std::memset(&c, 0, sizeof c);
  c.first_universe = first;
  c.priority = priority;
  c.sync_universe = sync;
  // Sixteen different bytes, 0xa0 to 0xaf, so a CID copied from a wrong offset cannot compare
  // equal.
  for (int i = 0; i < 16; ++i) c.cid[i] = (uint8_t)(0xa0 + i);
  std::strcpy(c.source_name, "unit test source");
  return c;
}

// A room whose lamp k has value (k * 7 + k / 512) % 256, and its frame datagram.
std::vector<uint8_t> room_frame(std::vector<uint8_t>* lamps) {
  lamps->resize(ROOM_LAMP_COUNT);
  // The k / 512 term tells universes apart: 512 * 7 is a multiple of 256, so without it lamps 0
  // and 512 would both be 0 and a packet cut from the wrong universe would pass. With it lamp 512
  // has the value 1.
  for (int k = 0; k < ROOM_LAMP_COUNT; ++k) (*lamps)[k] = (uint8_t)((k * 7 + k / 512) % 256);
  std::vector<uint8_t> frame(STREAM_DATAGRAM_MIN);
  stream_frame_encode(lamps->data(), frame.data());
  return frame;
}

// Resets the core with c and hands it room_frame; returns the room's lamps.
std::vector<uint8_t> start_with_room(const BridgeOutConfig& c) {
  // The reset comes before the frame because the tests expect sequence numbers that start afresh,
  // whatever an earlier test sent through the same core.
  bridge_out_reset(&c);
  std::vector<uint8_t> lamps;
  std::vector<uint8_t> frame = room_frame(&lamps);
  EXPECT_TRUE(bridge_out_read_frame(frame.data(), frame.size()));
  return lamps;
}

TEST(BridgeOut, FramesLandInPatchOrderAndOthersAreRefused) {
  BridgeOutConfig c = config(1, 100, 0);
  bridge_out_reset(&c);
  std::vector<uint8_t> lamps;
  std::vector<uint8_t> frame = room_frame(&lamps);
  ASSERT_TRUE(bridge_out_read_frame(frame.data(), frame.size()));
  EXPECT_EQ(std::memcmp(bridge_out_lamps(), lamps.data(), ROOM_LAMP_COUNT), 0);
  std::vector<uint8_t> other(frame);
  other[5] = 111;  // height 112 -> 111
  std::vector<uint8_t> blank(STREAM_DATAGRAM_MIN, 0);
  EXPECT_FALSE(bridge_out_read_frame(other.data(), other.size()));
  // One byte short: the content is still good, so only the size can be the reason for the refusal.
  EXPECT_FALSE(bridge_out_read_frame(frame.data(), frame.size() - 1));
  EXPECT_FALSE(bridge_out_read_frame(blank.data(), blank.size()));
  // The three refused datagrams must leave the lamps of the last good frame in place.
  EXPECT_EQ(std::memcmp(bridge_out_lamps(), lamps.data(), ROOM_LAMP_COUNT), 0);
}

// Index 54 is the last full universe; index 55 starts at lamp 28160 and carries the remaining 256.
// Each universe is sent three times, the last time with the terminated option, and each must count
// 0, 1, 2 by itself.
TEST(BridgeOut, SacnDataOfTheFirstAndTheLastUniverse) {
  BridgeOutConfig c = config(200, 150, 300);
  std::vector<uint8_t> lamps = start_with_room(c);
  const struct {
    int index;
    int slots;
  } cases[] = {{0, 512}, {54, 512}, {55, 256}};
  for (const auto& k : cases) {
    uint8_t packet[OUT_SACN_MAX];
    for (int round = 0; round < 3; ++round) {
      size_t n = bridge_out_sacn(k.index, round == 2, packet);
      // The 126 bytes ahead of the slots include the start code, so a full universe makes 638
      // bytes and the last one 382.
      ASSERT_EQ(n, 126u + (size_t)k.slots);
      SacnPacket p;
      ASSERT_EQ(sacn_parse(packet, n, &p), SACN_DATA) << k.index;
      EXPECT_EQ(std::memcmp(p.cid, c.cid, 16), 0);
      EXPECT_STREQ(p.source_name, "unit test source");
      EXPECT_EQ(p.priority, 150);
      EXPECT_EQ(p.sync_address, 300);
      EXPECT_EQ(p.universe, 200 + k.index);
      EXPECT_EQ(p.sequence, round) << "each universe counts its own packets";
      EXPECT_EQ(p.options, round == 2 ? SACN_OPT_TERMINATED : 0);
      ASSERT_EQ(p.slot_count, k.slots);
      EXPECT_EQ(std::memcmp(p.slots, lamps.data() + k.index * 512, (size_t)k.slots), 0);
    }
  }
}

TEST(BridgeOut, SyncPacketsCountOnTheirOwn) {
  BridgeOutConfig c = config(1, 100, 77);
  bridge_out_reset(&c);
  uint8_t packet[OUT_SACN_MAX];
  // A data packet goes out first: the sync packets below must still begin at sequence 0.
  bridge_out_sacn(3, false, packet);
  for (int round = 0; round < 2; ++round) {
    uint8_t sync[OUT_SACN_SYNC_SIZE];
    ASSERT_EQ(bridge_out_sacn_sync(sync), OUT_SACN_SYNC_SIZE);
    SacnPacket p;
    ASSERT_EQ(sacn_parse(sync, sizeof sync, &p), SACN_SYNC);
    EXPECT_EQ(p.sync_address, 77);
    EXPECT_EQ(p.sequence, round);
    EXPECT_EQ(std::memcmp(p.cid, c.cid, 16), 0);
  }
  BridgeOutConfig plain = config(1, 100, 0);
  bridge_out_reset(&plain);
  uint8_t sync[OUT_SACN_SYNC_SIZE];
  // With sync universe 0 there is nothing to synchronise on, so no packet is built and the size is
  // 0.
  EXPECT_EQ(bridge_out_sacn_sync(sync), 0u);
}

TEST(BridgeOut, ArtDmxPortAddressesLengthsAndSequence) {
  // Universes 250..305 cross from net 0 into net 1.
  std::vector<uint8_t> lamps = start_with_room(config(250, 100, 0));
  uint8_t packet[OUT_ARTNET_MAX];
  // Index 6 is universe 256, the first whose port address needs the high byte; 55 is the short
  // last universe.
  const int indexes[] = {0, 6, 55};
  for (int index : indexes) {
    size_t n = bridge_out_artnet(index, packet);
    ArtnetPacket p;
    ASSERT_EQ(artnet_parse(packet, n, &p), ARTNET_DMX);
    EXPECT_EQ(p.port_address, 250 + index);
    EXPECT_EQ(p.sequence, 1);
    EXPECT_EQ(p.slot_count, bridge_out_slot_count(index));
    EXPECT_EQ(std::memcmp(p.slots, lamps.data() + index * 512, p.slot_count), 0);
    EXPECT_EQ(packet[10], 0);
    EXPECT_EQ(packet[11], 14);  // protocol version
  }
  // 1..255, then 1 again: 0 would tell receivers the packets are not numbered.
  int last = 0;
  // Index 1 has not been sent since the reset, so its count starts here; 300 packets carry it past
  // 255 once. The first pass has no predecessor to compare with.
  for (int i = 0; i < 300; ++i) {
    bridge_out_artnet(1, packet);
    ASSERT_NE(packet[12], 0);
    if (last != 0) {
      EXPECT_EQ(packet[12], last == 255 ? 1 : last + 1);
    }
    last = packet[12];
  }
  bridge_out_artnet_poll(packet);
  ArtnetPacket poll;
  EXPECT_EQ(artnet_parse(packet, OUT_ARTNET_POLL_SIZE, &poll), ARTNET_POLL);
}

// Replies as the inbound bridge sends them: one per four universes.
TEST(BridgeOut, PollRepliesNameTheNodesUniverses) {
  BridgeOutConfig c = config(1, 100, 0);
  bridge_out_reset(&c);
  ArtnetNodeInfo node = {{127, 0, 0, 2}, "node", "a node"};
  uint8_t reply[ARTNET_POLL_REPLY_SIZE];
  const uint32_t from = 0x0200007fu;  // 127.0.0.2 in network order
  artnet_build_poll_reply(&node, 1, 4, 1, reply);
  ASSERT_TRUE(bridge_out_poll_reply(reply, sizeof reply, from, 0.0));
  artnet_build_poll_reply(&node, 16, 4, 2, reply);  // sub-net 1: universes 16..19
  ASSERT_TRUE(bridge_out_poll_reply(reply, sizeof reply, from, 1.0));
  // Both replies came from one address, so they add up to one node whose universes are the union
  // of the two.
  ASSERT_EQ(bridge_out_node_count(), 1);
  EXPECT_EQ(bridge_out_node_addr(0), from);
  const struct {
    int index;
    bool takes;
  } cases[] = {{0, true}, {3, true}, {4, false}, {14, false}, {15, true}, {18, true}, {19, false}, {55, false}};
  // Universe 1 is index 0, so the first reply covers indexes 0 to 3 and the second, universes 16
  // to 19, indexes 15 to 18. The rows test both edges of each range.
  for (const auto& k : cases) EXPECT_EQ(bridge_out_node_takes(0, k.index), k.takes) << k.index;

  // The patch covers universes 1 to 56 and this reply names 1000 to 1003, so its sender is not
  // added as a node.
  artnet_build_poll_reply(&node, 1000, 4, 3, reply);  // none of the mapped universes
  EXPECT_FALSE(bridge_out_poll_reply(reply, sizeof reply, 0x0300007fu, 1.0));
  EXPECT_FALSE(bridge_out_poll_reply(reply, 196, from, 1.0));
  reply[9] = 0x50;  // an ArtDmx OpCode
  EXPECT_FALSE(bridge_out_poll_reply(reply, sizeof reply, from, 1.0));
  EXPECT_EQ(bridge_out_node_count(), 1);

  // The age counts from the latest reply, at 1.0: measured from the first one, at 0.0, the node
  // would already be gone here. An age of exactly OUT_NODE_TIMEOUT expires it.
  EXPECT_EQ(bridge_out_nodes_expire(1.0 + OUT_NODE_TIMEOUT - 0.1), 0);
  EXPECT_EQ(bridge_out_nodes_expire(1.0 + OUT_NODE_TIMEOUT), 1);
  EXPECT_EQ(bridge_out_node_count(), 0);
}

}  // namespace
