// The stream frame's table of surfaces and the slot rectangle, walked once with
// room_step exactly as a movie slot draws.
#include "room/layout.h"

#include <cstddef>
#include <cstring>

#include "room/step.h"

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

static PixelRef stream_lamp(int f, int c) {
  if (f < 0 || f >= LAYOUT_STREAM_ROWS || c < 0 || c >= LAYOUT_COLUMNS) return PIXEL_NONE;
  if (f >= 40 && f < 72) {
    if (c < 104) return lamp(SURFACE_W1, c, f - 40);
    if (c < 184) return lamp(SURFACE_W2, c - 104, f - 40);
    if (c < 288) return lamp(SURFACE_W3, c - 184, f - 40);
    return lamp(SURFACE_W4, c - 288, f - 40);
  }
  const int surface = f < 40 ? SURFACE_D : SURFACE_B;
  if (c < 104) return lamp(surface, c, f < 40 ? 39 - f : f - 72);
  if (c >= 184 && c < 288) return lamp(surface, 287 - c, f < 40 ? 40 + f : 151 - f);
  return PIXEL_NONE;
}

// The slot rectangle: every place's lamp and whether a later place covers it.
struct SlotWalk {
  bool ready;
  PixelRef lamp[LAYOUT_SLOT_ROWS][LAYOUT_COLUMNS];
  bool visible[LAYOUT_SLOT_ROWS][LAYOUT_COLUMNS];
};

static SlotWalk slot_walk;

static int lamp_index(PixelRef p) {
  static const size_t OFFSET[7] = {0, offsetof(RoomBuffer, w1), offsetof(RoomBuffer, w2), offsetof(RoomBuffer, w3),
                                   offsetof(RoomBuffer, w4), offsetof(RoomBuffer, d), offsetof(RoomBuffer, b)};
  return (int)OFFSET[p.surface] + p.y * surface_columns(p.surface) + p.x;
}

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

void layout_stream_from_room(const RoomBuffer* room, uint8_t* frame) {
  memset(frame, 0, (size_t)LAYOUT_STREAM_ROWS * LAYOUT_COLUMNS);
  for (int f = 0; f < LAYOUT_STREAM_ROWS; f++) {
    uint8_t* row = frame + (size_t)f * LAYOUT_COLUMNS;
    for (int c = 0; c < LAYOUT_COLUMNS; c++) {
      const PixelRef p = stream_lamp(f, c);
      if (p.surface == SURFACE_NONE) continue;
      row[c] = room_buffer_surface(room, p.surface)[p.y * surface_columns(p.surface) + p.x];
    }
  }
}
