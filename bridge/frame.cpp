// The unfolded room: the walls side by side in rows 40-71; above and below W1
// the ceiling and floor halves next to it; above and below W3 the other halves,
// turned by half a turn (copied in reverse). Unused corners stay 0.
#include "bridge/frame.h"

#include <cstring>

#include "room/room.h"

namespace {

const int WALL_ROWS = 32;
const int PLAN_ROWS = 80;
const int LONG = 104;   // columns of W1, W3, D, B
const int SHORT = 80;   // columns of W2, W4
const int HALF = PLAN_ROWS / 2;
const int STORE_OFFSETS[8] = {0,
                              0,
                              LONG * WALL_ROWS,
                              LONG * WALL_ROWS + SHORT * WALL_ROWS,
                              2 * LONG * WALL_ROWS + SHORT * WALL_ROWS,
                              2 * LONG * WALL_ROWS + 2 * SHORT * WALL_ROWS,
                              2 * LONG * WALL_ROWS + 2 * SHORT * WALL_ROWS + LONG * PLAN_ROWS,
                              ROOM_LAMP_COUNT};

void copy_reversed(uint8_t* dst, const uint8_t* src, int n) {
  for (int i = 0; i < n; ++i) dst[i] = src[n - 1 - i];
}

}  // namespace

int frame_store_offset(int surface) {
  if (surface < 1 || surface > 7) return 0;
  return STORE_OFFSETS[surface];
}

void frame_build(const uint8_t* lamps, uint8_t* out) {
  static const uint8_t SIZES[8] = {0, FRAME_ROWS, FRAME_COLUMNS >> 8, FRAME_COLUMNS & 0xff, 0, 1, 0, 255};
  std::memcpy(out, STREAM_MAGIC, 4);
  std::memcpy(out + 4, SIZES, sizeof SIZES);
  uint8_t* pixels = out + FRAME_HEADER_SIZE;
  std::memset(pixels, 0, (size_t)FRAME_ROWS * FRAME_COLUMNS);
  const uint8_t* ceiling = lamps + STORE_OFFSETS[SURFACE_D];
  const uint8_t* floor = lamps + STORE_OFFSETS[SURFACE_B];
  for (int f = 0; f < HALF; ++f) {
    uint8_t* row = pixels + (size_t)f * FRAME_COLUMNS;
    std::memcpy(row, ceiling + (HALF - 1 - f) * LONG, LONG);
    copy_reversed(row + 184, ceiling + (HALF + f) * LONG, LONG);
  }
  for (int y = 0; y < WALL_ROWS; ++y) {
    uint8_t* row = pixels + (size_t)(HALF + y) * FRAME_COLUMNS;
    std::memcpy(row, lamps + STORE_OFFSETS[SURFACE_W1] + y * LONG, LONG);
    std::memcpy(row + 104, lamps + STORE_OFFSETS[SURFACE_W2] + y * SHORT, SHORT);
    std::memcpy(row + 184, lamps + STORE_OFFSETS[SURFACE_W3] + y * LONG, LONG);
    std::memcpy(row + 288, lamps + STORE_OFFSETS[SURFACE_W4] + y * SHORT, SHORT);
  }
  for (int f = 72; f < FRAME_ROWS; ++f) {
    uint8_t* row = pixels + (size_t)f * FRAME_COLUMNS;
    std::memcpy(row, floor + (f - 72) * LONG, LONG);
    copy_reversed(row + 184, floor + (151 - f) * LONG, LONG);
  }
}
