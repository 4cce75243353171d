// Reader for uncompressed Windows bitmaps with a 40-byte info header, 8-bit
// palette or 24-bit colour, stored bottom-up or top-down.
#include "image/image.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file.h"

static const int BMP_FILE_HEADER = 14;
static const int BMP_INFO_HEADER = 40;
static const int BMP_MAX_PALETTE = 256;

static uint32_t bmp_u32(const unsigned char* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static uint16_t bmp_u16(const unsigned char* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

static int32_t bmp_s32(const unsigned char* p) {
  uint32_t u = bmp_u32(p);
  return u <= 0x7fffffffu ? (int32_t)u : (int32_t)(u - 0x80000000u) - 0x7fffffff - 1;
}

// Size of the file if it can be told without disturbing the read position, else -1.
static long long bmp_file_size(FILE* f) {
  long here = ftell(f);
  if (here < 0 || fseek(f, 0, SEEK_END) != 0) return -1;
  long end = ftell(f);
  if (fseek(f, here, SEEK_SET) != 0) return -2;
  return end;
}

int image_read_bmp(const char* name, int* width, int* height, unsigned char** pixels) {
  *width = -1;
  *height = -1;
  *pixels = nullptr;
  if (name == nullptr || name[0] == '\0') return 0;
  FILE* f = platform_open_regular(name, "rb");
  if (f == nullptr) return 0;

  unsigned char header[BMP_FILE_HEADER + BMP_INFO_HEADER];
  unsigned char* palette = nullptr;
  unsigned char* row = nullptr;
  unsigned char* block = nullptr;
  int ok = 0;
  int entries = 0;
  long long w = 0, h = 0;
  int bottom_up = 1;
  int depth = 0;
  long long row_bytes = 0, padding = 0, stride = 0;
  uint32_t offset = 0;

  if (fread(header, 1, BMP_FILE_HEADER, f) != (size_t)BMP_FILE_HEADER) goto done;
  if (header[0] != 'B' || header[1] != 'M') goto done;
  offset = bmp_u32(header + 10);
  if (fread(header + BMP_FILE_HEADER, 1, BMP_INFO_HEADER, f) != (size_t)BMP_INFO_HEADER) goto done;
  if (bmp_u32(header + 14) != (uint32_t)BMP_INFO_HEADER) goto done;
  if (bmp_u16(header + 26) != 1) goto done;
  if (bmp_u32(header + 30) != 0) goto done;

  depth = bmp_u16(header + 28);
  if (depth == 8) {
    uint32_t used = bmp_u32(header + 46);
    if (used == 0) used = BMP_MAX_PALETTE;
    if (used > (uint32_t)BMP_MAX_PALETTE) goto done;
    entries = (int)used;
    palette = (unsigned char*)malloc((size_t)entries * 4);
    if (palette == nullptr) goto done;
    if (fread(palette, 4, (size_t)entries, f) != (size_t)entries) goto done;
  } else if (depth != 24) {
    goto done;
  }

  // Widened before negating: a stored height of INT32_MIN must not overflow.
  w = bmp_s32(header + 18);
  h = bmp_s32(header + 22);
  if (h < 0) {
    h = -h;
    bottom_up = 0;
  }
  if (w < 0) goto done;
  // An empty picture counts as one pixel wide or high here, so that neither
  // side may be absurd on its own.
  if ((w > 0 ? w : 1) * (h > 0 ? h : 1) > IMAGE_MAX_PIXELS) goto done;

  if (fseek(f, (long)offset, SEEK_SET) != 0) goto done;

  row_bytes = depth == 8 ? w : 3 * w;
  padding = (4 - row_bytes % 4) % 4;
  stride = image_stride((int)w);

  // A file too short for the pixels fails anyway; find out before asking for
  // the block. Only the last row may lack its padding.
  if (w > 0 && h > 0) {
    long long size = bmp_file_size(f);
    if (size == -2) goto done;
    if (size >= 0 && size < (long long)offset + (h - 1) * (row_bytes + padding) + row_bytes) goto done;
  }

  block = (unsigned char*)malloc(h * stride > 0 ? (size_t)(h * stride) : 1);
  if (block == nullptr) goto done;
  if (depth == 8 && w > 0) {
    row = (unsigned char*)malloc((size_t)w);
    if (row == nullptr) goto done;
  }

  for (long long i = 0; i < h && w > 0; i++) {
    unsigned char* target = block + (bottom_up ? h - 1 - i : i) * stride;
    if (depth == 24) {
      if (fread(target, 1, (size_t)row_bytes, f) != (size_t)row_bytes) goto done;
    } else {
      if (fread(row, 1, (size_t)w, f) != (size_t)w) goto done;
      for (long long x = 0; x < w; x++) {
        if (row[x] >= entries) goto done;
        memcpy(target + 3 * x, palette + 4 * row[x], 3);
      }
    }
    if (padding > 0 && fseek(f, (long)padding, SEEK_CUR) != 0) goto done;
    // Leave the result's padding bytes defined.
    memset(target + 3 * w, 0, (size_t)(stride - 3 * w));
  }

  *width = (int)w;
  *height = (int)h;
  *pixels = block;
  block = nullptr;
  ok = 1;

done:
  fclose(f);
  free(palette);
  free(row);
  free(block);
  return ok;
}
