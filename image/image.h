// Pictures in memory: blue-green-red bytes, rows top first, each row padded to a
// multiple of 4 bytes; the block is released with free. The BMP and JPEG readers
// share one signature so callers can take either.
#pragma once

struct ImageBuffer {
  int width;
  int height;
  unsigned char* pixels;
};

typedef int (*ImageReader)(const char* name, int* width, int* height, unsigned char** pixels);

// 3 * width rounded up to a multiple of 4.
long image_stride(int width);
int image_read_bmp(const char* name, int* width, int* height, unsigned char** pixels);
int image_read_jpeg(const char* name, int* width, int* height, unsigned char** pixels);
