// The shared body of the picture reader fuzz targets: the readers only take file
// names, so each input is written to one file per process and read back; the
// reader's contract (results on success and on failure) is checked, and every
// byte a decoded picture claims is touched so a short block shows up.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "image/image.h"

static char fuzz_file_name[64];
static volatile unsigned fuzz_checksum;

static void fuzz_remove_file() { unlink(fuzz_file_name); }

static int fuzz_image_reader(ImageReader reader, const char* suffix, const uint8_t* data, size_t size) {
  if (fuzz_file_name[0] == '\0') {
    snprintf(fuzz_file_name, sizeof fuzz_file_name, "/tmp/velora_fuzz_%d.%s", (int)getpid(), suffix);
    atexit(fuzz_remove_file);
  }
  FILE* f = fopen(fuzz_file_name, "wb");
  if (f == nullptr) return 0;
  if (size > 0) fwrite(data, 1, size, f);
  fclose(f);

  int width = 0, height = 0;
  unsigned char* pixels = nullptr;
  if (reader(fuzz_file_name, &width, &height, &pixels)) {
    if (width < 0 || height < 0 || pixels == nullptr) abort();
    long stride = image_stride(width);
    unsigned sum = 0;
    for (long i = 0; i < stride * height; i++) sum += pixels[i];
    fuzz_checksum = sum;
  } else if (width != -1 || height != -1 || pixels != nullptr) {
    abort();
  }
  free(pixels);
  return 0;
}
