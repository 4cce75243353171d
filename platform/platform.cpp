#include "platform/platform.h"

#include <stdlib.h>
#include <time.h>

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
