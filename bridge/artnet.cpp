// Art-Net 4 layouts: every packet starts with "Art-Net\0" and a little-endian
// OpCode; ArtDmx and ArtPoll carry the protocol version big-endian after it.
#include "bridge/artnet.h"

#include <cstring>

namespace {

const uint8_t ARTNET_ID[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
const uint16_t OP_POLL = 0x2000;
const uint16_t OP_POLL_REPLY = 0x2100;
const uint16_t OP_DMX = 0x5000;
const uint16_t PROTOCOL_MIN = 14;
const size_t DMX_HEADER_SIZE = 18;
const size_t POLL_MIN_SIZE = 12;

void put_name(uint8_t* out, size_t room, const char* name) {
  if (name == nullptr) return;
  size_t n = std::strlen(name);
  if (n > room - 1) n = room - 1;
  std::memcpy(out, name, n);
}

}  // namespace

ArtnetKind artnet_parse(const uint8_t* data, size_t len, ArtnetPacket* out) {
  std::memset(out, 0, sizeof *out);
  if (data == nullptr || len < 10 || std::memcmp(data, ARTNET_ID, sizeof ARTNET_ID) != 0)
    return ARTNET_MALFORMED;
  out->opcode = (uint16_t)(data[8] | (data[9] << 8));
  if (out->opcode != OP_DMX && out->opcode != OP_POLL) return ARTNET_IGNORED;
  if (len < POLL_MIN_SIZE) return ARTNET_MALFORMED;
  uint16_t version = (uint16_t)((data[10] << 8) | data[11]);
  if (version < PROTOCOL_MIN) return ARTNET_MALFORMED;
  if (out->opcode == OP_POLL) return ARTNET_POLL;
  if (len < DMX_HEADER_SIZE) return ARTNET_MALFORMED;
  out->sequence = data[12];
  if (data[15] & 0x80) return ARTNET_MALFORMED;  // port-addresses have 15 bits
  out->port_address = (uint16_t)((data[15] << 8) | data[14]);
  uint16_t length = (uint16_t)((data[16] << 8) | data[17]);
  if (length < 2 || length > ARTNET_MAX_SLOTS || (length & 1) != 0) return ARTNET_MALFORMED;
  if ((size_t)length > len - DMX_HEADER_SIZE) return ARTNET_MALFORMED;
  out->slot_count = length;
  out->slots = data + DMX_HEADER_SIZE;
  return ARTNET_DMX;
}

const char* artnet_kind_name(ArtnetKind k) {
  switch (k) {
    case ARTNET_DMX: return "dmx";
    case ARTNET_POLL: return "poll";
    case ARTNET_IGNORED: return "ignored";
    default: return "malformed";
  }
}

void artnet_build_poll_reply(const ArtnetNodeInfo* node, uint16_t first, int port_count,
                             uint8_t bind_index, uint8_t* out) {
  if (port_count < 1) port_count = 1;
  if (port_count > ARTNET_REPLY_PORTS) port_count = ARTNET_REPLY_PORTS;
  std::memset(out, 0, ARTNET_POLL_REPLY_SIZE);
  std::memcpy(out, ARTNET_ID, sizeof ARTNET_ID);
  out[8] = OP_POLL_REPLY & 0xff;
  out[9] = OP_POLL_REPLY >> 8;
  std::memcpy(out + 10, node->ip, 4);
  out[14] = ARTNET_PORT & 0xff;  // the port is the one field sent little-endian
  out[15] = ARTNET_PORT >> 8;
  out[16] = 1;  // firmware version 1.0
  out[18] = (uint8_t)((first >> 8) & 0x7f);  // net
  out[19] = (uint8_t)((first >> 4) & 0x0f);  // sub-net
  out[23] = 0xd0;                            // status: indicators normal, addresses set from the network
  put_name(out + 26, 18, node->short_name);
  put_name(out + 44, 64, node->long_name);
  put_name(out + 108, 64, "#0001 [0000] running");
  out[173] = (uint8_t)port_count;
  for (int i = 0; i < port_count; ++i) {
    out[174 + i] = 0x80;  // outputs DMX512 received over the network
    out[182 + i] = 0x80;  // output good
    // The universe in the low nibble; the sub-net repeated in the high one, as
    // controllers that read the whole byte (OLA among them) expect.
    out[190 + i] = (uint8_t)((first + i) & 0xff);
  }
  out[200] = 0x00;  // a node
  std::memcpy(out + 207, node->ip, 4);
  out[211] = bind_index;
  out[212] = 0x08;  // understands 15-bit port-addresses
}

int artnet_reply_groups(uint16_t first, int count, uint16_t* group_first, int* group_ports,
                        int max_groups) {
  int groups = 0;
  int u = first;
  int end = first + count;
  if (end > ARTNET_PORT_ADDRESS_MAX + 1) end = ARTNET_PORT_ADDRESS_MAX + 1;
  while (u < end) {
    int ports = 0;
    while (ports < ARTNET_REPLY_PORTS && u + ports < end && ((u + ports) >> 4) == (u >> 4)) ++ports;
    if (groups == max_groups) break;
    group_first[groups] = (uint16_t)u;
    group_ports[groups] = ports;
    ++groups;
    u += ports;
  }
  return groups;
}
