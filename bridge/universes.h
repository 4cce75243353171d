// The bridge's DMX universes: the sources that send to each mapped universe,
// their merge (highest priority wins, equal priorities merge highest value per
// channel), time-outs, stream termination and synchronization holds, and the
// lamp values they make. Lamp k of the room in store order is channel k % 512
// of mapped universe k / 512. Owned here; called by the bridge core.
#pragma once
#include <cstdint>

const int BRIDGE_UNIVERSE_COUNT = 56;  // 56 x 512 channels cover the room's 28416 lamps
const int BRIDGE_UNIVERSE_SLOTS = 512;
const int BRIDGE_SOURCES_PER_UNIVERSE = 8;
const double BRIDGE_SOURCE_TIMEOUT = 2.5;  // seconds without data before an E1.31 source is dropped
// Art-Net senders refresh an unchanged universe only every 4 s, so their sources
// are kept for Art-Net's own merge time-out; 2.5 s would drop a steady sender
// between refreshes and make merged senders flicker.
const double BRIDGE_ARTNET_SOURCE_TIMEOUT = 10.0;
const uint8_t BRIDGE_ARTNET_PRIORITY = 100;  // Art-Net carries no priority: the E1.31 default

enum UniverseResult {
  UNIVERSE_APPLIED = 0,  // the values changed the universe (or will at the next sync)
  UNIVERSE_OUTRANKED,    // a source of higher priority owns the universe
  UNIVERSE_OUT_OF_ORDER, // the sequence number is one of the last 20 seen
  UNIVERSE_TERMINATED,   // the source ended its stream and was removed
  UNIVERSE_FULL,         // no room for another source
  UNIVERSE_DEMOTED,      // the winner lowered its priority below another source: re-merged without it
};

// What one data packet says: id is 16 bytes (the E1.31 CID or an Art-Net
// sender's address), sequence -1 when the sender does not number its packets.
struct UniverseData {
  const uint8_t* id;
  uint8_t priority;
  uint16_t sync_address;
  int sequence;
  bool terminated;
  const uint8_t* slots;
  int slot_count;
  double timeout;  // seconds of silence before the source is dropped; 0: BRIDGE_SOURCE_TIMEOUT
};

// Forgets every source; mapped universes become first .. first + 55, all values 0.
void universes_reset(uint16_t first);
uint16_t universes_first();
// Index 0..55 of a universe number, or -1 when it is not mapped.
int universes_index(uint32_t universe);

UniverseResult universes_data(int index, const UniverseData* d, double now);
// Applies the held values of every universe waiting for sync_address; returns
// how many universes it released.
int universes_sync(uint16_t sync_address, double now);
// Drops sources silent for their time-out and releases holds whose sync
// never came within that time. Returns the number of universes that changed.
int universes_expire(double now);

// The 56 x 512 lamp values in patch order (the first 28416 are the room's lamps).
const uint8_t* universes_values();
int universes_source_count(int index);
// True when the universe's winning data waits for a sync packet.
bool universes_held(int index);
// True when data for the universe arrived (or was released by sync) since the
// last universes_clear_fresh.
bool universes_fresh(int index);
void universes_clear_fresh();
