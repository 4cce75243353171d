#include "image/png_write.h"

#include <png.h>

#include <csetjmp>

static void png_write_to_vector(png_structp png, png_bytep data, png_size_t length) {
  std::vector<unsigned char>* out = (std::vector<unsigned char>*)png_get_io_ptr(png);
  out->insert(out->end(), data, data + length);
}

static void png_flush_nothing(png_structp) {}

// Quiet handlers: the caller reports a refusal in its own words, so libpng
// must not print on standard error. An error still jumps back below.
static void png_error_quietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void png_warning_quietly(png_structp, png_const_charp) {}

// libpng reports errors by longjmp back to the setjmp below; nothing with a
// destructor lives in this frame, so jumping over it is safe.
int png_encode_rgb(const unsigned char* rgb, int width, int height, std::vector<unsigned char>* out) {
  out->clear();
  if (width <= 0 || height <= 0) return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_quietly, png_warning_quietly);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out->clear();
    return 0;
  }
  png_set_write_fn(png, out, png_write_to_vector, png_flush_nothing);
  // Fast filtering and compression: frames are many and large; level 3 with
  // the "up" filter is close to the default size at a fraction of the time.
  png_set_compression_level(png, 3);
  png_set_filter(png, 0, PNG_FILTER_UP);
  png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = (size_t)width * 3;
  for (int y = 0; y < height; ++y) png_write_row(png, (png_const_bytep)(rgb + stride * (size_t)y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return 1;
}
