// The waypoint step of the idle pass, resampling a 4000 x 3000 picture to the
// background's 1024 x 768, and whole texture loads of a 4000 x 3000 JPEG (read,
// resample, cut; without an OpenGL uploader the upload is skipped). The JPEG is
// made with convert at start in a temporary directory and removed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "image/resample.h"
#include "render/texture.h"
#include "render/waypoints.h"

static std::string bench_dir;
static std::string bench_jpeg;

static bool bench_make_files() {
  char pattern[] = "/tmp/velora_texture_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  bench_dir = pattern;
  bench_jpeg = bench_dir + "/big.jpg";
  std::string cmd = "convert rose: -resize 4000x3000! -quality 90 " + bench_jpeg;
  return system(cmd.c_str()) == 0;
}

static void BM_WaypointsIdle(benchmark::State& state) {
  waypoints_reset();
  for (int i = 0; i < state.range(0); ++i) {
    camera_position = vec3_set(1.0 + i, 2.0 + 0.5 * i, 1.0 + 0.1 * i);
    waypoint_insert(i);
  }
  waypoint_path.speed = 0.7;
  waypoint_path.moving = true;
  for (auto _ : state) {
    waypoints_idle();
    benchmark::DoNotOptimize(camera_position);
  }
  waypoints_free();
}

static void BM_Resample4000x3000To1024x768(benchmark::State& state) {
  int w, h;
  unsigned char* picture = nullptr;
  if (!image_read_jpeg(bench_jpeg.c_str(), &w, &h, &picture)) {
    state.SkipWithError("picture could not be read");
    return;
  }
  for (auto _ : state) {
    unsigned char* out = nullptr;
    image_resample(w, h, picture, 1024, 768, &out);
    benchmark::DoNotOptimize(out);
    free(out);
  }
  free(picture);
  state.SetItemsProcessed(state.iterations() * 4000LL * 3000);
}

static void BM_BackgroundLoadJpeg4000x3000(benchmark::State& state) {
  for (auto _ : state) {
    if (!background_load(bench_jpeg.c_str(), image_read_jpeg)) {
      state.SkipWithError("background not loaded");
      break;
    }
  }
}

static void BM_PixelTextureLoadJpeg4000x3000(benchmark::State& state) {
  for (auto _ : state) {
    if (!pixel_texture_load(bench_jpeg.c_str(), image_read_jpeg)) {
      state.SkipWithError("pixel texture not loaded");
      break;
    }
  }
}

BENCHMARK(BM_WaypointsIdle)->Arg(4)->Arg(64);
BENCHMARK(BM_Resample4000x3000To1024x768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundLoadJpeg4000x3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixelTextureLoadJpeg4000x3000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (!bench_make_files()) {
    fprintf(stderr, "could not make the benchmark picture with convert\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return system(("rm -rf " + bench_dir).c_str()) == 0 ? 0 : 1;
}
