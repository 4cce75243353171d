// Formatted-input matching over a movie file held in memory, for the text
// readers. Each primitive consumes exactly what the C library's scanf family
// consumes for the same directive (white space skipped lazily, a mismatching
// character left unread, a sign kept when no digit follows), so the readers
// accept what their patterns accept. A CR directly before an LF reads as the
// LF alone, as in text-mode reading. Used by movie_lines.cpp and movie_xml.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

struct MovieScan {
  const unsigned char* begin;
  const unsigned char* p;
  const unsigned char* end;
};

// The whole file in one block (released with free), or false when it cannot
// be opened as a regular file or read.
bool movie_read_file(const char* name, unsigned char** data, size_t* size);

inline bool scan_is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool scan_at_end(const MovieScan* s) { return s->p >= s->end; }

// Bytes of the file consumed so far.
inline long long scan_offset(const MovieScan* s) { return (long long)(s->p - s->begin); }

inline void scan_skip_space(MovieScan* s) {
  while (s->p < s->end && scan_is_space(*s->p)) s->p++;
}

// An ordinary character of a pattern: consumed only when it matches.
inline bool scan_char(MovieScan* s, char c) {
  if (s->p >= s->end || *s->p != (unsigned char)c) return false;
  s->p++;
  return true;
}

// A run of ordinary characters: the matching prefix stays consumed on failure.
inline bool scan_literal(MovieScan* s, const char* text) {
  for (; *text != '\0'; text++) {
    if (!scan_char(s, *text)) return false;
  }
  return true;
}

// True when the next character is a CR that reads together with its LF.
inline bool scan_crlf(const MovieScan* s) {
  return s->p + 1 < s->end && s->p[0] == '\r' && s->p[1] == '\n';
}

// "%u": white space, an optional sign, decimal digits; the value as the C
// library stores it (strtoul, saturating, then the low 32 bits).
bool scan_unsigned(MovieScan* s, uint32_t* value);

// "%i" on a whole token of [0-9A-Fa-fXx]: decimal, 0x hexadecimal or 0 octal.
bool scan_token_int(const unsigned char* token, size_t n, int* value);

// "%N[...]" for a set given as a 256-entry table; width 0 means no limit.
// Returns the number of characters taken (0: no match). Never used with sets
// that hold CR or LF.
inline size_t scan_set(MovieScan* s, const bool* set, size_t width) {
  const unsigned char* start = s->p;
  const unsigned char* stop = s->end;
  if (width != 0 && (size_t)(stop - start) > width) stop = start + width;
  const unsigned char* q = start;
  while (q < stop && set[*q]) q++;
  s->p = q;
  return (size_t)(q - start);
}

// "%N[^x]" (N = width, stop = x): copies up to width characters into out (room
// for width + 1) and ends it with a zero; a CR-LF pair counts as one LF.
// Returns the characters taken; out then holds them up to the first zero byte.
size_t scan_until(MovieScan* s, unsigned char stop, size_t width, char* out);
