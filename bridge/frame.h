// Whole-room stream frames: the 41228-byte datagram (header and the room
// unfolded as 112 rows of 368 lamps) built from the 28416 lamp values in store
// order (W1, W2, W3, W4, D, B; each row-major). Owns no state; called by the
// bridge core, its tests and its benchmark.
#pragma once
#include <cstddef>
#include <cstdint>

#include "effects/stream.h"

// The stream receiver's frame layout, under the names the bridge uses.
const int FRAME_ROWS = STREAM_FRAME_ROWS;
const int FRAME_COLUMNS = STREAM_FRAME_COLUMNS;
const size_t FRAME_HEADER_SIZE = STREAM_HEADER_BYTES;
const size_t FRAME_DATAGRAM_SIZE = STREAM_DATAGRAM_MIN;

// Offset in store order of surface 1..6 (W1..B) and of the end (index 7).
int frame_store_offset(int surface);
// Writes the datagram for lamps (at least 28416 bytes) into out (FRAME_DATAGRAM_SIZE).
void frame_build(const uint8_t* lamps, uint8_t* out);
