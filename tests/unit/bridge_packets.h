// Byte-by-byte E1.31 and Art-Net packets for the bridge's tests and benchmark,
// written out field by field from the protocol layouts (independent of the
// parsers under test).
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// Writes the low 16 bits of v, high byte first. The buffer must already reach past at + 1, since
// nothing here grows it.
inline void put16(Bytes& b, size_t at, unsigned v) {
  b[at] = (uint8_t)(v >> 8);
  b[at + 1] = (uint8_t)v;
}

inline void put32(Bytes& b, size_t at, uint32_t v) {
  put16(b, at, v >> 16);
  put16(b, at + 2, v & 0xffff);
}

// The defaults describe a good packet with a full universe, so a test sets just the fields it is
// about.
struct SacnSpec {
  uint16_t universe = 1;
  uint8_t priority = 100;
  uint8_t sequence = 0;
  uint8_t options = 0;
  uint16_t sync_address = 0;
  uint8_t start_code = 0;
  uint8_t cid_byte = 0x11;  // all 16 CID bytes
  std::vector<uint8_t> slots = std::vector<uint8_t>(512, 0);
};

// Needs p at its final size, because both lengths are taken from it: they run from their own
// offset to the end. For 638 bytes they are 622 and 600, stored as 0x726e and 0x7258 under the
// flags 0x7.
inline void put_root(Bytes& p, uint32_t vector, uint8_t cid_byte) {
  put16(p, 0, 0x0010);
  put16(p, 2, 0x0000);
  const char id[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
  std::memcpy(&p[4], id, 12);
  put16(p, 16, 0x7000 | (unsigned)(p.size() - 16));
  put32(p, 18, vector);
  std::memset(&p[22], cid_byte, 16);
  put16(p, 38, 0x7000 | (unsigned)(p.size() - 38));
}

inline Bytes sacn_data_packet(const SacnSpec& s) {
  Bytes p(126 + s.slots.size(), 0);
  put_root(p, 0x00000004, s.cid_byte);
  put32(p, 40, 0x00000002);
  // Copies 11 characters without a terminator; the zeros p was filled with end the name.
  std::memcpy(&p[44], "test source", 11);
  p[108] = s.priority;
  put16(p, 109, s.sync_address);
  p[111] = s.sequence;
  p[112] = s.options;
  put16(p, 113, s.universe);
  put16(p, 115, 0x7000 | (unsigned)(p.size() - 115));
  p[117] = 0x02;
  p[118] = 0xa1;
  put16(p, 119, 0x0000);
  put16(p, 121, 0x0001);
  // The count includes the start code: 513 for 512 slots, 1 for none.
  put16(p, 123, (unsigned)(1 + s.slots.size()));
  p[125] = s.start_code;
  // With no slots p ends at 126, so &p[126] would index past its end.
  if (!s.slots.empty()) std::memcpy(&p[126], s.slots.data(), s.slots.size());
  return p;
}

inline Bytes sacn_sync_packet(uint16_t sync_address, uint8_t sequence = 0, uint8_t cid_byte = 0x11) {
  Bytes p(49, 0);
  put_root(p, 0x00000008, cid_byte);
  put32(p, 40, 0x00000001);
  p[44] = sequence;
  put16(p, 45, sync_address);
  return p;
}

inline Bytes artnet_dmx_packet(uint16_t port_address, const std::vector<uint8_t>& slots, uint8_t sequence = 0,
                               uint16_t version = 14) {
  Bytes p(18 + slots.size(), 0);
  // The eighth byte is the terminating zero of the literal.
  std::memcpy(&p[0], "Art-Net", 8);
  p[8] = 0x00;  // OpCode 0x5000, low byte first
  p[9] = 0x50;
  put16(p, 10, version);
  p[12] = sequence;
  p[13] = 0;
  // The port address goes low byte first, unlike the version and the length: 256 becomes 0, 1.
  p[14] = (uint8_t)(port_address & 0xff);
  p[15] = (uint8_t)(port_address >> 8);
  put16(p, 16, (unsigned)slots.size());
  if (!slots.empty()) std::memcpy(&p[18], slots.data(), slots.size());
  return p;
}

inline Bytes artnet_poll_packet(uint16_t version = 14) {
  Bytes p(14, 0);
  std::memcpy(&p[0], "Art-Net", 8);
  p[8] = 0x00;  // OpCode 0x2000
  p[9] = 0x20;
  put16(p, 10, version);
  return p;
}
