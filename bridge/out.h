// The outbound bridge core: whole-room stream frames in, E1.31 and Art-Net
// packets out, by the same patch as the inbound bridge (lamp k of the room in
// store order is channel k % 512 + 1 of universe FIRST + k / 512). It keeps the
// latest lamps, the sequence numbers of every universe and of the sync
// universe, and the Art-Net nodes that answered a poll. No sockets and no clock
// of its own; bridge/out_main sends what it builds, the tests read it.
#pragma once
#include <cstddef>
#include <cstdint>

const int OUT_UNIVERSES = 56;
const int OUT_LAST_SLOTS = 256;            // the last universe carries lamps 28160..28415
const size_t OUT_SACN_MAX = 126 + 512;     // an E1.31 data packet of a whole universe
const size_t OUT_SACN_SYNC_SIZE = 49;
const size_t OUT_ARTNET_MAX = 18 + 512;
const size_t OUT_ARTNET_POLL_SIZE = 14;
const int OUT_NODES_MAX = 32;
const double OUT_NODE_TIMEOUT = 10.0;      // seconds without a reply before a node is forgotten

struct BridgeOutConfig {
  uint16_t first_universe;  // 1..63944
  uint8_t priority;         // 0..200
  uint16_t sync_universe;   // 0: no synchronization packets
  uint8_t cid[16];          // the E1.31 component identifier of this run
  char source_name[64];     // NUL-terminated
};

// Forgets lamps (all 0), sequence numbers and nodes.
void bridge_out_reset(const BridgeOutConfig* config);
// A stream frame datagram: true (and the lamps are its lamps) when it is one.
bool bridge_out_read_frame(const uint8_t* data, size_t len);
// The lamps in patch order: OUT_UNIVERSES x 512 values, the room's first.
const uint8_t* bridge_out_lamps();
// DMX slots of mapped universe index 0..55 (512, the last one 256).
int bridge_out_slot_count(int index);

// Packets for universe index with its next sequence number; each returns the
// length written to out (at least OUT_SACN_MAX / OUT_ARTNET_MAX bytes).
size_t bridge_out_sacn(int index, bool terminated, uint8_t* out);
size_t bridge_out_sacn_sync(uint8_t* out);  // 0 without a sync universe
size_t bridge_out_artnet(int index, uint8_t* out);
void bridge_out_artnet_poll(uint8_t* out);   // OUT_ARTNET_POLL_SIZE bytes

// An ArtPollReply from a polled address (from_addr, network order): the node
// and the mapped universes among its output ports are noted. False when data
// is not an ArtPollReply or names none of them.
bool bridge_out_poll_reply(const uint8_t* data, size_t len, uint32_t from_addr, double now);
// Forgets nodes silent for OUT_NODE_TIMEOUT; returns how many it forgot.
int bridge_out_nodes_expire(double now);
int bridge_out_node_count();
uint32_t bridge_out_node_addr(int node);
bool bridge_out_node_takes(int node, int index);
