// The two room layouts of a flat picture: "stream", the 368 x 112 frame of the
// live stream (the room unfolded round its walls), and "slot", the 368 x 72
// rectangle that a movie slot covers from W1/0/0 in direction right (the four
// walls side by side, then on over the floor). The stream layout is one table
// of pieces here; the stream datagram (effects/stream_frame), the net view
// (render/net_layout) and velora-movie all read it. Maps frame positions to
// lamps and back, and copies whole frames to and from the lamp store.
#pragma once
#include <cstdint>

#include "room/room.h"

enum RoomLayout { LAYOUT_STREAM = 0, LAYOUT_SLOT = 1 };

const int LAYOUT_COLUMNS = 368;
const int LAYOUT_STREAM_ROWS = 112;
const int LAYOUT_SLOT_ROWS = 72;

// The stream layout as pieces: rows first_row .. first_row + rows - 1 of a
// surface, every column; lamp (x, y) lies at frame column column_origin +
// column_sign * x and frame row row_origin + row_sign * y (signs +1 or -1).
// The walls lie side by side in frame rows 40-71, the ceiling and floor halves
// next to W1 above and below it, the other halves turned half a turn above and
// below W3; the rest of rows 0-39 and 72-111 is unused.
struct LayoutPiece {
  SurfaceId surface;
  int first_row;
  int rows;
  int column_origin;
  int column_sign;
  int row_origin;
  int row_sign;
};

const int LAYOUT_STREAM_PIECE_COUNT = 8;
extern const LayoutPiece LAYOUT_STREAM_PIECES[LAYOUT_STREAM_PIECE_COUNT];

// LAYOUT_STREAM for "stream", LAYOUT_SLOT for "slot", -1 otherwise.
int layout_by_name(const char* name);
const char* layout_name(RoomLayout layout);
int layout_rows(RoomLayout layout);

// The lamp that frame row f, column c lands on; PIXEL_NONE for an unused place
// (the stream's corners) or one outside the frame. In the slot layout several
// places reach the same floor lamp; the lamp shows the last one drawn, which
// layout_visible tells.
PixelRef layout_lamp(RoomLayout layout, int f, int c);
bool layout_visible(RoomLayout layout, int f, int c);

// The stream frame row *f and column *c of a lamp; false for none or a lamp
// outside its surface.
bool layout_stream_place(PixelRef p, int* f, int* c);

// The stream frame (112 rows of 368 bytes) of the lamps in store order
// (ROOM_LAMP_COUNT bytes, laid out as a RoomBuffer); unused places 0.
void layout_stream_encode(const uint8_t* lamps, uint8_t* frame);
// The inverse: a stream frame into the lamps in store order; the unused places
// are not read.
void layout_stream_decode(const uint8_t* frame, uint8_t* lamps);
// layout_stream_encode of a room buffer; the inverse of the stream receiver's
// stream_apply_frame.
void layout_stream_from_room(const RoomBuffer* room, uint8_t* frame);
