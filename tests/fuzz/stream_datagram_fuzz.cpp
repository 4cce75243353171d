// Feeds arbitrary datagrams to the frame check and the frame layout, as they
// stand and expanded by their length code (stream_fuzz.h).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/stream.h"
#include "room/room.h"
#include "stream_fuzz.h"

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
  std::vector<uint8_t> datagram;
  if (stream_fuzz_expand(data, size, &datagram)) check_datagram(datagram.data(), datagram.size());
  return 0;
}
