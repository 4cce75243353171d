// Shared by the fuzz targets that read whole stream frames: an input also read
// as a 2-byte big-endian length code followed by bytes repeated up to that
// length, so that short inputs reach whole frames with any header. Codes below
// 0x8000 are lengths; from 0x8000 on they run from 24844 to 57611 bytes, with
// 0xC000 at a frame's 41228.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/stream.h"

// False when the input is too short to carry a code.
inline bool stream_fuzz_expand(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
  if (size < 3) return false;
  size_t code = static_cast<size_t>(data[0]) << 8 | data[1];
  size_t length = code < 0x8000 ? code : STREAM_DATAGRAM_MIN + code - 0xC000;
  out->resize(length);
  for (size_t i = 0; i < length; ++i) (*out)[i] = data[2 + i % (size - 2)];
  return true;
}
