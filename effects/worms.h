// A swarm of up to 300 crawling points that paint every lamp they enter in
// room_content, turning now and then and drifting in shade, crossing the edges
// of the box. Owns the worm table and its timer; driven by WormStart and
// WormStop and by worms_idle in the idle pass. Every draw comes from
// platform_random (0..32767).
#pragma once
#include "room/room.h"

const int WORMS_MAX = 300;
const int WORMS_MIN = 30;

struct Worm {
  PixelRef head;  // the lamp last painted (just after start: the unpainted start lamp)
  Direction direction;
  uint8_t shade;
};

PixelRef worm_random_pixel();
Direction worm_random_direction();
// count clamped to 30..300, interval to 0.02..2; new worms, nothing painted yet.
void worms_start(int count, double interval);
void worms_stop();
void worms_idle();
// Moves every worm once and paints its new head.
void worms_step();

// Inspection for the commands and the tests.
int worms_count();
double worms_interval();
const Worm* worms_table();
