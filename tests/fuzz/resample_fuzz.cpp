// Feeds arbitrary pictures to the loaders that bring them to a fixed size: the
// first two bytes pick a target of 1 to 256 by 1 to 256 pixels, the rest is a
// BMP file. A successful load must hand out a full block; tiles of half the
// target are cut from the same file and must match its rows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "image/resample.h"

static char fuzz_name[64];
static volatile unsigned fuzz_sum;

static void fuzz_remove() { unlink(fuzz_name); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  if (fuzz_name[0] == '\0') {
    snprintf(fuzz_name, sizeof fuzz_name, "/tmp/velora_fuzz_resample_%d.bmp", (int)getpid());
    atexit(fuzz_remove);
  }
  const int width = 2 * (data[0] % 128 + 1);
  const int height = 2 * (data[1] % 128 + 1);
  FILE* f = fopen(fuzz_name, "wb");
  if (f == nullptr) return 0;
  if (size > 2) fwrite(data + 2, 1, size - 2, f);
  fclose(f);

  unsigned char* block = nullptr;
  int ok = image_load_scaled(fuzz_name, width, height, &block, image_read_bmp);
  if (ok != (block != nullptr)) abort();
  unsigned char* tiles[4];
  int tiled = image_load_tiles(fuzz_name, width / 2, height / 2, 2, 2, tiles, image_read_bmp);
  if (tiled != ok) abort();
  if (ok) {
    const long stride = image_stride(width);
    const long tile_stride = image_stride(width / 2);
    unsigned sum = 0;
    for (long i = 0; i < stride * height; i++) sum += block[i];
    for (int g = 0; g < 2; ++g) {
      for (int k = 0; k < 2; ++k) {
        for (int t = 0; t < height / 2; ++t) {
          const unsigned char* want = block + (g * height / 2 + t) * stride + 3 * (width / 2) * k;
          if (memcmp(tiles[2 * g + k] + t * tile_stride, want, 3 * (size_t)(width / 2)) != 0) abort();
        }
      }
    }
    fuzz_sum = sum;
    for (unsigned char* tile : tiles) free(tile);
  } else {
    for (unsigned char* tile : tiles) {
      if (tile != nullptr) abort();
    }
  }
  free(block);
  return 0;
}
