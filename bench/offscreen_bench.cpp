// Frame costs of headless rendering on Mesa's off-screen context (no X server
// needed), to set against view_bench's windowed figures:
//   OffscreenPass  one frame as the renderer makes it: the idle pass, the
//                  fixed-step clock, view_display, glFinish and the RGB copy;
//   OffscreenPng   the same plus encoding the frame as PNG (in memory, so the
//                  figure does not depend on the disk).
//   OffscreenView  view_display and glFinish alone for each view (room, net,
//                  outside), with the guides off and on, console hidden.
// The console is shown, every lamp is drawn; the counter "fps" is frames per
// second of real time.
#include <benchmark/benchmark.h>

#include <GL/osmesa.h>
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/clock.h"
#include "app/idle.h"
#include "app/png_frames.h"
#include "app/startup.h"
#include "image/png_write.h"
#include "console/console.h"
#include "platform/platform.h"
#include "render/gl_state.h"
#include "render/view_gl.h"
#include "render/view_kind.h"

static OSMesaContext bench_context = nullptr;
static std::vector<unsigned char> bench_rgba;
static std::vector<unsigned char> bench_rgb;

// Makes the off-screen buffer this size current; the first call also starts
// the program's modules as the renderer does.
static void bench_use_size(int width, int height) {
  window_config.width = width;
  window_config.height = height;
  bench_rgba.assign((size_t)width * height * 4, 0);
  bench_rgb.assign((size_t)width * height * 3, 0);
  const bool first = bench_context == nullptr;
  if (first) {
    platform_tune_allocator();
    bench_context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (!bench_context) {
      fprintf(stderr, "offscreen_bench: no OSMesa context\n");
      exit(1);
    }
  }
  OSMesaMakeCurrent(bench_context, bench_rgba.data(), GL_UNSIGNED_BYTE, width, height);
  OSMesaPixelStore(OSMESA_Y_UP, 0);
  gl_state_set();
  if (first) {
    clock_use_fixed_step(25);
    app_startup_finish(gl_state_vendor(), gl_state_renderer(), gl_state_version());
    console_visible = true;
  }
}

static void bench_frame() {
  app_idle_pass();
  view_display();
  glFinish();
  const size_t pixels = bench_rgb.size() / 3;
  for (size_t i = 0; i < pixels; ++i) {
    bench_rgb[i * 3 + 0] = bench_rgba[i * 4 + 0];
    bench_rgb[i * 3 + 1] = bench_rgba[i * 4 + 1];
    bench_rgb[i * 3 + 2] = bench_rgba[i * 4 + 2];
  }
  clock_step_frame();
}

static void BM_OffscreenPass(benchmark::State& state) {
  bench_use_size((int)state.range(0), (int)state.range(1));
  for (auto _ : state) bench_frame();
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

// The frames of BM_OffscreenPass written as numbered PNG files the way the
// renderer writes them: encoded on worker threads (app/png_frames.h) while the
// next frame is drawn. The figure includes writing the last frames in flight.
static void BM_OffscreenPngFrames(benchmark::State& state) {
  bench_use_size((int)state.range(0), (int)state.range(1));
  char folder[] = "/tmp/velora-bench-frames-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string target = std::string(folder) + "/";
  png_frames_start(target.c_str(), (int)state.range(0), (int)state.range(1), 0);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    bench_frame();
    if (png_frames_submit(bench_rgb.data()) != 0) state.SkipWithError(png_frames_error());
  }
  png_frames_finish();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["fps"] = (double)state.iterations() / seconds;
  state.counters["workers"] = png_frames_workers();
  const std::string remove = "rm -rf '" + std::string(folder) + "'";
  if (system(remove.c_str()) != 0) fprintf(stderr, "offscreen_bench: could not remove %s\n", folder);
}

static void BM_OffscreenPng(benchmark::State& state) {
  bench_use_size((int)state.range(0), (int)state.range(1));
  std::vector<unsigned char> png;
  for (auto _ : state) {
    bench_frame();
    png_encode_rgb(bench_rgb.data(), (int)state.range(0), (int)state.range(1), &png);
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  state.counters["png_bytes"] = (double)png.size();
}

static void BM_OffscreenView(benchmark::State& state) {
  bench_use_size(1920, 1080);
  console_visible = false;
  app_idle_pass();
  view_kind = (ViewKind)state.range(0);
  view_guides = state.range(1) != 0;
  for (auto _ : state) {
    view_display();
    glFinish();
  }
  view_kind = VIEW_ROOM;
  view_guides = false;
  console_visible = true;
  state.SetLabel(std::string(view_kind_name((ViewKind)state.range(0))) + (state.range(1) ? " guides" : ""));
}

BENCHMARK(BM_OffscreenPass)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OffscreenPngFrames)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OffscreenPng)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_OffscreenView)
    ->ArgsProduct({{VIEW_ROOM, VIEW_NET, VIEW_OUTSIDE}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
