// E1.31 layout: a 38-byte root layer, then either a data framing layer (77 bytes)
// with a DMP layer (10 bytes plus the property values) or an 11-byte
// synchronization or discovery framing layer.
#include "bridge/sacn.h"

#include <cstring>

namespace {

const uint8_t ACN_ID[12] = {0x41, 0x53, 0x43, 0x2d, 0x45, 0x31, 0x2e, 0x31, 0x37, 0x00, 0x00, 0x00};
const uint32_t VECTOR_ROOT_DATA = 0x00000004;
const uint32_t VECTOR_ROOT_EXTENDED = 0x00000008;
const uint32_t VECTOR_FRAMING_DATA = 0x00000002;
const uint32_t VECTOR_EXTENDED_SYNC = 0x00000001;
const uint32_t VECTOR_EXTENDED_DISCOVERY = 0x00000002;
const uint8_t VECTOR_DMP_SET_PROPERTY = 0x02;

const size_t ROOT_SIZE = 38;
const size_t DATA_HEADER_SIZE = 126;  // through the start code
const size_t SYNC_SIZE = 49;
const size_t DISCOVERY_MIN_SIZE = 120;

uint16_t be16(const uint8_t* p) { return (uint16_t)((p[0] << 8) | p[1]); }
uint32_t be32(const uint8_t* p) {
  // The casts come before the shifts: a first byte of 0x80 or more shifted by 24 as a plain int
  // would not fit.
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// A PDU's flags and length word: flags 0x7, and the PDU runs from offset to the
// end of the datagram.
bool pdu_spans(const uint8_t* data, size_t len, size_t offset) {
  // The low 12 bits are the length. A full data packet has 638 bytes, so at offset 38 the length
  // is 600 (0x258) and the word must be 0x7258.
  uint16_t v = be16(data + offset);
  return (v >> 12) == 0x7 && (size_t)(v & 0x0fff) == len - offset;
}

SacnKind parse_data(const uint8_t* data, size_t len, SacnPacket* out) {
  // The length check comes first: it keeps every fixed offset used below, up to 125, inside the
  // datagram.
  if (len < DATA_HEADER_SIZE || !pdu_spans(data, len, 38)) return SACN_MALFORMED;
  if (be32(data + 40) != VECTOR_FRAMING_DATA) return SACN_MALFORMED;
  std::memcpy(out->source_name, data + 44, 64);
  // The name field may fill all 64 bytes without a NUL, so one is added behind it.
  out->source_name[64] = '\0';
  out->priority = data[108];
  out->sync_address = be16(data + 109);
  out->sequence = data[111];
  out->options = data[112];
  out->universe = be16(data + 113);
  // The fields are stored before they are checked, so out may hold bad values after
  // SACN_MALFORMED; callers must go by the returned kind.
  if (out->priority > 200) return SACN_MALFORMED;
  if (out->universe < 1 || out->universe > SACN_UNIVERSE_MAX) return SACN_MALFORMED;
  if (out->sync_address > SACN_UNIVERSE_MAX) return SACN_MALFORMED;
  // DMP layer: set property, address and data type 0xa1, first address 0, increment 1.
  if (!pdu_spans(data, len, 115)) return SACN_MALFORMED;
  if (data[117] != VECTOR_DMP_SET_PROPERTY || data[118] != 0xa1) return SACN_MALFORMED;
  if (be16(data + 119) != 0 || be16(data + 121) != 1) return SACN_MALFORMED;
  uint16_t count = be16(data + 123);
  // The count includes the start code: a 638-byte packet must say 513 (638 - 125), which makes 512
  // slots.
  if (count < 1 || count > 1 + SACN_MAX_SLOTS || (size_t)count != len - 125) return SACN_MALFORMED;
  out->slot_count = (uint16_t)(count - 1);
  // Points into data and copies nothing, so the slots last only as long as the caller's buffer.
  out->slots = data + DATA_HEADER_SIZE;
  // Reached only when the whole layout is valid, so a broken preview packet still counts as
  // malformed.
  if (out->options & SACN_OPT_PREVIEW) return SACN_IGNORED;
  // Only start code 0 carries plain dimmer levels.
  if (data[125] != 0) return SACN_IGNORED;
  return SACN_DATA;
}

SacnKind parse_extended(const uint8_t* data, size_t len, SacnPacket* out) {
  if (len < SYNC_SIZE || !pdu_spans(data, len, 38)) return SACN_MALFORMED;
  uint32_t vector = be32(data + 40);
  if (vector == VECTOR_EXTENDED_SYNC) {
    if (len != SYNC_SIZE) return SACN_MALFORMED;
    out->sequence = data[44];
    out->sync_address = be16(data + 45);
    if (out->sync_address < 1 || out->sync_address > SACN_UNIVERSE_MAX) return SACN_MALFORMED;
    return SACN_SYNC;
  }
  // Only the minimum length is checked, as the contents are not used.
  if (vector == VECTOR_EXTENDED_DISCOVERY && len >= DISCOVERY_MIN_SIZE) return SACN_IGNORED;
  return SACN_MALFORMED;
}

}  // namespace

SacnKind sacn_parse(const uint8_t* data, size_t len, SacnPacket* out) {
  // Cleared before the first check, so out is defined on every return, even for null data.
  std::memset(out, 0, sizeof *out);
  if (data == nullptr || len < ROOT_SIZE) return SACN_MALFORMED;
  if (be16(data) != 0x0010 || be16(data + 2) != 0x0000) return SACN_MALFORMED;
  if (std::memcmp(data + 4, ACN_ID, sizeof ACN_ID) != 0) return SACN_MALFORMED;
  // The root PDU starts at 16, after the two size words and the 12-byte identifier.
  if (!pdu_spans(data, len, 16)) return SACN_MALFORMED;
  std::memcpy(out->cid, data + 22, 16);
  uint32_t vector = be32(data + 18);
  if (vector == VECTOR_ROOT_DATA) return parse_data(data, len, out);
  if (vector == VECTOR_ROOT_EXTENDED) return parse_extended(data, len, out);
  return SACN_MALFORMED;
}

const char* sacn_kind_name(SacnKind k) {
  switch (k) {
    case SACN_DATA: return "data";
    case SACN_SYNC: return "sync";
    case SACN_IGNORED: return "ignored";
    default: return "malformed";
  }
}
