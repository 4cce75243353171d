// The POSIX layer under the program: a monotonic millisecond tick counter and the
// start-up and release of the sockets layer (nothing to do on POSIX), and the
// allocator setting for software GL drivers.
// Used by the program clock and by start-up and exit.
#pragma once
#include <cstdint>

// Milliseconds of a monotonic clock; 64 bits wide, so it never wraps in practice.
uint64_t platform_ticks_ms();
void platform_sockets_start();
void platform_sockets_stop();
// Keeps the GL driver's large per-frame blocks in the heap (glibc only).
void platform_tune_allocator();
