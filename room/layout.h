// The two room layouts of a flat picture: "stream", the 368 x 112 frame of the
// live stream (the room unfolded round its walls, as the stream receiver
// places it), and "slot", the 368 x 72 rectangle that a movie slot covers from
// W1/0/0 in direction right (the four walls side by side, then on over the
// floor). Maps frame positions to lamps and back; used by velora-movie, the
// headless renderer's movie target and the tests.
#pragma once
#include <cstdint>

#include "room/room.h"

enum RoomLayout { LAYOUT_STREAM = 0, LAYOUT_SLOT = 1 };

const int LAYOUT_COLUMNS = 368;
const int LAYOUT_STREAM_ROWS = 112;
const int LAYOUT_SLOT_ROWS = 72;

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

// The stream frame (112 rows of 368 bytes) of a room buffer; unused places 0.
// The inverse of the stream receiver's stream_apply_frame.
void layout_stream_from_room(const RoomBuffer* room, uint8_t* frame);
