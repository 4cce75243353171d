#include "platform/platform.h"

#include <time.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

uint64_t platform_ticks_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000u + (uint64_t)(ts.tv_nsec / 1000000);
}

// POSIX sockets need no library start-up or release (unlike Winsock's
// WSAStartup/WSACleanup); these exist so start-up and exit read the same on
// every platform.
void platform_sockets_start() {}

void platform_sockets_stop() {}

// Software GL drivers allocate and free a block of about half a megabyte on
// every frame. Above glibc's initial mmap threshold each one is a fresh mmap
// whose zeroed pages cost a quarter of a 640 x 480 frame; keeping such blocks
// in the heap (and not trimming it) lets them be reused.
void platform_tune_allocator() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}
