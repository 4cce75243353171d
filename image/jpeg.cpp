// Reader for JPEG files through libjpeg: decodes to RGB scanlines and turns
// them into the blue-green-red rows of an ImageBuffer.
#include "image/image.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "platform/file.h"
#include "platform/load_reason.h"

// Everything the error path needs lives in one heap record whose address is
// fixed before setjmp, so nothing read after the jump is an automatic variable
// that changed in between.
struct JpegRead {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  jmp_buf escape;
  FILE* file;
  unsigned char* block;
};

// A fatal library error (not a JPEG, damaged data, a colour layout that cannot
// become RGB) returns to the reader instead of ending the program; the
// library's message becomes the recorded reason, which the caller prints.
static void jpeg_error_escape(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, message);
  load_reason_set("not a JPEG file, or a damaged one (libjpeg: %s)", message);
  JpegRead* r = (JpegRead*)cinfo->client_data;
  longjmp(r->escape, 1);
}

int image_read_jpeg(const char* name, int* width, int* height, unsigned char** pixels) {
  *width = -1;
  *height = -1;
  *pixels = nullptr;
  load_reason_clear();
  if (name == nullptr || name[0] == '\0') {
    load_reason_set("no file name given");
    return 0;
  }
  FILE* file = platform_open_regular(name, "rb");
  if (file == nullptr) return 0;

  JpegRead* r = (JpegRead*)calloc(1, sizeof(JpegRead));
  if (r == nullptr) {
    load_reason_set("out of memory");
    fclose(file);
    return 0;
  }
  r->file = file;
  r->cinfo.err = jpeg_std_error(&r->err);
  r->err.error_exit = jpeg_error_escape;
  if (setjmp(r->escape) != 0) {
    jpeg_destroy_decompress(&r->cinfo);
    fclose(r->file);
    free(r->block);
    free(r);
    return 0;
  }
  jpeg_CreateDecompress(&r->cinfo, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  r->cinfo.client_data = r;
  jpeg_stdio_src(&r->cinfo, r->file);
  jpeg_read_header(&r->cinfo, TRUE);
  r->cinfo.out_color_space = JCS_RGB;
  r->cinfo.output_components = 3;

  // Refuse absurd sizes before the library sets up its own buffers for them.
  long long w = r->cinfo.image_width, h = r->cinfo.image_height;
  int fail = w * h > IMAGE_MAX_PIXELS;
  long stride = 0;
  if (!fail) {
    jpeg_start_decompress(&r->cinfo);
    w = r->cinfo.output_width;
    h = r->cinfo.output_height;
    fail = r->cinfo.output_components != 3 || w <= 0 || h <= 0 || w * h > IMAGE_MAX_PIXELS;
    if (r->cinfo.output_components != 3) load_reason_set("a JPEG whose colours cannot be decoded to RGB");
  }
  if (w * h > IMAGE_MAX_PIXELS) {
    load_reason_set("the picture's size, %lld x %lld pixels, is over the limit of %lld pixels", w, h,
                    IMAGE_MAX_PIXELS);
  }
  if (!fail) {
    stride = image_stride((int)w);
    r->block = (unsigned char*)malloc((size_t)(h * stride));
    fail = r->block == nullptr;
    if (fail) load_reason_set("out of memory");
  }
  while (!fail && r->cinfo.output_scanline < r->cinfo.output_height) {
    JSAMPROW row = r->block + (long long)r->cinfo.output_scanline * stride;
    // The stdio source never suspends; no row would mean no progress.
    fail = jpeg_read_scanlines(&r->cinfo, &row, 1) != 1;
    if (fail) load_reason_set("damaged JPEG file (decoding stopped before the last row)");
  }
  if (fail) {
    jpeg_destroy_decompress(&r->cinfo);
    fclose(r->file);
    free(r->block);
    free(r);
    return 0;
  }
  jpeg_finish_decompress(&r->cinfo);
  jpeg_destroy_decompress(&r->cinfo);
  fclose(r->file);

  unsigned char* block = r->block;
  free(r);
  for (long long y = 0; y < h; y++) {
    unsigned char* p = block + y * stride;
    for (long long x = 0; x < w; x++, p += 3) {
      unsigned char red = p[0];
      p[0] = p[2];
      p[2] = red;
    }
    // Leave the row padding defined.
    for (long long x = 3 * w; x < stride; x++) block[y * stride + x] = 0;
  }
  *width = (int)w;
  *height = (int)h;
  *pixels = block;
  return 1;
}
