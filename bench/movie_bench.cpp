// Movie loading and playback: a 1000-frame room-sized (368 x 112) movie read in
// each of the four formats (bytes are file bytes), and movie_slots_play with all
// sixteen slots playing room-sized movies at places that fold over the edges.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "effects/movie_slots.h"
#include "movie/movie.h"

namespace {

const int W = 368, H = 112;

int value_at(int frame, int x, int y) { return (x * 7 + y * 13 + frame * 29) & 0xFF; }

std::string be16(unsigned v) { return std::string{(char)(v >> 8), (char)(v & 0xFF)}; }

// The movie's text in one of the formats; frames of 40 ms.
std::string movie_text(const std::string& ext, int frames) {
  std::string out;
  char num[16];
  if (ext == ".flm" || ext == ".fmm") {
    out = (ext == ".flm" ? "# FlarionLights Movie " : "# FlarionMini Movie ") + std::to_string(W) + "x" +
          std::to_string(H) + "\n# title = bench\n";
    for (int f = 0; f < frames; f++) {
      out += "@ 40\n";
      for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
          int v = value_at(f, x, y);
          if (ext == ".flm") {
            out += (v & 1) ? '1' : '0';
          } else {
            snprintf(num, sizeof num, x + 1 < W ? "%d " : "%d", v);
            out += num;
          }
        }
        out += '\n';
      }
    }
  } else if (ext == ".fml") {
    out = "<?xml version=\"1.0\"?>\n<flm width=\"368\" height=\"112\" channels=\"1\" bits=\"8\">\n"
          "<title>bench</title>\n";
    for (int f = 0; f < frames; f++) {
      out += "<frame duration=\"40\">\n";
      for (int y = 0; y < H; y++) {
        out += "<row>";
        for (int x = 0; x < W; x++) {
          snprintf(num, sizeof num, "%02X", value_at(f, x, y));
          out += num;
        }
        out += "</row>\n";
      }
      out += "</frame>\n";
    }
    out += "</flm>\n";
  } else {
    out = std::string("\x23\x54\x26\x66", 4) + be16(H) + be16(W) + be16(1) + be16(255) + std::string(8, '\0') +
          std::string("\0\0\0\x18", 4) + "frms";
    for (int f = 0; f < frames; f++) {
      out += be16(40);
      for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) out += (char)value_at(f, x, y);
    }
  }
  return out;
}

// Writes the movie once per process and gives its name and size.
std::string movie_file(const std::string& ext, int frames, size_t* size) {
  std::string name = "/tmp/velora_movie_bench_" + std::to_string(getpid()) + "_" + std::to_string(frames) + ext;
  std::string text = movie_text(ext, frames);
  FILE* f = fopen(name.c_str(), "wb");
  if (f != nullptr) {
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  *size = text.size();
  return name;
}

void load_bench(benchmark::State& state, const char* ext) {
  size_t size = 0;
  std::string name = movie_file(ext, 1000, &size);
  for (auto _ : state) {
    Movie* m = movie_load(name.c_str());
    if (movie_get_frame_count(m) != 1000) state.SkipWithError("movie did not load whole");
    movie_free(m);
  }
  unlink(name.c_str());
  state.SetBytesProcessed(state.iterations() * (int64_t)size);
}

void BM_MovieLoadLights(benchmark::State& state) { load_bench(state, ".flm"); }
void BM_MovieLoadMini(benchmark::State& state) { load_bench(state, ".fmm"); }
void BM_MovieLoadXml(benchmark::State& state) { load_bench(state, ".fml"); }
void BM_MovieLoadBinary(benchmark::State& state) { load_bench(state, ".bfm"); }
BENCHMARK(BM_MovieLoadLights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieLoadMini)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieLoadXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieLoadBinary)->Unit(benchmark::kMillisecond);

// One idle pass of the sixteen slots. Each slot holds its own room-sized movie
// (100 frames of 40 ms, so the clock moves through them); the places cover
// walls, ceiling and floor with runs that fold over edges.
void BM_MovieSlotsPlay16(benchmark::State& state) {
  size_t size = 0;
  std::string name = movie_file(".bfm", 100, &size);
  movie_slots_init();
  clock_set(0);
  const Direction dirs[4] = {DIR_RIGHT, DIR_DOWN, DIR_LEFT, DIR_UPRIGHT};
  for (unsigned s = 0; s < (unsigned)MOVIE_SLOT_COUNT; s++) {
    if (movie_slot_load(s, name.c_str()) != 0) state.SkipWithError("movie did not load");
    PixelRef p;
    p.surface = (uint8_t)(1 + s % 6);
    p.x = (uint16_t)(s * 5);
    p.y = (uint16_t)(s % 4);
    movie_slot_set_position(s, p, dirs[s % 4]);
    movie_slot_set_enabled(s, 1);
  }
  unlink(name.c_str());
  for (auto _ : state) {
    movie_slots_play();
    benchmark::ClobberMemory();
  }
  movie_slots_free();
  state.SetItemsProcessed(state.iterations() * MOVIE_SLOT_COUNT);
}
BENCHMARK(BM_MovieSlotsPlay16)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
