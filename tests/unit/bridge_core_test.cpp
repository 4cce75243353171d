// The bridge core driven with packets and explicit times: merging by priority,
// time-outs, termination, sequence order, sync holds and the frame rule.
#include <gtest/gtest.h>

#include <map>

#include "bridge/bridge.h"
#include "bridge/universes.h"
#include "bridge_packets.h"

namespace {

// The core keeps its state outside the fixture, and time enters only as an argument, so the tests
// jump through seconds without waiting. Packets go in through sacn, sacn_as_is or
// bridge_core_artnet, and the merged result is read back through lamp.
struct BridgeCore : ::testing::Test {
  void SetUp() override { start(1, 40.0); }
  // Resets the core and the senders' numbering together, so that each run begins with sources the
  // core has not heard and numbers from 0.
  void start(uint16_t first, double rate) {
    BridgeConfig c = {first, rate};
    bridge_core_reset(&c);
    next_sequence.clear();
  }
  // Numbers each source's packets per universe as a sender does.
  SacnKind sacn(SacnSpec s, double now) {
    // A new source and universe pair starts at 0, and the uint8_t wraps from 255 to 0 as the
    // packet field does.
    s.sequence = next_sequence[{s.cid_byte, s.universe}]++;
    return sacn_as_is(s, now);
  }
  static SacnKind sacn_as_is(const SacnSpec& s, double now) {
    Bytes b = sacn_data_packet(s);
    return bridge_core_sacn(b.data(), b.size(), now);
  }
  static void sync(uint16_t address, double now) {
    Bytes b = sacn_sync_packet(address);
    bridge_core_sacn(b.data(), b.size(), now);
  }
  static SacnSpec source(uint8_t cid, uint8_t priority, uint8_t value, uint16_t universe = 1) {
    SacnSpec s;
    s.cid_byte = cid;
    s.priority = priority;
    s.universe = universe;
    s.slots.assign(512, value);
    return s;
  }
  static int lamp(int universe_index, int channel) {
    // The values lie flat, 512 per universe. Both arguments count from 0, so universe 2 is index 1
    // when the first is 1.
    return universes_values()[universe_index * 512 + channel];
  }
  const BridgeCounters* counts() { return bridge_core_counters(); }
  std::map<std::pair<int, int>, uint8_t> next_sequence;
};

TEST_F(BridgeCore, HighestPriorityWinsAndEqualPrioritiesMergeHighestValue) {
  sacn(source(1, 100, 50), 0.0);
  EXPECT_EQ(lamp(0, 0), 50);
  sacn(source(2, 120, 20), 0.1);
  EXPECT_EQ(lamp(0, 0), 20);
  sacn(source(1, 100, 90), 0.2);  // outranked: kept for later, not shown
  EXPECT_EQ(lamp(0, 0), 20);
  EXPECT_EQ(counts()->outranked, 1u);
  sacn(source(3, 120, 35), 0.3);
  EXPECT_EQ(lamp(0, 0), 35);
  // Sources 2 and 3 share priority 120 and merge per channel: 20 against 5 gives 20, while on
  // channel 7 the 200 wins.
  SacnSpec low = source(3, 120, 5);
  low.slots[7] = 200;
  sacn(low, 0.4);
  EXPECT_EQ(lamp(0, 0), 20);
  EXPECT_EQ(lamp(0, 7), 200);
}

TEST_F(BridgeCore, AWinnerThatLowersItsPriorityHandsOverWithThatPacket) {
  sacn(source(1, 150, 200), 0.0);
  sacn(source(2, 100, 50), 0.1);
  EXPECT_EQ(lamp(0, 0), 200);
  // Marks the earlier changes as sent, so that the frame due below can only come from the
  // handover.
  bridge_core_frame_sent(0.1);
  sacn(source(1, 50, 222), 0.2);  // now below source 2: its values show at once
  EXPECT_EQ(lamp(0, 0), 50);
  EXPECT_TRUE(bridge_core_frame_due(0.2 + 1.0 / 40));
  // One count is for source 2 at 0.1 under priority 150, the other for source 1 at 0.2 after it
  // fell to 50.
  EXPECT_EQ(counts()->outranked, 2u);
  sacn(source(1, 50, 223), 0.3);
  EXPECT_EQ(lamp(0, 0), 50);
  sacn(source(1, 100, 10), 0.4);  // back level with source 2: merged again
  EXPECT_EQ(lamp(0, 0), 50);
  EXPECT_EQ(universes_source_count(0), 2);
  bridge_core_tick(2.6);  // source 2 gone
  EXPECT_EQ(lamp(0, 0), 10);
}

TEST_F(BridgeCore, SilentSourcesTimeOutAfterTwoAndAHalfSeconds) {
  sacn(source(1, 100, 50), 0.0);
  // Source 2 sends just this once and is due to go at 2.5. Source 1 goes on until 2.0 and
  // therefore lasts until 4.5.
  sacn(source(2, 150, 200), 0.0);
  for (double t = 0.5; t <= 2.0; t += 0.5) sacn(source(1, 100, 50), t);
  bridge_core_tick(2.49);
  EXPECT_EQ(lamp(0, 0), 200);
  bridge_core_tick(2.5);
  EXPECT_EQ(lamp(0, 0), 50);
  EXPECT_EQ(universes_source_count(0), 1);
  bridge_core_tick(4.5);
  EXPECT_EQ(universes_source_count(0), 0);
  EXPECT_EQ(lamp(0, 0), 50);  // without a source the last values stay
}

TEST_F(BridgeCore, StreamTerminationEndsThatSourceAtOnce) {
  sacn(source(1, 100, 50), 0.0);
  sacn(source(2, 150, 200), 0.0);
  SacnSpec end = source(2, 150, 0);
  end.options = SACN_OPT_TERMINATED;
  sacn(end, 0.1);
  EXPECT_EQ(lamp(0, 0), 50);
  EXPECT_EQ(universes_source_count(0), 1);
  EXPECT_EQ(counts()->terminated, 1u);
}

TEST_F(BridgeCore, SequenceNumbersWithinTwentyBackAreDropped) {
  // The distance is taken modulo 256: from 10 to 247 is 19 back and dropped, from 10 to 246 is 20
  // back and applied as a restarted sender. The same edge lies at 237 and 236 after 0.
  const struct {
    int last, next;
    bool applied;
  } cases[] = {{10, 11, true}, {10, 10, false}, {10, 9, false}, {10, 247, false},
               {10, 246, true}, {255, 0, true}, {0, 236, true}, {0, 237, false}, {5, 30, true}};
  for (const auto& c : cases) {
    // Each case needs a fresh core; otherwise the numbers of the case before would decide.
    SetUp();
    SacnSpec s = source(1, 100, 1);
    s.sequence = (uint8_t)c.last;
    sacn_as_is(s, 0.0);
    s = source(1, 100, 2);
    s.sequence = (uint8_t)c.next;
    sacn_as_is(s, 0.1);
    EXPECT_EQ(lamp(0, 0), c.applied ? 2 : 1) << c.last << " then " << c.next;
  }
}

TEST_F(BridgeCore, UnmappedIgnoredAndMalformedAreCounted) {
  // From 10 on, the 56 universes end at 65, so 9 and 66 are the nearest numbers outside.
  start(10, 40.0);
  sacn(source(1, 100, 9, 9), 0.0);
  sacn(source(1, 100, 9, 66), 0.0);
  SacnSpec preview = source(1, 100, 9, 10);
  preview.options = SACN_OPT_PREVIEW;
  sacn(preview, 0.0);
  Bytes junk = {1, 2, 3};
  bridge_core_sacn(junk.data(), junk.size(), 0.0);
  bridge_core_artnet(junk.data(), junk.size(), 0, 0, 0.0);
  EXPECT_EQ(counts()->unmapped, 2u);
  EXPECT_EQ(counts()->ignored, 1u);
  EXPECT_EQ(counts()->malformed, 2u);
  EXPECT_EQ(counts()->sacn_data, 0u);
  sacn(source(1, 100, 9, 65), 0.0);
  EXPECT_EQ(lamp(55, 0), 9);
}

TEST_F(BridgeCore, ArtnetSendersAreSourcesByAddress) {
  Bytes a = artnet_dmx_packet(2, std::vector<uint8_t>(512, 30));
  Bytes b = artnet_dmx_packet(2, std::vector<uint8_t>(512, 70));
  bridge_core_artnet(a.data(), a.size(), 0x0100007f, 6454, 0.0);
  bridge_core_artnet(b.data(), b.size(), 0x0200007f, 6454, 0.0);
  EXPECT_EQ(universes_source_count(1), 2);
  EXPECT_EQ(lamp(1, 0), 70);
  // An E1.31 source above the default priority outranks both.
  sacn(source(9, 101, 10, 2), 0.0);
  EXPECT_EQ(lamp(1, 0), 10);
}

TEST_F(BridgeCore, ArtnetSendersOutlastTheirFourSecondRefreshAndGoAfterTen) {
  // Two merged Art-Net senders that refresh only every 4 s stay merged; the
  // louder one stops after 8 s and goes 10 s later.
  Bytes high = artnet_dmx_packet(2, std::vector<uint8_t>(512, 200));
  Bytes low = artnet_dmx_packet(2, std::vector<uint8_t>(512, 50));
  for (double t = 0.0; t <= 16.0; t += 4.0) {
    if (t <= 8.0) bridge_core_artnet(high.data(), high.size(), 0x0100007f, 6454, t);
    bridge_core_artnet(low.data(), low.size(), 0x0200007f, 6454, t);
    // The loud sender last sends at 8 and goes at 18, so the last check is held at 17.9. The
    // earlier ones come 3.9 s after a packet, well past the 2.5 s that end an E1.31 source.
    const double later = t + 3.9 < 17.9 ? t + 3.9 : 17.9;
    bridge_core_tick(later);
    EXPECT_EQ(lamp(1, 0), 200) << "at " << later << " s";
  }
  bridge_core_tick(17.99);
  EXPECT_EQ(universes_source_count(1), 2);
  bridge_core_tick(18.0);
  EXPECT_EQ(universes_source_count(1), 1);
  EXPECT_EQ(lamp(1, 0), 50);
}

TEST_F(BridgeCore, ShortPacketsLeaveTheRestOfTheUniverse) {
  sacn(source(1, 100, 80), 0.0);
  SacnSpec s = source(1, 100, 5);
  s.slots.resize(10);
  sacn(s, 0.1);
  EXPECT_EQ(lamp(0, 9), 5);
  EXPECT_EQ(lamp(0, 10), 80);
}

TEST_F(BridgeCore, FrameWhenEverySourcedUniverseHasSent) {
  sacn(source(1, 100, 1, 1), 0.0);
  sacn(source(1, 100, 1, 2), 0.0);
  EXPECT_TRUE(bridge_core_frame_due(0.0));
  bridge_core_frame_sent(0.0);
  SacnSpec s = source(1, 100, 2, 1);
  // 0.03 is already past the period of 0.025 s since the last frame, so the rate no longer holds
  // the frame back and only universe 2 does.
  sacn(s, 0.03);
  EXPECT_FALSE(bridge_core_frame_due(0.03));  // universe 2 has not sent again
  s.universe = 2;
  sacn(s, 0.04);
  EXPECT_TRUE(bridge_core_frame_due(0.04));
}

TEST_F(BridgeCore, FrameAtTheLatestOnePeriodAfterTheFirstChange) {
  sacn(source(1, 100, 1, 1), 0.0);
  sacn(source(1, 100, 1, 2), 0.0);
  bridge_core_frame_sent(0.0);
  SacnSpec s = source(1, 100, 2, 1);
  // Universe 2 stays silent, so the deadline decides: 0.1 plus 0.025 is 0.125, which leaves 0.005
  // to wait at 0.12.
  sacn(s, 0.1);
  EXPECT_FALSE(bridge_core_frame_due(0.12));
  EXPECT_NEAR(bridge_core_wait(0.12, 1.0), 0.005, 1e-9);
  EXPECT_TRUE(bridge_core_frame_due(0.125));
}

TEST_F(BridgeCore, NeverFasterThanTheRate) {
  start(1, 10.0);
  sacn(source(1, 100, 1), 0.0);
  ASSERT_TRUE(bridge_core_frame_due(0.0));
  bridge_core_frame_sent(0.0);
  SacnSpec s = source(1, 100, 2);
  // The only sourced universe has sent, yet the frame has to wait until 0.1, one period after the
  // last; at 0.05 that leaves 0.05.
  sacn(s, 0.01);
  EXPECT_FALSE(bridge_core_frame_due(0.05));
  EXPECT_NEAR(bridge_core_wait(0.05, 1.0), 0.05, 1e-9);
  EXPECT_TRUE(bridge_core_frame_due(0.1));
  EXPECT_EQ(lamp(0, 0), 2);
}

TEST_F(BridgeCore, SyncedDataWaitsForItsSyncPacket) {
  SacnSpec s = source(1, 100, 77, 1);
  s.sync_address = 1;
  sacn(s, 0.0);
  s.universe = 2;
  sacn(s, 0.0);
  EXPECT_EQ(lamp(0, 0), 0);
  EXPECT_TRUE(universes_held(0));
  EXPECT_FALSE(bridge_core_frame_due(0.5));
  sync(7, 0.5);  // another address releases nothing
  EXPECT_FALSE(bridge_core_frame_due(0.5));
  sync(1, 0.6);
  EXPECT_EQ(lamp(0, 0), 77);
  EXPECT_EQ(lamp(1, 0), 77);
  EXPECT_TRUE(bridge_core_frame_due(0.6));
}

TEST_F(BridgeCore, WithoutSyncPacketsHeldDataShowsAfterTheTimeOut) {
  SacnSpec s = source(1, 100, 77);
  s.sync_address = 3;
  sacn(s, 0.0);
  bridge_core_tick(2.4);
  EXPECT_EQ(lamp(0, 0), 0);
  // This packet keeps the source alive but does not restart the hold, which still ends at 2.5 and
  // not at 4.9.
  sacn(s, 2.4);
  bridge_core_tick(2.5);
  EXPECT_EQ(lamp(0, 0), 77);
  EXPECT_TRUE(bridge_core_frame_due(2.5));
  // Sync lost: later data shows at once until sync packets come back.
  SacnSpec t = source(1, 100, 88);
  t.sync_address = 3;
  sacn(t, 2.6);
  EXPECT_EQ(lamp(0, 0), 88);
  // A sync packet ends the lost state, so the data at 2.8 is held again and 88 stays until the
  // next sync.
  sync(3, 2.7);
  t = source(1, 100, 99);
  t.sync_address = 3;
  sacn(t, 2.8);
  EXPECT_EQ(lamp(0, 0), 88);
  sync(3, 2.9);
  EXPECT_EQ(lamp(0, 0), 99);
}

// The hold and the source time out on the same tick: the held data shows, and
// the returning source's next data (sync still lost) shows at once.
TEST_F(BridgeCore, HeldDataOutlivesItsSourceFallingSilent) {
  SacnSpec s = source(1, 100, 77);
  s.sync_address = 3;
  sacn(s, 0.0);
  EXPECT_EQ(lamp(0, 0), 0);
  bridge_core_tick(2.5);
  EXPECT_EQ(universes_source_count(0), 0);
  EXPECT_EQ(lamp(0, 0), 77);
  EXPECT_TRUE(bridge_core_frame_due(2.5 + 1.0 / 40));
  bridge_core_frame_sent(2.5);
  SacnSpec t = source(1, 100, 88);
  t.sync_address = 3;
  // The source returns after it was dropped, and its data still shows without a sync: the lost
  // state belongs to more than the source's own entry.
  sacn(t, 4.0);
  EXPECT_EQ(lamp(0, 0), 88);
  EXPECT_FALSE(universes_held(0));
  bridge_core_tick(6.5);
  EXPECT_EQ(lamp(0, 0), 88);
}

TEST_F(BridgeCore, UniverseNumbersMapFromTheFirst) {
  start(100, 40.0);
  EXPECT_EQ(universes_index(99), -1);
  EXPECT_EQ(universes_index(100), 0);
  EXPECT_EQ(universes_index(155), 55);
  EXPECT_EQ(universes_index(156), -1);
  // In 16 bits this number would wrap to 100 and wrongly map to index 0, so the range check has to
  // see the full value.
  EXPECT_EQ(universes_index(100 + 65536), -1);
}

}  // namespace
