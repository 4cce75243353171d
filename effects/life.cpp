// Life in place on room_content. A generation is a decide pass that counts the
// live neighbours of every lamp (bit 7) and writes the next state into bit 6,
// then a commit pass that copies bit 6 into bit 7. The decide pass reads only
// bit 7 and writes only bit 6, so taking a snapshot of bit 7 first gives the
// same generation as counting on the lamps while they change; the snapshot and a
// table of the eight neighbours of every lamp (built once with room_step) spare
// the 8 x 28416 steps per generation.
#include "effects/life.h"

#include <cstdint>

#include "platform/clock.h"
#include "room/step.h"

namespace {

const double LIFE_INTERVAL_MIN = 0.1;
const double LIFE_INTERVAL_MAX = 10.0;
const double LIFE_POLL_THRESHOLD = 0.05;
// Index of the snapshot entry that is always dead: the missing neighbour over a
// surface corner.
const uint16_t NO_NEIGHBOUR = ROOM_LAMP_COUNT;

IntervalTimer life_timer = {0.0, 0.0};

// The lamps in storage order (surfaces W1..B, rows, columns), which is also the
// order in which the whole-room passes visit them.
uint16_t neighbours[ROOM_LAMP_COUNT][8];
bool neighbours_ready = false;
uint8_t alive_snapshot[ROOM_LAMP_COUNT + 1];

int lamp_index(PixelRef p) {
  const Shade* base = reinterpret_cast<const Shade*>(&room_content);
  return static_cast<int>(room_buffer_surface(&room_content, p.surface) - base) + p.y * surface_columns(p.surface) +
         p.x;
}

void build_neighbours() {
  static const Direction ORDER[8] = {DIR_DOWNLEFT, DIR_DOWN,   DIR_DOWNRIGHT, DIR_LEFT,
                                     DIR_RIGHT,    DIR_UPLEFT, DIR_UP,        DIR_UPRIGHT};
  for (int s = SURFACE_W1; s <= SURFACE_B; ++s) {
    const SurfaceId surface = static_cast<SurfaceId>(s);
    for (int y = 0; y < surface_rows(surface); ++y) {
      for (int x = 0; x < surface_columns(surface); ++x) {
        PixelRef p = {surface, static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
        uint16_t* row = neighbours[lamp_index(p)];
        for (int k = 0; k < 8; ++k) {
          PixelRef q;
          Direction unused;
          room_step(p, ORDER[k], &q, &unused);
          row[k] = pixel_valid(q) ? static_cast<uint16_t>(lamp_index(q)) : NO_NEIGHBOUR;
        }
      }
    }
  }
  neighbours_ready = true;
}

}  // namespace

void life_step() {
  if (!neighbours_ready) build_neighbours();
  Shade* lamp = reinterpret_cast<Shade*>(&room_content);
  for (int i = 0; i < ROOM_LAMP_COUNT; ++i) alive_snapshot[i] = lamp[i] >> 7;
  alive_snapshot[NO_NEIGHBOUR] = 0;
  for (int i = 0; i < ROOM_LAMP_COUNT; ++i) {
    const uint16_t* n = neighbours[i];
    const int live = alive_snapshot[n[0]] + alive_snapshot[n[1]] + alive_snapshot[n[2]] + alive_snapshot[n[3]] +
                     alive_snapshot[n[4]] + alive_snapshot[n[5]] + alive_snapshot[n[6]] + alive_snapshot[n[7]];
    const Shade v = lamp[i];
    const bool next = live == 3 || (live == 2 && (v & LIFE_ALIVE_BIT) != 0);
    lamp[i] = static_cast<Shade>(next ? (v | LIFE_NEXT_BIT) : (v & ~LIFE_NEXT_BIT));
  }
  for (int i = 0; i < ROOM_LAMP_COUNT; ++i) {
    const Shade v = lamp[i];
    lamp[i] = static_cast<Shade>(((v & LIFE_NEXT_BIT) << 1) | (v & 0x7f));
  }
}

void life_start(double interval) {
  interval_timer_start(&life_timer, interval, LIFE_INTERVAL_MIN, LIFE_INTERVAL_MAX);
}

void life_stop() { interval_timer_stop(&life_timer); }

void life_idle() {
  if (interval_timer_poll(&life_timer, LIFE_POLL_THRESHOLD)) life_step();
}

double life_interval() { return life_timer.interval; }
