// Feeds arbitrary bytes to the JPEG reader. The library prints its messages on
// standard error; run with -close_fd_mask=2.
#include "tests/fuzz/image_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_image_reader(image_read_jpeg, "jpg", data, size);
}
