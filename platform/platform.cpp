#include "platform/platform.h"

#include <poll.h>
#include <stdlib.h>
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

bool platform_wait_readable(const int* fds, int count, int timeout_ms) {
  struct pollfd polled[8];
  int n = 0;
  for (int i = 0; i < count && n < 8; ++i) {
    if (fds[i] < 0) continue;
    polled[n].fd = fds[i];
    polled[n].events = POLLIN;
    polled[n].revents = 0;
    ++n;
  }
  // A signal ends the wait early (EINTR), so SIGINT is taken on the next pass.
  return poll(polled, (nfds_t)n, timeout_ms < 0 ? 0 : timeout_ms) > 0;
}

int platform_random() {
#if RAND_MAX == 32767
  return rand();
#else
  // glibc's rand yields 31 bits; its upper 15 are the better ones.
  static_assert(RAND_MAX >= 32767 && (RAND_MAX & (RAND_MAX + 1u)) == 0, "RAND_MAX is 2^k - 1");
  int shift = 0;
  while ((RAND_MAX >> shift) > 32767) ++shift;
  return rand() >> shift;
#endif
}

void platform_random_seed(unsigned seed) { srand(seed); }
