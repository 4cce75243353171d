// Feeds arbitrary bytes to the BMP reader.
#include "tests/fuzz/image_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_image_reader(image_read_bmp, "bmp", data, size);
}
