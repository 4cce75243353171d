// The datagram's header here; the frame's layout is room/layout's table.
#include "effects/stream_frame.h"

#include <cstring>

#include "room/layout.h"

int stream_frame_store_offset(int surface) { return room_store_offset(surface); }

void stream_frame_write_header(uint8_t* out) {
  // 368 does not fit one byte, so it is split high byte first: 368 >> 8 = 1 and 368 & 0xff = 112.
  // The 112 rows fit one byte, so their high byte is a plain 0.
  static const uint8_t SIZES[8] = {0, STREAM_FRAME_ROWS, STREAM_FRAME_COLUMNS >> 8, STREAM_FRAME_COLUMNS & 0xff,
                                   0, 1,                 0,                         255};
  std::memcpy(out, STREAM_MAGIC, 4);
  std::memcpy(out + 4, SIZES, sizeof SIZES);
}

void stream_frame_encode(const uint8_t* lamps, uint8_t* out) {
  stream_frame_write_header(out);
  layout_stream_encode(lamps, out + STREAM_HEADER_BYTES);
}

// Unlike the encoder's out, pixels must already point past the 12 header bytes.
void stream_frame_decode(const uint8_t* pixels, uint8_t* lamps) { layout_stream_decode(pixels, lamps); }
