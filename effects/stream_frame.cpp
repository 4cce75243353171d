// The unfolded room: the walls side by side in rows 40-71; above and below W1
// the ceiling and floor halves next to it; above and below W3 the other halves,
// turned by half a turn (copied in reverse).
#include "effects/stream_frame.h"

#include <algorithm>
#include <cstring>

#include "room/room.h"

namespace {

const int WALL_ROWS = 32;
const int PLAN_ROWS = 80;
const int LONG = 104;   // columns of W1, W3, D, B
const int SHORT = 80;   // columns of W2, W4
const int HALF = PLAN_ROWS / 2;
const int FLOOR_FIRST_ROW = HALF + WALL_ROWS;  // 72
const int STORE_OFFSETS[8] = {0,
                              0,
                              LONG * WALL_ROWS,
                              LONG * WALL_ROWS + SHORT * WALL_ROWS,
                              2 * LONG * WALL_ROWS + SHORT * WALL_ROWS,
                              2 * LONG * WALL_ROWS + 2 * SHORT * WALL_ROWS,
                              2 * LONG * WALL_ROWS + 2 * SHORT * WALL_ROWS + LONG * PLAN_ROWS,
                              ROOM_LAMP_COUNT};

void copy_reversed(uint8_t* dst, const uint8_t* src, int n) { std::reverse_copy(src, src + n, dst); }

// One walk over the layout for both directions: each run pairs a frame row
// segment with a lamp row segment; reversed runs are the turned halves.
template <typename Copy>
void for_each_run(Copy copy) {
  for (int f = 0; f < HALF; ++f) {
    copy(f, 0, STORE_OFFSETS[SURFACE_D] + (HALF - 1 - f) * LONG, LONG, false);
    copy(f, 184, STORE_OFFSETS[SURFACE_D] + (HALF + f) * LONG, LONG, true);
  }
  for (int y = 0; y < WALL_ROWS; ++y) {
    copy(HALF + y, 0, STORE_OFFSETS[SURFACE_W1] + y * LONG, LONG, false);
    copy(HALF + y, 104, STORE_OFFSETS[SURFACE_W2] + y * SHORT, SHORT, false);
    copy(HALF + y, 184, STORE_OFFSETS[SURFACE_W3] + y * LONG, LONG, false);
    copy(HALF + y, 288, STORE_OFFSETS[SURFACE_W4] + y * SHORT, SHORT, false);
  }
  for (int f = FLOOR_FIRST_ROW; f < STREAM_FRAME_ROWS; ++f) {
    copy(f, 0, STORE_OFFSETS[SURFACE_B] + (f - FLOOR_FIRST_ROW) * LONG, LONG, false);
    copy(f, 184, STORE_OFFSETS[SURFACE_B] + (151 - f) * LONG, LONG, true);
  }
}

}  // namespace

int stream_frame_store_offset(int surface) {
  if (surface < 1 || surface > 7) return 0;
  return STORE_OFFSETS[surface];
}

void stream_frame_write_header(uint8_t* out) {
  static const uint8_t SIZES[8] = {0, STREAM_FRAME_ROWS, STREAM_FRAME_COLUMNS >> 8, STREAM_FRAME_COLUMNS & 0xff,
                                   0, 1,                 0,                         255};
  std::memcpy(out, STREAM_MAGIC, 4);
  std::memcpy(out + 4, SIZES, sizeof SIZES);
}

void stream_frame_encode(const uint8_t* lamps, uint8_t* out) {
  stream_frame_write_header(out);
  uint8_t* pixels = out + STREAM_HEADER_BYTES;
  std::memset(pixels, 0, STREAM_PIXEL_BYTES);
  for_each_run([&](int f, int c, int k, int n, bool reversed) {
    uint8_t* dst = pixels + (size_t)f * STREAM_FRAME_COLUMNS + c;
    if (reversed)
      copy_reversed(dst, lamps + k, n);
    else
      std::memcpy(dst, lamps + k, (size_t)n);
  });
}

void stream_frame_decode(const uint8_t* pixels, uint8_t* lamps) {
  for_each_run([&](int f, int c, int k, int n, bool reversed) {
    const uint8_t* src = pixels + (size_t)f * STREAM_FRAME_COLUMNS + c;
    if (reversed)
      copy_reversed(lamps + k, src, n);
    else
      std::memcpy(lamps + k, src, (size_t)n);
  });
}
