// The stream's whole-room frame datagram, both ways: the 12-byte header and the
// room unfolded as 112 rows of 368 lamps, built from and read back into the
// 28416 lamp values in store order (W1, W2, W3, W4, D, B; each row-major).
// The unfolding is room/layout's stream table; this module adds the header.
// Owns no state. Used by the stream receiver, the publisher, velora-stream's
// sender and both directions of the E1.31 / Art-Net bridge.
#pragma once
#include <cstddef>
#include <cstdint>

#include "effects/stream.h"

// Offset in store order of surface 1..6 (W1..B) and of the end (index 7).
int stream_frame_store_offset(int surface);
// The valid header: "#T&f", then 112, 368, 1 and 255 as big-endian 16-bit numbers.
void stream_frame_write_header(uint8_t* out);
// The whole datagram (STREAM_DATAGRAM_MIN bytes) for lamps (28416 bytes);
// the unused corners of the frame are 0.
void stream_frame_encode(const uint8_t* lamps, uint8_t* out);
// The 41216 pixel bytes of a frame back into lamps (28416 bytes, store order).
void stream_frame_decode(const uint8_t* pixels, uint8_t* lamps);
