// The log writes whole lines or nothing. A regular file gets one write per line;
// a write that fails or stops short (a full disk) is cut back to the end of the
// last whole line. Anything else (a pipe, a terminal) is written without
// blocking from a bounded queue; what does not fit is dropped. Lost lines are
// counted: standard error hears of a loss once, and the log gets one line with
// the count as soon as writing works again.
#include "console/log.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

const size_t NAME_LIMIT = 256;
const size_t LINE_ON_STACK = 4096;
const int CLOSE_DRAIN_MS = 1000;  // how long the exit waits for a slow reader

int log_fd = -1;
bool log_regular = false;
off_t log_end = 0;          // regular file: the end of the last whole line
unsigned long lost = 0;     // lines lost since writing last worked
bool loss_reported = false;
char log_name[NAME_LIMIT];
char queue[LOG_QUEUE_BYTES];  // non-regular log: whole lines waiting to be written
size_t queued = 0;

void report_loss(int error) {
  if (loss_reported) return;
  loss_reported = true;
  fprintf(stderr, "VeloraPreview: log %s: %s; lines are lost until it can be written again\n", log_name,
          strerror(error));
}

// "YYYY-MM-DD HH:MM:SS source: text\n" into out (of size cap); the length, or
// 0 when it does not fit or the time cannot be had.
size_t format_line(char* out, size_t cap, const char* source, const char* text) {
  time_t now = time(nullptr);
  struct tm local;
  if (!localtime_r(&now, &local)) return 0;
  int n = snprintf(out, cap, "%04d-%02d-%02d %02d:%02d:%02d %s: %s\n", local.tm_year + 1900, local.tm_mon + 1,
                   local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, source, text);
  return n > 0 && (size_t)n < cap ? (size_t)n : 0;
}

size_t format_lost(char* out, size_t cap) {
  char text[64];
  snprintf(text, sizeof text, "%lu line%s lost", lost, lost == 1 ? "" : "s");
  return format_line(out, cap, "Log", text);
}

// Regular file: the whole line at the end of the last whole one, or nothing.
bool write_whole(const char* line, size_t len) {
  size_t done = 0;
  while (done < len) {
    ssize_t n = write(log_fd, line + done, len - done);
    if (n > 0) {
      done += (size_t)n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    int error = n < 0 ? errno : ENOSPC;
    if (done > 0 && ftruncate(log_fd, log_end) == 0) lseek(log_fd, log_end, SEEK_SET);
    errno = error;
    return false;
  }
  log_end += (off_t)len;
  return true;
}

// After a loss the count and the line go in one write, both or neither, so a
// count squeezed into the last free bytes cannot start a new loss at once.
void write_regular(const char* line, size_t len) {
  if (lost == 0) {
    if (write_whole(line, len)) return;
    ++lost;
    report_loss(errno);
    return;
  }
  char stack[LINE_ON_STACK];
  char* both = len + 128 <= sizeof stack ? stack : (char*)malloc(len + 128);
  size_t n = both ? format_lost(both, 128) : 0;
  if (n > 0) memcpy(both + n, line, len);
  if (n > 0 && write_whole(both, n + len)) {
    lost = 0;
    loss_reported = false;
  } else {
    ++lost;
  }
  if (both != stack) free(both);
}

// The queued bytes up to the last line end within the first PIPE_BUF bytes (a
// pipe takes writes of that size whole or not at all), or the whole first line
// when it is longer.
size_t chunk_length() {
  size_t limit = queued < PIPE_BUF ? queued : PIPE_BUF;
  for (size_t i = limit; i > 0; --i)
    if (queue[i - 1] == '\n') return i;
  const char* end = (const char*)memchr(queue, '\n', queued);
  return end ? (size_t)(end - queue) + 1 : queued;
}

size_t count_lines(const char* p, size_t n) {
  size_t lines = 0;
  for (size_t i = 0; i < n; ++i)
    if (p[i] == '\n') ++lines;
  return lines;
}

// Writes what the reader takes now. A reader that went away drops the queue.
void drain() {
  while (queued > 0) {
    ssize_t n = write(log_fd, queue, chunk_length());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      lost += count_lines(queue, queued);
      queued = 0;
      report_loss(n < 0 ? errno : EIO);
      return;
    }
    memmove(queue, queue + n, queued - (size_t)n);
    queued -= (size_t)n;
  }
}

bool enqueue(const char* line, size_t len) {
  if (len > LOG_QUEUE_BYTES - queued) return false;
  memcpy(queue + queued, line, len);
  queued += len;
  return true;
}

void write_queued(const char* line, size_t len) {
  drain();
  if (lost > 0) {
    char note[128];
    size_t n = format_lost(note, sizeof note);
    if (n == 0 || n + len > LOG_QUEUE_BYTES - queued) {
      ++lost;
      return;
    }
    enqueue(note, n);
    lost = 0;
    loss_reported = false;
  }
  if (!enqueue(line, len)) {
    ++lost;
    report_loss(EAGAIN);
  }
  drain();
}

// At exit: a reader gets a moment to take the rest, then it is dropped.
void drain_before_close() {
  for (int waited = 0; queued > 0 && waited < CLOSE_DRAIN_MS; waited += 50) {
    drain();
    if (queued == 0) break;
    struct pollfd p = {log_fd, POLLOUT, 0};
    poll(&p, 1, 50);
  }
  if (queued > 0) {
    lost += count_lines(queue, queued);
    queued = 0;
  }
}

}  // namespace

void log_close() {
  if (log_fd < 0) return;
  if (!log_regular) drain_before_close();
  if (lost > 0) {
    // One last try for the count; a pipe gets it only if there is room.
    char note[128];
    size_t n = format_lost(note, sizeof note);
    if (n > 0 && (log_regular ? write_whole(note, n) : write(log_fd, note, n) == (ssize_t)n)) lost = 0;
    if (lost > 0) fprintf(stderr, "VeloraPreview: log %s: %lu lines lost\n", log_name, lost);
  }
  close(log_fd);
  log_fd = -1;
  queued = 0;
  lost = 0;
  loss_reported = false;
}

void log_open(const char* name) {
  log_close();
  if (!name || !name[0]) return;
  // Replaces an existing file; a named pipe waits here for its reader, as before.
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return;
  }
  log_fd = fd;
  log_regular = S_ISREG(st.st_mode);
  log_end = 0;
  snprintf(log_name, sizeof log_name, "%s", name);
  if (!log_regular) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // A reader that goes away must not end the program.
    signal(SIGPIPE, SIG_IGN);
  }
}

void log_write(const char* source, const char* text) {
  if (log_fd < 0 || !source || !source[0] || !text || !text[0]) return;
  char stack[LINE_ON_STACK];
  char* line = stack;
  size_t cap = strlen(source) + strlen(text) + 32;
  if (cap > sizeof stack && (line = (char*)malloc(cap)) == nullptr) {
    ++lost;
    report_loss(ENOMEM);
    return;
  }
  size_t len = format_line(line, cap > sizeof stack ? cap : sizeof stack, source, text);
  if (len > 0) {
    if (log_regular) {
      write_regular(line, len);
    } else {
      write_queued(line, len);
    }
  }
  if (line != stack) free(line);
}

void log_idle() {
  if (log_fd >= 0 && !log_regular && queued > 0) drain();
}
