// The bridge core: takes E1.31 and Art-Net datagrams, feeds their universes to
// bridge/universes, counts what it drops, and decides when a whole-room frame
// is due. No sockets and no clock of its own (times are passed in seconds), so
// the receive loop of bridge_main and the tests drive it alike.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bridge/artnet.h"
#include "bridge/sacn.h"

struct BridgeConfig {
  uint16_t first_universe;  // mapped universes: first .. first + 55
  double rate;              // most frames per second
};

struct BridgeCounters {
  unsigned long sacn_data;       // applied to a mapped universe
  unsigned long sacn_sync;
  unsigned long artnet_dmx;
  unsigned long artnet_poll;
  unsigned long unmapped;        // valid data for a universe the bridge does not map
  unsigned long out_of_order;
  unsigned long outranked;       // kept, but a higher priority source owns the universe
  unsigned long terminated;
  unsigned long ignored;         // well formed, not used (preview, start codes, other OpCodes)
  unsigned long malformed;
  unsigned long frames;
};

void bridge_core_reset(const BridgeConfig* config);
SacnKind bridge_core_sacn(const uint8_t* data, size_t len, double now);
// from_ip and from_port identify an Art-Net source (each sender is one source).
ArtnetKind bridge_core_artnet(const uint8_t* data, size_t len, uint32_t from_ip, uint16_t from_port,
                              double now);
// Drops timed-out sources and released holds; call a few times a second at least.
void bridge_core_tick(double now);
// True when a frame should go out now; after sending it call bridge_core_frame_sent.
bool bridge_core_frame_due(double now);
void bridge_core_frame_sent(double now);
// Seconds until a pending frame may become due (at most max_wait).
double bridge_core_wait(double now, double max_wait);
const BridgeCounters* bridge_core_counters();
