// Hot paths of the room model: stepping from every lamp in every direction,
// publishing the content, and a whole-room map with a Life-like visitor.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "room/draw.h"
#include "room/step.h"

namespace {

const Direction ALL_DIRS[8] = {DIR_DOWNLEFT, DIR_DOWN, DIR_DOWNRIGHT, DIR_LEFT,
                               DIR_RIGHT,    DIR_UPLEFT, DIR_UP,      DIR_UPRIGHT};

std::vector<PixelRef> all_lamps() {
  std::vector<PixelRef> lamps;
  lamps.reserve(ROOM_LAMP_COUNT);
  for (int s = 1; s <= 6; s++)
    for (int y = 0; y < surface_rows((SurfaceId)s); y++)
      for (int x = 0; x < surface_columns((SurfaceId)s); x++) {
        PixelRef p;
        p.surface = (uint8_t)s;
        p.x = (uint16_t)x;
        p.y = (uint16_t)y;
        lamps.push_back(p);
      }
  return lamps;
}

// 8 x 28416 steps per iteration.
void BM_RoomStepEveryLampEveryDirection(benchmark::State& state) {
  const std::vector<PixelRef> lamps = all_lamps();
  for (auto _ : state) {
    unsigned sum = 0;
    for (PixelRef p : lamps)
      for (Direction d : ALL_DIRS) {
        PixelRef q;
        Direction e;
        room_step(p, d, &q, &e);
        sum += q.x + q.y + e;
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)lamps.size() * 8);
}
BENCHMARK(BM_RoomStepEveryLampEveryDirection);

void BM_RoomPublish(benchmark::State& state) {
  room_fill_random(0, 255);
  for (auto _ : state) {
    room_publish();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)sizeof(RoomBuffer));
}
BENCHMARK(BM_RoomPublish);

// Counts the live neighbours (bit 0) over the edges and keeps the next state in
// bit 1, so the in-place pass still reads one consistent generation.
Shade life_visitor(PixelRef p, int) {
  int live = 0;
  for (Direction d : ALL_DIRS) {
    PixelRef q;
    Direction e;
    room_step(p, d, &q, &e);
    live += room_get_pixel(q) & 1;
  }
  Shade v = room_get_pixel(p);
  bool alive = (v & 1) != 0;
  bool next = live == 3 || (alive && live == 2);
  return (Shade)((v & 1) | (next ? 2 : 0));
}

Shade life_settle(PixelRef p, int) { return (Shade)(room_get_pixel(p) >> 1); }

void BM_RoomForEachLifeGeneration(benchmark::State& state) {
  srand(7);
  room_fill_random(0, 2);
  for (auto _ : state) {
    room_for_each(life_visitor, 0);
    room_for_each(life_settle, 0);
  }
  state.SetItemsProcessed(state.iterations() * ROOM_LAMP_COUNT);
}
BENCHMARK(BM_RoomForEachLifeGeneration);

}  // namespace

BENCHMARK_MAIN();
