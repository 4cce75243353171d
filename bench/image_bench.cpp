// Loading time of 1024 x 768 pictures: BMP (24-bit and 8-bit palette) and JPEG
// (baseline and progressive). The files are made with convert and cjpeg into a
// temporary directory at start and removed at the end.
#include "image/image.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Set by bench_make_files before any benchmark runs; the picture paths and the final removal are
// both built from it.
static std::string bench_dir;

static std::string bench_file(const char* name) { return bench_dir + "/" + name; }

static bool bench_make_files() {
  // mkdtemp overwrites the X's in place, so this must be a writable array, and it holds the real
  // directory name afterwards.
  char pattern[] = "/tmp/velora_image_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  bench_dir = pattern;
  std::string d = bench_dir;
  // set -e ends the script at the first failing command, so system returns nonzero. The "!" forces
  // exactly 1024x768 whatever the aspect ratio, which the item count in bench_read relies on. The
  // script is wrapped in single quotes below, so it must not contain one.
  std::string script =
      "set -e; cd " + d + "; convert rose: -resize 1024x768! picture.ppm;" +
      " convert picture.ppm -compress none BMP3:rgb24.bmp;" +
      " convert picture.ppm -colors 200 -type Palette -compress none BMP3:pal8.bmp;" +
      " cjpeg -quality 90 -outfile baseline.jpg picture.ppm;" +
      " cjpeg -quality 90 -progressive -outfile progressive.jpg picture.ppm";
  return system(("bash -c '" + script + "'").c_str()) == 0;
}

static void bench_read(benchmark::State& state, ImageReader reader, const char* name) {
  std::string path = bench_file(name);
  for (auto _ : state) {
    int width, height;
    unsigned char* pixels;
    // The reader hands over a malloc'd buffer, freed on each pass, so allocation and release count
    // in the measured time.
    if (!reader(path.c_str(), &width, &height, &pixels)) {
      state.SkipWithError("picture could not be read");
      break;
    }
    benchmark::DoNotOptimize(pixels);
    free(pixels);
  }
  // Items are pixels, 1024 * 768 = 786432 per pass, so the reported rate is pixels per second.
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}

static void BM_ReadBmp24(benchmark::State& state) { bench_read(state, image_read_bmp, "rgb24.bmp"); }
static void BM_ReadBmp8(benchmark::State& state) { bench_read(state, image_read_bmp, "pal8.bmp"); }
static void BM_ReadJpegBaseline(benchmark::State& state) { bench_read(state, image_read_jpeg, "baseline.jpg"); }
static void BM_ReadJpegProgressive(benchmark::State& state) { bench_read(state, image_read_jpeg, "progressive.jpg"); }

BENCHMARK(BM_ReadBmp24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBmp8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJpegBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJpegProgressive)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (!bench_make_files()) {
    fprintf(stderr, "could not make the benchmark pictures with convert and cjpeg\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Reached only once the directory exists; a failed removal also makes the exit status 1.
  return system(("rm -rf " + bench_dir).c_str()) == 0 ? 0 : 1;
}
