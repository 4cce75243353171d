// Pictures in memory: blue-green-red bytes, rows top first, each row padded to a
// multiple of 4 bytes; the block is released with free. The BMP and JPEG readers
// share one signature so callers can take either; the drawing commands and the
// texture loaders call them.
#pragma once

struct ImageBuffer {
  int width;
  int height;
  unsigned char* pixels;
};

typedef int (*ImageReader)(const char* name, int* width, int* height, unsigned char** pixels);

// Largest picture the readers accept (width * height); anything bigger fails
// instead of asking for a block of gigabytes.
const long long IMAGE_MAX_PIXELS = 64LL * 1024 * 1024;

// 3 * width rounded up to a multiple of 4.
long image_stride(int width);
// Both readers: 1 on success, 0 on failure. The results are -1, -1 and null unless
// the call succeeds. A successful read always hands out a block, also for a picture
// with no pixels (width or height 0 gives a 1-byte block), so free it after success.
int image_read_bmp(const char* name, int* width, int* height, unsigned char** pixels);
int image_read_jpeg(const char* name, int* width, int* height, unsigned char** pixels);
