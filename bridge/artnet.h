// Art-Net packet parser and ArtPollReply builder: reads ArtDmx and ArtPoll
// datagrams inside their length and writes the replies that name the bridge's
// universes. Owns no state. Called by the bridge's receive loop and by its
// fuzz target.
#pragma once
#include <cstddef>
#include <cstdint>

const uint16_t ARTNET_PORT = 6454;
const int ARTNET_MAX_SLOTS = 512;
const uint16_t ARTNET_PORT_ADDRESS_MAX = 0x7fff;
const size_t ARTNET_POLL_REPLY_SIZE = 239;
const int ARTNET_REPLY_PORTS = 4;

enum ArtnetKind {
  ARTNET_MALFORMED = 0,  // not Art-Net, too old a protocol, or a broken ArtDmx/ArtPoll
  ARTNET_DMX,            // ArtDmx
  ARTNET_POLL,           // ArtPoll
  ARTNET_IGNORED,        // a well-formed Art-Net packet of another OpCode
};

struct ArtnetPacket {
  uint16_t opcode;
  uint8_t sequence;       // 0: the sender does not number its packets
  uint16_t port_address;  // 15 bits: net, sub-net, universe
  uint16_t slot_count;    // 2..512, even
  const uint8_t* slots;   // points into the parsed datagram
};

ArtnetKind artnet_parse(const uint8_t* data, size_t len, ArtnetPacket* out);
const char* artnet_kind_name(ArtnetKind k);

struct ArtnetNodeInfo {
  uint8_t ip[4];           // the address the node answers from
  const char* short_name;  // up to 17 characters are used
  const char* long_name;   // up to 63
};

// Fills out (ARTNET_POLL_REPLY_SIZE bytes) with a reply for one bind index that
// names ports port_count (1..4) output universes starting at port-address first;
// all of them must share net and sub-net (the top 11 bits).
void artnet_build_poll_reply(const ArtnetNodeInfo* node, uint16_t first, int port_count,
                             uint8_t bind_index, uint8_t* out);

// Splits universes first .. first + count - 1 into replies of at most four ports
// that never cross a sub-net; writes at most max_groups (first, ports) pairs and
// returns how many it wrote.
int artnet_reply_groups(uint16_t first, int count, uint16_t* group_first, int* group_ports,
                        int max_groups);
