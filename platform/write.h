// Writing a whole block to a file descriptor, for the headless renderer's
// frames (PNG files, and raw frames down the pipe to ffmpeg).
#pragma once
#include <cstddef>

// Writes all size bytes, going on after interruptions and short writes.
// 0, or -1 with errno set.
int platform_write_all(int fd, const unsigned char* data, size_t size);
