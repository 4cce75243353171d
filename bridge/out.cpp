// E1.31 data and synchronization packets (root, framing and DMP layers, all
// numbers big-endian) and Art-Net ArtDmx and ArtPoll, built from the lamps of
// the latest frame.
#include "bridge/out.h"

#include <cstring>

#include "bridge/artnet.h"
#include "bridge/sacn.h"
#include "effects/stream_frame.h"
#include "room/room.h"

namespace {

const uint8_t ACN_ID[12] = {0x41, 0x53, 0x43, 0x2d, 0x45, 0x31, 0x2e, 0x31, 0x37, 0x00, 0x00, 0x00};
const uint8_t ARTNET_ID[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
const uint16_t OP_POLL = 0x2000;
const uint16_t OP_POLL_REPLY = 0x2100;
const uint16_t OP_DMX = 0x5000;
const uint8_t ARTNET_VERSION = 14;
const size_t POLL_REPLY_MIN = 197;  // through the output port-addresses (SwOut)

// One output node. The mask limits OUT_UNIVERSES to 64.
struct Node {
  uint32_t addr;
  double last_seen;
  uint64_t universes;  // bit i: mapped universe i
};

BridgeOutConfig config;
uint8_t lamps[OUT_UNIVERSES * 512];
uint8_t sacn_sequence[OUT_UNIVERSES];
uint8_t sync_sequence;
uint8_t artnet_sequence[OUT_UNIVERSES];
Node nodes[OUT_NODES_MAX];
int node_count;

void put16(uint8_t* p, unsigned v) {
  p[0] = (uint8_t)(v >> 8);
  p[1] = (uint8_t)v;
}

void put32(uint8_t* p, uint32_t v) {
  put16(p, v >> 16);
  put16(p + 2, v & 0xffff);
}

// A PDU's flags (0x7) and length, from offset to the end of the packet.
void put_pdu_length(uint8_t* p, size_t offset, size_t total) { put16(p + offset, 0x7000u | (unsigned)(total - offset)); }

// The length counts from its own offset to the packet's end: a full data packet has 126 + 512 =
// 638 bytes, so the root layer gets 638 - 16 = 622 and the field reads 0x726e. It expects a zeroed
// buffer.
void put_root(uint8_t* out, uint32_t vector, size_t total) {
  put16(out, 0x0010);
  put16(out + 2, 0);
  std::memcpy(out + 4, ACN_ID, sizeof ACN_ID);
  put_pdu_length(out, 16, total);
  put32(out + 18, vector);
  std::memcpy(out + 22, config.cid, 16);
}

void put_artnet_head(uint8_t* out, uint16_t opcode) {
  std::memcpy(out, ARTNET_ID, sizeof ARTNET_ID);
  out[8] = (uint8_t)(opcode & 0xff);  // the OpCode is the one little-endian field
  out[9] = (uint8_t)(opcode >> 8);
  out[10] = 0;
  out[11] = ARTNET_VERSION;
}

// The pointer holds only until bridge_out_nodes_expire moves the entries.
Node* find_node(uint32_t addr) {
  for (int i = 0; i < node_count; ++i)
    if (nodes[i].addr == addr) return &nodes[i];
  return nullptr;
}

// The mapped universes among a reply's output ports.
uint64_t reply_universes(const uint8_t* data) {
  // Net and sub-net, with the low four bits left for each port. Bytes 1 and 2 give 0x0120 = 288; a
  // port with low bits 3 is universe 291, which is index 34 when first_universe is 257.
  uint16_t base = (uint16_t)(((data[18] & 0x7f) << 8) | ((data[19] & 0x0f) << 4));
  int ports = data[173];
  // The count comes from the network. Capped at 4, the highest byte read is 190 + 3 = 193, inside
  // the minimum length the caller checks.
  if (ports > ARTNET_REPLY_PORTS) ports = ARTNET_REPLY_PORTS;
  uint64_t found = 0;
  for (int i = 0; i < ports; ++i) {
    if ((data[174 + i] & 0x80) == 0) continue;  // not an output port
    // Signed, so that a universe below the first gives a negative index and is dropped.
    int index = (int)(base | (data[190 + i] & 0x0f)) - (int)config.first_universe;
    // The constant has to be 64 bits wide, since an index can be 32 or more.
    if (index >= 0 && index < OUT_UNIVERSES) found |= 1ull << index;
  }
  return found;
}

}  // namespace

void bridge_out_reset(const BridgeOutConfig* c) {
  config = *c;
  // Forces an end to the name, because bridge_out_sacn measures it with strlen.
  config.source_name[sizeof config.source_name - 1] = '\0';
  std::memset(lamps, 0, sizeof lamps);
  std::memset(sacn_sequence, 0, sizeof sacn_sequence);
  std::memset(artnet_sequence, 0, sizeof artnet_sequence);
  sync_sequence = 0;
  node_count = 0;
}

bool bridge_out_read_frame(const uint8_t* data, size_t len) {
  // Checked before decoding, so a bad datagram leaves the previous lamps in place.
  if (!stream_datagram_valid(data, len)) return false;
  stream_frame_decode(data + STREAM_HEADER_BYTES, lamps);
  return true;
}

const uint8_t* bridge_out_lamps() { return lamps; }

// The last universe takes what is left: 28416 lamps over 56 universes leave 28416 - 55 * 512 =
// 256. An index out of range gives 0, which the packet builders take as nothing to send.
int bridge_out_slot_count(int index) {
  if (index < 0 || index >= OUT_UNIVERSES) return 0;
  return index == OUT_UNIVERSES - 1 ? ROOM_LAMP_COUNT - index * 512 : 512;
}

size_t bridge_out_sacn(int index, bool terminated, uint8_t* out) {
  int slots = bridge_out_slot_count(index);
  if (slots == 0) return 0;
  size_t total = 126 + (size_t)slots;
  // Clears only the header: the slots are overwritten in full, while reserved fields and the rest
  // of the source name rely on these zeros.
  std::memset(out, 0, 126);
  put_root(out, 0x00000004, total);
  // Framing layer.
  put_pdu_length(out, 38, total);
  put32(out + 40, 0x00000002);
  std::memcpy(out + 44, config.source_name, std::strlen(config.source_name));
  out[108] = config.priority;
  put16(out + 109, config.sync_universe);
  // Each universe numbers its own packets, and terminated ones use up a number too. The byte wraps
  // from 255 to 0.
  out[111] = sacn_sequence[index]++;
  out[112] = terminated ? SACN_OPT_TERMINATED : 0;
  put16(out + 113, (unsigned)(config.first_universe + index));
  // DMP layer: set property, first address 0, increment 1, start code 0 and the slots.
  put_pdu_length(out, 115, total);
  out[117] = 0x02;
  out[118] = 0xa1;
  put16(out + 119, 0);
  put16(out + 121, 1);
  // The start code counts as a value, so 512 slots are announced as 513.
  put16(out + 123, (unsigned)(1 + slots));
  out[125] = 0;
  std::memcpy(out + 126, lamps + (size_t)index * 512, (size_t)slots);
  return total;
}

size_t bridge_out_sacn_sync(uint8_t* out) {
  // Sync universe 0 means synchronization is off, so there is no packet to send.
  if (config.sync_universe == 0) return 0;
  std::memset(out, 0, OUT_SACN_SYNC_SIZE);
  put_root(out, 0x00000008, OUT_SACN_SYNC_SIZE);
  put_pdu_length(out, 38, OUT_SACN_SYNC_SIZE);
  put32(out + 40, 0x00000001);
  out[44] = sync_sequence++;
  put16(out + 45, config.sync_universe);
  return OUT_SACN_SYNC_SIZE;
}

size_t bridge_out_artnet(int index, uint8_t* out) {
  int slots = bridge_out_slot_count(index);
  if (slots == 0) return 0;
  put_artnet_head(out, OP_DMX);
  // Sequence 1..255 (0 would mean "not numbered").
  uint8_t& seq = artnet_sequence[index];
  // A reset leaves 0, so the first packet carries 1, and 255 is followed by 1.
  seq = (uint8_t)(seq == 255 ? 1 : seq + 1);
  out[12] = seq;
  out[13] = 0;  // physical input port
  unsigned port_address = (unsigned)(config.first_universe + index);
  // Universe 300 is 0x012c, so this byte is 0x2c and the next is 1.
  out[14] = (uint8_t)(port_address & 0xff);  // SubUni
  out[15] = (uint8_t)((port_address >> 8) & 0x7f);  // Net
  put16(out + 16, (unsigned)slots);
  std::memcpy(out + 18, lamps + (size_t)index * 512, (size_t)slots);
  return 18 + (size_t)slots;
}

void bridge_out_artnet_poll(uint8_t* out) {
  std::memset(out, 0, OUT_ARTNET_POLL_SIZE);
  put_artnet_head(out, OP_POLL);
}

bool bridge_out_poll_reply(const uint8_t* data, size_t len, uint32_t from_addr, double now) {
  // The length is tested before any byte is read; the fixed offsets used later depend on it.
  if (data == nullptr || len < POLL_REPLY_MIN || std::memcmp(data, ARTNET_ID, sizeof ARTNET_ID) != 0) return false;
  if ((uint16_t)(data[8] | (data[9] << 8)) != OP_POLL_REPLY) return false;
  uint64_t found = reply_universes(data);
  // A reply with no mapped output takes no entry and does not renew a known node.
  if (found == 0) return false;
  // A node answers with one reply per group of ports (bind index); they add up.
  Node* n = find_node(from_addr);
  if (n == nullptr) {
    // A full table turns away new nodes only; known ones were found above and are still renewed.
    if (node_count == OUT_NODES_MAX) return false;
    n = &nodes[node_count++];
    n->addr = from_addr;
    // The entry may hold the bits of a node that expired, and the next step only adds bits.
    n->universes = 0;
  }
  n->universes |= found;
  n->last_seen = now;
  return true;
}

// Closes the gaps in place: kept never passes i, so no unread entry is overwritten and the order
// stays. Node numbers can shift, so callers must not keep one across this call.
int bridge_out_nodes_expire(double now) {
  int kept = 0, gone = 0;
  for (int i = 0; i < node_count; ++i) {
    if (now - nodes[i].last_seen >= OUT_NODE_TIMEOUT)
      ++gone;
    else
      nodes[kept++] = nodes[i];
  }
  node_count = kept;
  return gone;
}

int bridge_out_node_count() { return node_count; }

uint32_t bridge_out_node_addr(int node) { return node >= 0 && node < node_count ? nodes[node].addr : 0; }

bool bridge_out_node_takes(int node, int index) {
  if (node < 0 || node >= node_count || index < 0 || index >= OUT_UNIVERSES) return false;
  return (nodes[node].universes >> index) & 1u;
}
