// A preload library for measurements: counts the buffer swaps of a GLX program
// (the frames it shows) and writes the count to $SWAP_COUNT_FILE at most every
// 100 ms and at exit. Built and used by tools/pacing_measure.py:
//   c++ -shared -fPIC -O2 -o swap_counter.so tools/swap_counter.cpp -ldl
//   LD_PRELOAD=./swap_counter.so SWAP_COUNT_FILE=swaps.txt build/VeloraPreview ...
#include <GL/glx.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long swap_count = 0;
static double last_written = 0.0;

static double seconds_now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

static void write_count() {
  const char* path = getenv("SWAP_COUNT_FILE");
  if (!path) return;
  char temporary[4096];
  snprintf(temporary, sizeof temporary, "%s.part", path);
  FILE* f = fopen(temporary, "w");
  if (!f) return;
  fprintf(f, "%ld %.6f\n", swap_count, seconds_now());
  fclose(f);
  rename(temporary, path);
}

extern "C" void glXSwapBuffers(Display* dpy, GLXDrawable drawable) {
  typedef void (*Swap)(Display*, GLXDrawable);
  static Swap real = (Swap)dlsym(RTLD_NEXT, "glXSwapBuffers");
  real(dpy, drawable);
  ++swap_count;
  const double now = seconds_now();
  if (now - last_written >= 0.1) {
    last_written = now;
    write_count();
  }
}

__attribute__((destructor)) static void swap_counter_done() { write_count(); }
