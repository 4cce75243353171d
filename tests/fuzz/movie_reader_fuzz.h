// The shared body of the movie reader fuzz targets: each input is written to a
// file of the reader's extension, read by the fast reader and by the plain
// reference reader, and the two movies must agree in every detail.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "movie/movie.h"
#include "tests/reference/movie_reference.h"

typedef Movie* (*MovieReader)(const char* name);

static char fuzz_movie_name[64];

static void fuzz_movie_remove() { unlink(fuzz_movie_name); }

static int fuzz_movie_reader(MovieReader fast, MovieReader reference, const char* ext, const uint8_t* data,
                             size_t size) {
  if (fuzz_movie_name[0] == '\0') {
    snprintf(fuzz_movie_name, sizeof fuzz_movie_name, "/tmp/velora_fuzz_%d%s", (int)getpid(), ext);
    atexit(fuzz_movie_remove);
  }
  FILE* f = fopen(fuzz_movie_name, "wb");
  if (f == nullptr) return 0;
  if (size > 0) fwrite(data, 1, size, f);
  fclose(f);
  Movie* got = fast(fuzz_movie_name);
  Movie* want = reference(fuzz_movie_name);
  std::string diff = reference_compare(want, got);
  if (!diff.empty()) {
    fprintf(stderr, "reader and reference differ: %s\n", diff.c_str());
    abort();
  }
  // The slots' conversion runs on whatever a reader accepts.
  movie_resize(got, movie_get_height(got), movie_get_width(got), 1, 255);
  movie_free(got);
  movie_free(want);
  return 0;
}
