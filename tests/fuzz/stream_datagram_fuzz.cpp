// Feeds arbitrary datagrams to the frame check and the frame layout. The input
// is taken as it stands, and also as a 2-byte big-endian length code followed
// by bytes that are repeated up to that length, so that short inputs reach
// whole frames with any header: codes below 0x8000 are lengths, and from 0x8000
// on they run from 24844 to 57611 bytes with 0xC000 at a frame's 41228.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/stream.h"
#include "room/room.h"

static void check_datagram(const uint8_t* data, size_t size) {
  bool valid = stream_datagram_valid(data, size);
  bool expected = size >= STREAM_DATAGRAM_MIN && std::memcmp(data, "#T&f\0\x70\x01\x70\0\x01\0\xff", 12) == 0;
  if (valid != expected) abort();
  if (!valid) return;
  stream_apply_frame(data + STREAM_HEADER_BYTES);
  // Spot checks of the layout: the first wall pixel and the far ceiling corner.
  const uint8_t* pixels = data + STREAM_HEADER_BYTES;
  if (room_content.w1[0] != pixels[40 * STREAM_FRAME_COLUMNS]) abort();
  if (room_content.d[79 * 104] != pixels[39 * STREAM_FRAME_COLUMNS + 287]) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_datagram(data, size);
  if (size < 3) return 0;
  size_t code = static_cast<size_t>(data[0]) << 8 | data[1];
  size_t length = code < 0x8000 ? code : STREAM_DATAGRAM_MIN + code - 0xC000;
  std::vector<uint8_t> datagram(length);
  for (size_t i = 0; i < length; ++i) datagram[i] = data[2 + i % (size - 2)];
  check_datagram(datagram.data(), datagram.size());
  return 0;
}
