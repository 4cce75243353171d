#include "platform/platform.h"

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
