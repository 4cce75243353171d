// Feeds arbitrary bytes to the BMP reader through a file, since the reader
// only takes file names. One file per process, rewritten for every input.
#include "image/image.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

static char name[64];
static volatile unsigned checksum;

static void remove_file() { unlink(name); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (name[0] == '\0') {
    snprintf(name, sizeof name, "/tmp/velora_fuzz_%d.bmp", (int)getpid());
    atexit(remove_file);
  }
  FILE* f = fopen(name, "wb");
  if (f == nullptr) return 0;
  if (size > 0) fwrite(data, 1, size, f);
  fclose(f);

  int width = 0, height = 0;
  unsigned char* pixels = nullptr;
  if (image_read_bmp(name, &width, &height, &pixels)) {
    if (width < 0 || height < 0 || pixels == nullptr) abort();
    // Touch every byte the picture claims so a short block shows up.
    long stride = image_stride(width);
    unsigned sum = 0;
    for (long i = 0; i < stride * height; i++) sum += pixels[i];
    checksum = sum;
  } else if (width != -1 || height != -1 || pixels != nullptr) {
    abort();
  }
  free(pixels);
  return 0;
}
