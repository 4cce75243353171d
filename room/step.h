// Stepping across the room: the neighbour of a lamp in a direction, folding over
// the edges of the box so that straight runs stay straight; none at surface corners.
// Used by every drawing loop and effect.
#pragma once
#include "room/room.h"

// d turned by n eighths of a turn, positive clockwise (right +2 -> down).
Direction direction_rotate(Direction d, int n);
// Writes the neighbour of p along d into *next and the continuing direction into
// *next_dir. Inputs are taken by value first, so callers may advance in place.
void room_step(PixelRef p, Direction d, PixelRef* next, Direction* next_dir);
// A straight run of lamps from p along d that stays on p's surface (no edge
// crossed, so the direction never turns): its length in lamps, p included, and
// the column and row change per step (the row change already negated on the
// ceiling). Lets bulk writers store a run straight into the surface's array.
struct RoomRun {
  int length;
  int dx;
  int dy;
};
// False for none or a lamp off its surface; without a valid direction the run
// is p alone.
bool room_run(PixelRef p, Direction d, RoomRun* run);
