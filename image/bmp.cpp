// Reader for uncompressed Windows bitmaps with a 40-byte info header, 8-bit
// palette or 24-bit colour, stored bottom-up or top-down.
#include "image/image.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file.h"
#include "platform/load_reason.h"

// Turns a bitmap on disk into one heap block of blue-green-red rows, top row first. image_read_bmp
// checks the file header, the info header, the palette and the dimensions in that order, then
// seeks to the pixel data and converts it row by row. The small byte readers decode header fields,
// and two helpers put into words why a file is refused. Once the file is open, success and failure
// both leave through one cleanup point.
static const int BMP_FILE_HEADER = 14;
static const int BMP_INFO_HEADER = 40;
static const int BMP_MAX_PALETTE = 256;

// Little-endian on any host. Each byte is widened before its shift, since a high byte shifted by
// 24 could overflow a signed int.
static uint32_t bmp_u32(const unsigned char* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static uint16_t bmp_u16(const unsigned char* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

// Avoids an out-of-range cast: 0xFFFFFFFE less 0x80000000 is 0x7FFFFFFE, and taking off 0x7fffffff
// and then 1 gives -2.
static int32_t bmp_s32(const unsigned char* p) {
  uint32_t u = bmp_u32(p);
  return u <= 0x7fffffffu ? (int32_t)u : (int32_t)(u - 0x80000000u) - 0x7fffffff - 1;
}

// Size of the file if it can be told without disturbing the read position, else -1.
static long long bmp_file_size(FILE* f) {
  long here = ftell(f);
  if (here < 0 || fseek(f, 0, SEEK_END) != 0) return -1;
  long end = ftell(f);
  // -2 means the read position is lost, so the caller must give up; after -1 it merely skips its
  // length check.
  if (fseek(f, here, SEEK_SET) != 0) return -2;
  return end;
}

static const char BMP3_HINT[] =
    "only uncompressed 24-bit (or 8-bit) BMPs with a 40-byte header are read: "
    "ImageMagick writes the right kind with BMP3: (convert in.png BMP3:out.bmp)";

// A file that does not begin with "BM": say what it looks like instead.
static void bmp_not_bmp(const unsigned char* h, size_t n) {
  // Only the first n bytes of h were filled by the read, so each test checks n before looking at
  // them.
  if (n >= 2 && h[0] == 0xFF && h[1] == 0xD8) {
    load_reason_set("not a BMP file (it is a JPEG file: use ImageJpg, BackLoadJpg or PixTexLoadJpg)");
  } else if (n >= 4 && h[0] == 0x89 && h[1] == 'P' && h[2] == 'N' && h[3] == 'G') {
    load_reason_set("not a BMP file (it is a PNG file: convert in.png BMP3:out.bmp)");
  } else if (n < 2) {
    load_reason_set("not a BMP file (it is empty or shorter than a BMP header)");
  } else {
    load_reason_set("not a BMP file (it begins with %02X %02X, not \"BM\")", h[0], h[1]);
  }
}

// A BMP of a kind this reader does not take, named by its depth, compression
// and info header (ImageMagick's default writes the 124-byte version 5 one).
static void bmp_other_kind(const unsigned char* header) {
  static const char* const COMPRESSION[] = {"", "RLE8-compressed ", "RLE4-compressed ", "bit-field ",
                                            "JPEG-compressed ", "PNG-compressed "};
  uint32_t info = bmp_u32(header + 14);
  uint32_t compression = bmp_u32(header + 30);
  const char* version = info == 12 ? " (OS/2)" : info == 64 ? " (OS/2 2.x)" : info == 108 ? " (version 4)"
                        : info == 124 ? " (version 5)" : "";
  // The 12-byte header is laid out differently, so the depth and compression offsets used below
  // would pick up unrelated bytes.
  if (info == 12) {
    load_reason_set("a BMP with a 12-byte (OS/2) info header; %s", BMP3_HINT);
    return;
  }
  load_reason_set("a %u-bit %sBMP with a %u-byte%s info header; %s", (unsigned)bmp_u16(header + 28),
                  compression < 6 ? COMPRESSION[compression] : "compressed ", (unsigned)info, version, BMP3_HINT);
}

// The output pointers must not be null. They get their final values only after the last row is
// decoded, so a failure halfway hands out nothing.
int image_read_bmp(const char* name, int* width, int* height, unsigned char** pixels) {
  *width = -1;
  *height = -1;
  *pixels = nullptr;
  load_reason_clear();
  if (name == nullptr || name[0] == '\0') {
    load_reason_set("no file name given");
    return 0;
  }
  FILE* f = platform_open_regular(name, "rb");
  if (f == nullptr) return 0;

  unsigned char header[BMP_FILE_HEADER + BMP_INFO_HEADER];
  // Locals are initialised ahead of the first goto because C++ forbids jumping past an
  // initialisation; the null pointers let the cleanup free whatever was or wasn't allocated.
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
  size_t got = 0;

  got = fread(header, 1, BMP_FILE_HEADER, f);
  if (got != (size_t)BMP_FILE_HEADER || header[0] != 'B' || header[1] != 'M') {
    bmp_not_bmp(header, got);
    goto done;
  }
  offset = bmp_u32(header + 10);
  // Zeroed so that a short read leaves defined bytes for the checks and messages below.
  memset(header + BMP_FILE_HEADER, 0, BMP_INFO_HEADER);
  got = fread(header + BMP_FILE_HEADER, 1, BMP_INFO_HEADER, f);
  // A short read is accepted here only if the size field was read and is not 40; such a file is
  // then reported by its kind instead of as damaged.
  if (got < 4 || (got != (size_t)BMP_INFO_HEADER && bmp_u32(header + 14) == (uint32_t)BMP_INFO_HEADER)) {
    load_reason_set("damaged BMP file (its header is cut short)");
    goto done;
  }
  if (bmp_u32(header + 14) != (uint32_t)BMP_INFO_HEADER || bmp_u32(header + 30) != 0) {
    bmp_other_kind(header);
    goto done;
  }
  if (bmp_u16(header + 26) != 1) {
    load_reason_set("damaged BMP file (%u colour planes instead of 1)", (unsigned)bmp_u16(header + 26));
    goto done;
  }

  depth = bmp_u16(header + 28);
  if (depth == 8) {
    uint32_t used = bmp_u32(header + 46);
    // A count of 0 stands for the full 256 colours.
    if (used == 0) used = BMP_MAX_PALETTE;
    if (used > (uint32_t)BMP_MAX_PALETTE) {
      load_reason_set("damaged BMP file (a palette of %u colours, more than 256)", (unsigned)used);
      goto done;
    }
    entries = (int)used;
    palette = (unsigned char*)malloc((size_t)entries * 4);
    if (palette == nullptr) {
      load_reason_set("out of memory");
      goto done;
    }
    // The palette directly follows the info header, so it must be read before the seek to the
    // pixels.
    if (fread(palette, 4, (size_t)entries, f) != (size_t)entries) {
      load_reason_set("damaged BMP file (it ends inside its palette)");
      goto done;
    }
  } else if (depth != 24) {
    bmp_other_kind(header);
    goto done;
  }

  // Widened before negating: a stored height of INT32_MIN must not overflow.
  w = bmp_s32(header + 18);
  h = bmp_s32(header + 22);
  if (h < 0) {
    h = -h;
    bottom_up = 0;
  }
  if (w < 0) {
    load_reason_set("damaged BMP file (a negative width)");
    goto done;
  }
  // An empty picture counts as one pixel wide or high here, so that neither
  // side may be absurd on its own.
  if ((w > 0 ? w : 1) * (h > 0 ? h : 1) > IMAGE_MAX_PIXELS) {
    load_reason_set("the picture's size, %lld x %lld pixels, is over the limit of %lld pixels", w, h,
                    IMAGE_MAX_PIXELS);
    goto done;
  }

  if (fseek(f, (long)offset, SEEK_SET) != 0) {
    load_reason_set("damaged BMP file (its pixel data offset cannot be reached)");
    goto done;
  }

  // A 24-bit row 5 pixels wide has 15 bytes and 1 of padding; at 8 bits it has 5 and 3, while the
  // result's stride is 16 for both.
  row_bytes = depth == 8 ? w : 3 * w;
  padding = (4 - row_bytes % 4) % 4;
  stride = image_stride((int)w);

  // A file too short for the pixels fails anyway; find out before asking for
  // the block. Only the last row may lack its padding.
  if (w > 0 && h > 0) {
    long long size = bmp_file_size(f);
    // For 5 x 2 pixels at 24 bits and offset 54, at least 54 + 16 + 15 = 85 bytes are needed.
    if (size == -2 || (size >= 0 && size < (long long)offset + (h - 1) * (row_bytes + padding) + row_bytes)) {
      load_reason_set("damaged BMP file (it ends inside its pixels)");
      goto done;
    }
  }

  // An empty picture still gets 1 byte, so a null block can only mean that memory ran out.
  block = (unsigned char*)malloc(h * stride > 0 ? (size_t)(h * stride) : 1);
  if (depth == 8 && w > 0 && block != nullptr) row = (unsigned char*)malloc((size_t)w);
  if (block == nullptr || (depth == 8 && w > 0 && row == nullptr)) {
    load_reason_set("out of memory");
    goto done;
  }

  for (long long i = 0; i < h && w > 0; i++) {
    // With three bottom-up rows, the first one read lands in row 2 of the block.
    unsigned char* target = block + (bottom_up ? h - 1 - i : i) * stride;
    // 24-bit rows already have the result's byte order and go straight in; 8-bit indices pass
    // through row first.
    if (fread(depth == 24 ? target : row, 1, (size_t)(depth == 24 ? row_bytes : w), f) !=
        (size_t)(depth == 24 ? row_bytes : w)) {
      load_reason_set("damaged BMP file (it ends inside its pixels)");
      goto done;
    }
    for (long long x = 0; depth == 8 && x < w; x++) {
      // Keeps the copy below inside the palette, which may hold fewer than 256 entries.
      if (row[x] >= entries) {
        load_reason_set("damaged BMP file (pixel index %d beyond its palette of %d colours)", row[x], entries);
        goto done;
      }
      // Palette entries take 4 bytes, blue, green, red and an unused one, which is dropped.
      memcpy(target + 3 * x, palette + 4 * row[x], 3);
    }
    // Seeking instead of reading lets the last row lack its padding, as a seek past the end of a
    // regular file succeeds.
    if (padding > 0 && fseek(f, (long)padding, SEEK_CUR) != 0) {
      load_reason_set("damaged BMP file (it ends inside its pixels)");
      goto done;
    }
    // Leave the result's padding bytes defined.
    memset(target + 3 * w, 0, (size_t)(stride - 3 * w));
  }

  *width = (int)w;
  *height = (int)h;
  *pixels = block;
  // The caller owns the block now; clearing the pointer keeps the cleanup from freeing it.
  block = nullptr;
  ok = 1;

done:
  fclose(f);
  free(palette);
  free(row);
  free(block);
  return ok;
}
