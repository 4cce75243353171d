// Costs of the effects, each on its own and all together in one idle pass:
//   LifeGeneration      one generation on a random room (about a third alive);
//   PlainTorusLife      the yardstick: a plain double-buffered generation on a
//                       flat 192 x 148 torus of the same 28416 cells;
//   AnimFrame           one frame of the mapping animation (maps 0 2 2 1),
//                       as it runs: after the first 32 frames a copy;
//   AnimFrameComputed   a frame computed for the first time;
//   WormsStep           one move of 300 worms;
//   TickerUpdateAll     16 tickers of width 512, every window full of text;
//   IdlePass            the core steps of app_idle (everything but the GL
//                       redisplay) with all effects running at their shortest
//                       intervals; every step falls due in every pass, so this
//                       is the worst pass. Argument 1: with the console shown.
//   IdlePassBaseline    the same pass with no effect running.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "command/script.h"
#include "console/console.h"
#include "console/console_display.h"
#include "effects/anim.h"
#include "effects/life.h"
#include "effects/ticker.h"
#include "effects/tracking.h"
#include "effects/worms.h"
#include "room/draw.h"

namespace {

void BM_LifeGeneration(benchmark::State& state) {
  srand(11);
  room_fill_random(0, 255);
  life_step();  // builds the neighbour table outside the timing
  room_fill_random(0, 255);
  for (auto _ : state) {
    life_step();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * ROOM_LAMP_COUNT);
}
BENCHMARK(BM_LifeGeneration);

const int TORUS_W = 192;
const int TORUS_H = 148;
static_assert(TORUS_W * TORUS_H == ROOM_LAMP_COUNT, "the same number of cells as the room");

void plain_torus_generation(const uint8_t* cur, uint8_t* next) {
  for (int y = 0; y < TORUS_H; ++y) {
    const uint8_t* up = cur + ((y + TORUS_H - 1) % TORUS_H) * TORUS_W;
    const uint8_t* row = cur + y * TORUS_W;
    const uint8_t* down = cur + ((y + 1) % TORUS_H) * TORUS_W;
    for (int x = 0; x < TORUS_W; ++x) {
      const int l = (x + TORUS_W - 1) % TORUS_W;
      const int r = (x + 1) % TORUS_W;
      const int n = up[l] + up[x] + up[r] + row[l] + row[r] + down[l] + down[x] + down[r];
      next[y * TORUS_W + x] = (n == 3 || (n == 2 && row[x])) ? 1 : 0;
    }
  }
}

void BM_PlainTorusLife(benchmark::State& state) {
  std::vector<uint8_t> a(ROOM_LAMP_COUNT), b(ROOM_LAMP_COUNT);
  srand(11);
  for (uint8_t& c : a) c = (rand() >> 16) % 2;
  for (auto _ : state) {
    plain_torus_generation(a.data(), b.data());
    a.swap(b);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * ROOM_LAMP_COUNT);
}
BENCHMARK(BM_PlainTorusLife);

void BM_AnimFrame(benchmark::State& state) {
  anim_start(0, 2, 2, 1, 0.02);
  for (auto _ : state) {
    anim_frame();
    benchmark::ClobberMemory();
  }
  anim_stop();
  state.SetItemsProcessed(state.iterations() * ROOM_LAMP_COUNT);
}
BENCHMARK(BM_AnimFrame);

// The first time each of the 32 frames is computed (a new start every 32 frames).
void BM_AnimFrameComputed(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    anim_start(0, 2, 2, 1, 0.02);
    state.ResumeTiming();
    anim_frame();
    benchmark::ClobberMemory();
  }
  anim_stop();
  state.SetItemsProcessed(state.iterations() * ROOM_LAMP_COUNT);
}
BENCHMARK(BM_AnimFrameComputed);

void BM_WormsStep(benchmark::State& state) {
  srand(5);
  worms_start(300, 0.02);
  for (auto _ : state) {
    worms_step();
    benchmark::ClobberMemory();
  }
  worms_stop();
  state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_WormsStep);

// 16 tickers of width 512 with 255-character texts, windows running round the
// walls in rows 0 to 15 and 16 to 31 and across ceiling and floor; the clock
// is set so that every window is full of text.
void tickers_set_up() {
  ticker_init_all();
  char text[TICKER_TEXT_MAX + 1];
  for (int i = 0; i < TICKER_TEXT_MAX; ++i) text[i] = static_cast<char>('A' + i % 58);
  text[TICKER_TEXT_MAX] = '\0';
  const PixelRef starts[TICKER_COUNT] = {
      {1, 0, 0},  {2, 10, 0},  {3, 20, 0},  {4, 30, 0},  {1, 0, 16}, {2, 10, 16}, {3, 20, 16}, {4, 30, 16},
      {5, 0, 0},  {5, 0, 20},  {5, 0, 40},  {5, 0, 60},  {6, 0, 0},  {6, 0, 20},  {6, 0, 40},  {6, 0, 60},
  };
  for (unsigned i = 0; i < TICKER_COUNT; ++i) {
    ticker_set_text(i, text);
    ticker_set_position(i, starts[i], DIR_RIGHT, TICKER_WIDTH_MAX);
    ticker_set_colors(i, 255, 0);
    ticker_set_speed(i, 100.0);
    ticker_set_reftime(i, 0.0);
    ticker_set_enabled(i, 1);
  }
  // Position 1000 of the period 2040 + 512: lead 0, skip 488, all 512 columns text.
  clock_set(1000.0 / 100.0);
}

void BM_TickerUpdateAll(benchmark::State& state) {
  tickers_set_up();
  for (auto _ : state) {
    ticker_update_all();
    benchmark::ClobberMemory();
  }
  ticker_init_all();
  state.SetItemsProcessed(state.iterations() * TICKER_COUNT * TICKER_WIDTH_MAX);
}
BENCHMARK(BM_TickerUpdateAll);

// The steps of app_idle that do not need OpenGL, in its order.
void idle_pass_core() {
  script_run();
  anim_idle();
  life_idle();
  worms_idle();
  room_publish();
  ticker_update_all();
  tracking_idle();
  if (console_visible) console_render();
}

void BM_IdlePass(benchmark::State& state) {
  console_init();
  console_visible = state.range(0) != 0;
  for (int i = 0; i < 60; ++i) console_print("  a console line of some length to fill the history rows");
  srand(3);
  room_fill_random(0, 255);
  tickers_set_up();
  anim_start(0, 2, 2, 1, 0.02);
  life_start(0.1);
  worms_start(300, 0.02);
  tracking_start(10, 255, 0);
  double t = 10.0;
  for (auto _ : state) {
    // Ten seconds later every pass: every timer is due, the tickers move on.
    state.PauseTiming();
    t += 10.0;
    clock_set(t);
    state.ResumeTiming();
    idle_pass_core();
    benchmark::ClobberMemory();
  }
  anim_stop();
  life_stop();
  worms_stop();
  tracking_stop();
  ticker_init_all();
}
BENCHMARK(BM_IdlePass)->Arg(0)->Arg(1);

void BM_IdlePassBaseline(benchmark::State& state) {
  console_init();
  console_visible = state.range(0) != 0;
  for (int i = 0; i < 60; ++i) console_print("  a console line of some length to fill the history rows");
  ticker_init_all();
  for (auto _ : state) {
    idle_pass_core();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_IdlePassBaseline)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
