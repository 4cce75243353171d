// The stream layout's piece table and everything built on it (frame place to
// lamp and back, whole frames to and from the lamp store), and the slot
// rectangle, walked once with room_step exactly as a movie slot draws.
#include "room/layout.h"

#include <cstddef>
#include <cstring>

#include "room/step.h"

const LayoutPiece LAYOUT_STREAM_PIECES[LAYOUT_STREAM_PIECE_COUNT] = {
    {SURFACE_D, 0, 40, 0, 1, 39, -1},       // frame rows 0-39, columns 0-103: row 39 - f
    {SURFACE_D, 40, 40, 287, -1, -40, 1},   // columns 184-287: row 40 + f, column 287 - c
    {SURFACE_W1, 0, 32, 0, 1, 40, 1},       // rows 40-71: the walls side by side, row f - 40
    {SURFACE_W2, 0, 32, 104, 1, 40, 1},
    {SURFACE_W3, 0, 32, 184, 1, 40, 1},
    {SURFACE_W4, 0, 32, 288, 1, 40, 1},
    {SURFACE_B, 0, 40, 0, 1, 72, 1},        // rows 72-111, columns 0-103: row f - 72
    {SURFACE_B, 40, 40, 287, -1, 151, -1},  // columns 184-287: row 151 - f, column 287 - c
};

int layout_by_name(const char* name) {
  if (name == nullptr) return -1;
  if (strcmp(name, "stream") == 0) return LAYOUT_STREAM;
  if (strcmp(name, "slot") == 0) return LAYOUT_SLOT;
  return -1;
}

const char* layout_name(RoomLayout layout) { return layout == LAYOUT_SLOT ? "slot" : "stream"; }

int layout_rows(RoomLayout layout) { return layout == LAYOUT_SLOT ? LAYOUT_SLOT_ROWS : LAYOUT_STREAM_ROWS; }

static PixelRef lamp(int surface, int column, int row) {
  PixelRef p = {(uint8_t)surface, (uint16_t)column, (uint16_t)row};
  return p;
}

// The piece whose frame rows and columns hold (f, c). A sign is +1 or -1, so
// multiplying by it undoes it.
static PixelRef stream_lamp(int f, int c) {
  if (f < 0 || f >= LAYOUT_STREAM_ROWS || c < 0 || c >= LAYOUT_COLUMNS) return PIXEL_NONE;
  for (const LayoutPiece& piece : LAYOUT_STREAM_PIECES) {
    const int x = (c - piece.column_origin) * piece.column_sign;
    const int y = (f - piece.row_origin) * piece.row_sign;
    if (x >= 0 && x < surface_columns(piece.surface) && y >= piece.first_row && y < piece.first_row + piece.rows) {
      return lamp(piece.surface, x, y);
    }
  }
  return PIXEL_NONE;
}

bool layout_stream_place(PixelRef p, int* f, int* c) {
  if (!pixel_valid(p)) return false;
  for (const LayoutPiece& piece : LAYOUT_STREAM_PIECES) {
    if (piece.surface == p.surface && p.y >= piece.first_row && p.y < piece.first_row + piece.rows) {
      *f = piece.row_origin + piece.row_sign * p.y;
      *c = piece.column_origin + piece.column_sign * p.x;
      return true;
    }
  }
  return false;
}

// dst[i] = src[n - 1 - i], eight bytes at a time (byte-swapped), then the rest.
static void copy_reversed(uint8_t* dst, const uint8_t* src, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    memcpy(&v, src + n - 8 - i, 8);
    v = __builtin_bswap64(v);
    memcpy(dst + i, &v, 8);
  }
  for (; i < n; i++) dst[i] = src[n - 1 - i];
}

// Every lamp row of a piece is one segment of a frame row, copied whole,
// forwards or (the turned halves) reversed: from lamps into a frame when
// to_frame, else from a frame into lamps.
static void stream_copy(const uint8_t* from, uint8_t* to, bool to_frame) {
  for (const LayoutPiece& piece : LAYOUT_STREAM_PIECES) {
    const int n = surface_columns(piece.surface);
    const int first_column = piece.column_sign > 0 ? piece.column_origin : piece.column_origin - (n - 1);
    const int store_first = room_store_offset(piece.surface);
    for (int y = piece.first_row; y < piece.first_row + piece.rows; y++) {
      const size_t place = (size_t)(piece.row_origin + piece.row_sign * y) * LAYOUT_COLUMNS + first_column;
      const size_t store = (size_t)(store_first + y * n);
      uint8_t* dst = to + (to_frame ? place : store);
      const uint8_t* src = from + (to_frame ? store : place);
      if (piece.column_sign < 0)
        copy_reversed(dst, src, (size_t)n);
      else
        memcpy(dst, src, (size_t)n);
    }
  }
}

void layout_stream_encode(const uint8_t* lamps, uint8_t* frame) {
  memset(frame, 0, (size_t)LAYOUT_STREAM_ROWS * LAYOUT_COLUMNS);
  stream_copy(lamps, frame, true);
}

void layout_stream_decode(const uint8_t* frame, uint8_t* lamps) { stream_copy(frame, lamps, false); }

void layout_stream_from_room(const RoomBuffer* room, uint8_t* frame) {
  layout_stream_encode(reinterpret_cast<const uint8_t*>(room), frame);
}

// The slot rectangle: every place's lamp and whether a later place covers it.
struct SlotWalk {
  bool ready;
  PixelRef lamp[LAYOUT_SLOT_ROWS][LAYOUT_COLUMNS];
  bool visible[LAYOUT_SLOT_ROWS][LAYOUT_COLUMNS];
};

static SlotWalk slot_walk;

static int lamp_index(PixelRef p) { return room_store_offset(p.surface) + p.y * surface_columns(p.surface) + p.x; }

static void slot_walk_make() {
  static int owner[ROOM_LAMP_COUNT];
  for (int i = 0; i < ROOM_LAMP_COUNT; i++) owner[i] = -1;
  PixelRef column = lamp(SURFACE_W1, 0, 0);
  Direction column_dir = DIR_RIGHT;
  for (int x = 0; x < LAYOUT_COLUMNS; x++) {
    PixelRef cursor = column;
    Direction dir = direction_rotate(column_dir, 2);
    for (int y = 0; y < LAYOUT_SLOT_ROWS; y++) {
      slot_walk.lamp[y][x] = pixel_valid(cursor) ? cursor : PIXEL_NONE;
      if (pixel_valid(cursor)) owner[lamp_index(cursor)] = y * LAYOUT_COLUMNS + x;
      room_step(cursor, dir, &cursor, &dir);
    }
    room_step(column, column_dir, &column, &column_dir);
  }
  for (int y = 0; y < LAYOUT_SLOT_ROWS; y++) {
    for (int x = 0; x < LAYOUT_COLUMNS; x++) {
      const PixelRef p = slot_walk.lamp[y][x];
      slot_walk.visible[y][x] = pixel_valid(p) && owner[lamp_index(p)] == y * LAYOUT_COLUMNS + x;
    }
  }
  slot_walk.ready = true;
}

PixelRef layout_lamp(RoomLayout layout, int f, int c) {
  if (layout == LAYOUT_STREAM) return stream_lamp(f, c);
  if (f < 0 || f >= LAYOUT_SLOT_ROWS || c < 0 || c >= LAYOUT_COLUMNS) return PIXEL_NONE;
  if (!slot_walk.ready) slot_walk_make();
  return slot_walk.lamp[f][c];
}

bool layout_visible(RoomLayout layout, int f, int c) {
  if (layout == LAYOUT_STREAM) return pixel_valid(stream_lamp(f, c));
  if (f < 0 || f >= LAYOUT_SLOT_ROWS || c < 0 || c >= LAYOUT_COLUMNS) return false;
  if (!slot_walk.ready) slot_walk_make();
  return slot_walk.visible[f][c];
}
