// Whole-room stream frames: the 41228-byte datagram (header and the room
// unfolded as 112 rows of 368 lamps) built from the 28416 lamp values in store
// order (W1, W2, W3, W4, D, B; each row-major). Owns no state; called by the
// bridge core, its tests and its benchmark.
#pragma once
#include <cstddef>
#include <cstdint>

const int FRAME_ROWS = 112;
const int FRAME_COLUMNS = 368;
const size_t FRAME_HEADER_SIZE = 12;
const size_t FRAME_DATAGRAM_SIZE = FRAME_HEADER_SIZE + (size_t)FRAME_ROWS * FRAME_COLUMNS;

// Offset in store order of surface 1..6 (W1..B) and of the end (index 7).
int frame_store_offset(int surface);
// Writes the datagram for lamps (at least 28416 bytes) into out (FRAME_DATAGRAM_SIZE).
void frame_build(const uint8_t* lamps, uint8_t* out);
