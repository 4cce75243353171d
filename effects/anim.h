// The mapping animation: moving grey patterns over the whole room, each lamp's
// shade computed from its place by a pixel map, a fold (pre map), a shift by the
// frame number (number map) and a second fold (post map). Every frame rewrites
// all of room_content. Owns the map numbers, the frame counter and the timer;
// driven by AnimStart and AnimStop and by anim_idle first in the idle pass.
#pragma once
#include <cstdint>

#include "room/room.h"

// Map numbers are kept as given; numbers without a meaning leave the value alone
// (a pixel map without a meaning gives 0). interval is clamped to 0.02..2.
void anim_start(int pixel_map, int pre_map, int number_map, int post_map, double interval);
void anim_stop();
void anim_idle();
// Every lamp of room_content gets its value for the current frame; the frame
// counter then advances.
void anim_frame();
// The shade of one lamp for the current frame.
Shade anim_pixel_value(PixelRef p);

// The pipeline's pieces, for the tests: the pixel map's value of a lamp, a fold
// and a shift by frame n (only n's low 5 bits count).
double anim_base(int pixel_map, PixelRef p);
double anim_fold(double v, int map);
double anim_shift(double v, uint32_t n, int map);

double anim_interval();  // 0 when stopped
uint32_t anim_frame_counter();
