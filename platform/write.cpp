/*
 * Repeats write on the rest of the block until every byte is taken or a call fails.
 */
#include "platform/write.h"

#include <cerrno>
#include <unistd.h>

int platform_write_all(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    data += n;
    size -= (size_t)n;
  }
  return 0;
}
