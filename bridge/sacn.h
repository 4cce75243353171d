// E1.31 (sACN) packet parser: checks the root, framing and DMP layers of one
// datagram and hands back what the bridge needs. Owns no state; every field is
// read inside the datagram's length. Called by the bridge's receive loop and
// by its fuzz target.
#pragma once
#include <cstddef>
#include <cstdint>

const uint16_t SACN_PORT = 5568;
const int SACN_MAX_SLOTS = 512;
const uint16_t SACN_UNIVERSE_MAX = 63999;

enum SacnKind {
  SACN_MALFORMED = 0,  // not an E1.31 packet, or one that breaks its layout
  SACN_DATA,           // a DMX data packet with start code 0
  SACN_SYNC,           // a synchronization packet
  SACN_IGNORED,        // well formed but not used: preview data, other start codes, discovery
};

// Options bits of the framing layer.
const uint8_t SACN_OPT_PREVIEW = 0x80;
const uint8_t SACN_OPT_TERMINATED = 0x40;
const uint8_t SACN_OPT_FORCE_SYNC = 0x20;

struct SacnPacket {
  uint8_t cid[16];       // the source's component identifier
  char source_name[65];  // NUL-terminated, cut at 64 bytes
  uint8_t priority;      // 0..200
  uint16_t sync_address; // data: universe of the sync packets it waits for (0 none); sync: its address
  uint8_t sequence;
  uint8_t options;
  uint16_t universe;     // data packets only, 1..63999
  uint16_t slot_count;   // DMX slots after the start code, 0..512
  const uint8_t* slots;  // points into the parsed datagram
};

SacnKind sacn_parse(const uint8_t* data, size_t len, SacnPacket* out);
const char* sacn_kind_name(SacnKind k);
