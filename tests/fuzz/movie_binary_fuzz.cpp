// Feeds arbitrary bytes to the .bfm (binary) movie reader and its reference.
#include "tests/fuzz/movie_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_movie_reader(movie_load_binary, reference_load_binary, ".bfm", data, size);
}
