// The frame datagram against the unfolded-room table, decoded here row by row,
// and the decoder as the encoder's inverse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/stream_frame.h"
#include "room/room.h"

namespace {

struct Place {
  int surface, row, column;
};

// Which lamp a frame pixel carries, or surface 0 for the unused corners.
Place place_of(int f, int c) {
  // Frame rows 0 to 39 hold the ceiling, 40 to 71 the walls and 72 to 111 the floor. The ceiling
  // half above W1 is flipped so that its row 0 lies at f = 39, next to the wall's top row.
  if (f < 40) {
    if (c < 104) return {SURFACE_D, 39 - f, c};
    // The other ceiling half is turned to meet W3: f = 39, c = 184 is ceiling row 79, column 103,
    // just above W3's first column.
    if (c >= 184 && c < 288) return {SURFACE_D, 40 + f, 287 - c};
    return {0, 0, 0};
  }
  if (f < 72) {
    if (c < 104) return {SURFACE_W1, f - 40, c};
    if (c < 184) return {SURFACE_W2, f - 40, c - 104};
    if (c < 288) return {SURFACE_W3, f - 40, c - 184};
    return {SURFACE_W4, f - 40, c - 288};
  }
  if (c < 104) return {SURFACE_B, f - 72, c};
  if (c >= 184 && c < 288) return {SURFACE_B, 151 - f, 287 - c};
  return {0, 0, 0};
}

// Lamps are stored surface after surface, row by row: W2 row 1, column 2 is 3328 + 80 + 2 = 3410.
int store_index(const Place& p) { return stream_frame_store_offset(p.surface) + p.row * surface_columns(p.surface) + p.column; }

TEST(StreamFrame, HeaderAndEveryPixelFollowTheUnfoldedRoom) {
  std::vector<uint8_t> lamps(ROOM_LAMP_COUNT);
  srand(14);
  // No lamp is 0, so a lamp value that strays into an unused corner is noticed.
  for (uint8_t& v : lamps) v = (uint8_t)(1 + rand() % 255);
  // The 0xee filling exposes bytes the encoder leaves unwritten, since unused corners must be 0.
  std::vector<uint8_t> out(STREAM_DATAGRAM_MIN, 0xee);
  stream_frame_encode(lamps.data(), out.data());
  // The sizes are high byte first: 1, 112 is 256 + 112 = 368 columns.
  const uint8_t header[12] = {'#', 'T', '&', 'f', 0, 112, 1, 112, 0, 1, 0, 255};
  EXPECT_EQ(std::memcmp(out.data(), header, 12), 0);
  std::vector<int> seen(ROOM_LAMP_COUNT, 0);
  for (int f = 0; f < STREAM_FRAME_ROWS; ++f) {
    for (int c = 0; c < STREAM_FRAME_COLUMNS; ++c) {
      uint8_t v = out[STREAM_HEADER_BYTES + (size_t)f * STREAM_FRAME_COLUMNS + c];
      Place p = place_of(f, c);
      if (p.surface == 0) {
        ASSERT_EQ(v, 0) << f << "," << c;
        continue;
      }
      int k = store_index(p);
      ASSERT_EQ(v, lamps[k]) << f << "," << c;
      ++seen[k];
    }
  }
  // Exactly once each: no lamp is missing from the frame or shown twice.
  for (int k = 0; k < ROOM_LAMP_COUNT; ++k) ASSERT_EQ(seen[k], 1) << k;
}

TEST(StreamFrame, StoreOrderOffsets) {
  // Each offset adds the previous surface's lamps, such as 104 * 32 = 3328 for W1. Entry 0 is a
  // filler, and entry 7, one past the floor, is the total.
  const int expected[] = {0, 0, 3328, 5888, 9216, 11776, 20096, 28416};
  for (int s = 1; s <= 7; ++s) EXPECT_EQ(stream_frame_store_offset(s), expected[s]) << s;
}

TEST(StreamFrame, CornerPixels) {
  std::vector<uint8_t> lamps(ROOM_LAMP_COUNT, 0);
  auto at = [&](int s, int row, int col) -> uint8_t& { return lamps[store_index({s, row, col})]; };
  // Ceiling row 39 is the far end of the half above W1, hence frame row 39 - 39 = 0.
  at(SURFACE_D, 39, 0) = 1;
  at(SURFACE_D, 40, 103) = 2;
  at(SURFACE_B, 39, 0) = 3;
  at(SURFACE_B, 79, 103) = 4;
  at(SURFACE_W4, 0, 79) = 5;
  std::vector<uint8_t> out(STREAM_DATAGRAM_MIN);
  stream_frame_encode(lamps.data(), out.data());
  auto px = [&](int f, int c) { return out[STREAM_HEADER_BYTES + (size_t)f * STREAM_FRAME_COLUMNS + c]; };
  EXPECT_EQ(px(0, 0), 1);
  EXPECT_EQ(px(0, 184), 2);
  EXPECT_EQ(px(111, 0), 3);
  EXPECT_EQ(px(72, 184), 4);
  EXPECT_EQ(px(40, 367), 5);
}

// Every lamp value survives the trip through a frame and back, and decoding
// writes the lamps of store order only (the unused frame corners are ignored).
TEST(StreamFrame, DecodeIsTheInverseOfEncode) {
  std::vector<uint8_t> lamps(ROOM_LAMP_COUNT);
  srand(21);
  for (uint8_t& v : lamps) v = (uint8_t)rand();
  std::vector<uint8_t> out(STREAM_DATAGRAM_MIN);
  stream_frame_encode(lamps.data(), out.data());
  // Overwrites the zeros the encoder put there, so a decoder that copied an unused corner into a
  // lamp would break the comparison.
  for (int f = 0; f < STREAM_FRAME_ROWS; ++f)
    for (int c = 0; c < STREAM_FRAME_COLUMNS; ++c)
      if (place_of(f, c).surface == 0) out[STREAM_HEADER_BYTES + (size_t)f * STREAM_FRAME_COLUMNS + c] = 0x5a;
  // The extra byte at the end must keep its 0xee, which shows that decoding stops after the last
  // lamp.
  std::vector<uint8_t> back(ROOM_LAMP_COUNT + 1, 0xee);
  stream_frame_decode(out.data() + STREAM_HEADER_BYTES, back.data());
  EXPECT_EQ(std::memcmp(back.data(), lamps.data(), ROOM_LAMP_COUNT), 0);
  EXPECT_EQ(back[ROOM_LAMP_COUNT], 0xee);
}

}  // namespace
