// Drawing primitives on room_content: fills, lines, rectangles and grey pictures
// laid out with room_step, and the per-lamp map used by Life and the animation.
// Called by the drawing commands and by start-up (random fill).
#pragma once
#include "room/room.h"

typedef Shade (*LampVisitor)(PixelRef p, int user);

void room_fill(Shade v);
void room_fill_random(Shade lo, Shade hi);
void room_draw_line(PixelRef start, Direction d, unsigned count, Shade v);
void room_draw_rect(PixelRef start, Direction d, unsigned width, unsigned height, Shade v);
// pixels: blue-green-red bytes, rows top first, stride 3*width rounded up to 4.
void room_draw_image(PixelRef start, Direction d, int width, int height, const unsigned char* pixels);
void room_for_each(LampVisitor fn, int user);
