// The POSIX layer under the program: a monotonic millisecond tick counter, the
// one random-number generator, the start-up and release of the sockets layer
// (nothing to do on POSIX), and the allocator setting for software GL drivers.
// Used by the program clock, the random fills, the worms, start-up and exit.
#pragma once
#include <cstdint>

// Milliseconds of a monotonic clock; 64 bits wide, so it never wraps in practice.
uint64_t platform_ticks_ms();
void platform_sockets_start();
void platform_sockets_stop();
// Keeps the GL driver's large per-frame blocks in the heap (glibc only).
void platform_tune_allocator();
// Sleeps until one of the count descriptors (negative ones are skipped) can be
// read, a signal arrives, or timeout_ms milliseconds have passed (0: only
// looks). True when something can be read.
bool platform_wait_readable(const int* fds, int count, int timeout_ms);

// Largest value of platform_random.
const int PLATFORM_RANDOM_MAX = 32767;
// The next number from the C library's generator (seeded once at start-up with
// srand), reduced to 0..32767 whatever RAND_MAX is: every random draw of the
// program goes through here, so thresholds written for that range hold.
int platform_random();
// Seeds that generator: once at start-up from the calendar time, and again by
// "seed=" so that a run repeats exactly.
void platform_random_seed(unsigned seed);
