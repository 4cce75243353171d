// Formatted-input primitives for the text movie readers, and reading a whole
// movie file into memory.
#include "movie/movie_scan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file.h"
#include "platform/load_reason.h"

// Reads a movie file whole into a malloc'd block, which the caller frees, and supplies matching
// steps that the text readers run over it. The block has no terminating zero, so the scanning
// functions compare their position with s->end. They advance s->p as they match and do not put it
// back on failure, so a caller trying several patterns goes on from where the last one stopped.
bool movie_read_file(const char* name, unsigned char** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  FILE* f = platform_open_regular(name, "rb");
  if (f == nullptr) return false;
  size_t capacity = 1 << 16;
  if (fseek(f, 0, SEEK_END) == 0) {
    long n = ftell(f);
    // The spare byte lets the first fread come up short and end the loop: 100 bytes are read into
    // room for 101.
    if (n > 0) capacity = (size_t)n + 1;
    rewind(f);
  }
  unsigned char* buf = (unsigned char*)malloc(capacity);
  size_t used = 0;
  while (buf != nullptr) {
    used += fread(buf + used, 1, capacity - used, f);
    if (used < capacity) break;
    // The file grew while it was read: go on in a bigger block.
    unsigned char* bigger = (unsigned char*)realloc(buf, capacity * 2);
    if (bigger == nullptr) {
      free(buf);
      buf = nullptr;
      break;
    }
    buf = bigger;
    capacity *= 2;
  }
  bool ok = buf != nullptr && !ferror(f);
  fclose(f);
  // A short read means either end of file or an error; ferror tells them apart.
  if (!ok) {
    load_reason_set(buf == nullptr ? "out of memory" : "the file cannot be read");
    free(buf);
    return false;
  }
  *data = buf;
  *size = used;
  return true;
}

bool scan_unsigned(MovieScan* s, uint32_t* value) {
  scan_skip_space(s);
  if (s->p >= s->end) return false;
  bool negative = false;
  if (*s->p == '-' || *s->p == '+') {
    negative = *s->p == '-';
    s->p++;
  }
  const unsigned char* digits = s->p;
  uint64_t v = 0;
  bool overflow = false;
  while (s->p < s->end && *s->p >= '0' && *s->p <= '9') {
    unsigned d = *s->p - '0';
    if (v > (UINT64_MAX - d) / 10) overflow = true;
    v = v * 10 + d;
    s->p++;
  }
  if (s->p == digits) return false;
  if (overflow) {
    v = UINT64_MAX;
  } else if (negative) {
    // A minus sign wraps as it does with "%u": "-1" gives 4294967295.
    v = (uint64_t)0 - v;
  }
  *value = (uint32_t)v;
  return true;
}

static int digit_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// The prefix picks the base as "%i" does: "0x1F" is 31, "017" is 15, "08" stops at the 8 and gives
// 0, and "FF" is refused.
bool scan_token_int(const unsigned char* token, size_t n, int* value) {
  size_t i = 0;
  int base = 10;
  bool any = false;
  if (i < n && token[i] == '0') {
    any = true;
    i++;
    if (i < n && (token[i] == 'x' || token[i] == 'X')) {
      base = 16;
      i++;
    } else {
      base = 8;
    }
  }
  // Tokens are at most 7 characters, so the value always fits.
  int64_t v = 0;
  for (; i < n && digit_value(token[i]) < base; i++) {
    v = v * base + digit_value(token[i]);
    any = true;
  }
  if (!any) return false;
  *value = (int)v;
  return true;
}

// out needs width + 1 bytes for the closing zero. The stop byte stays unread.
size_t scan_until(MovieScan* s, unsigned char stop, size_t width, char* out) {
  size_t taken = 0;
  const unsigned char* q = s->p;
  while (taken < width && q < s->end && *q != stop) {
    // A CR LF pair counts as one newline: it ends a line scan, and otherwise is stored as a single
    // '\n'.
    if (q[0] == '\r' && q + 1 < s->end && q[1] == '\n') {
      if (stop == '\n') break;
      out[taken++] = '\n';
      q += 2;
      continue;
    }
    out[taken++] = (char)*q++;
  }
  out[taken] = '\0';
  s->p = q;
  return taken;
}
