// The line-based movie readers: ".flm" (rows of 0 and 1, one bit per pixel) and
// ".fmm" (rows of C integer literals, one byte per pixel). The file is matched
// with the patterns of the formats' formatted input, line by line:
//   header " # FlarionLights Movie %ux%u" (or "FlarionMini"), width x height
//   info   " # %255[A-Za-z0-9] %*[=:] %1023[^\n]"
//   frame  " @ %u" (duration in milliseconds)
//   row    "%1[01]" characters, or "%7[0-9A-FXa-fx]" tokens read with "%i" and
//          separated by "%*[ \t]"
// Rows are read in tight loops over the file in memory, not one call per pixel.
#include <cstdlib>
#include <cstring>

#include "movie/movie.h"
#include "movie/movie_scan.h"
#include "platform/load_reason.h"

namespace {

struct CharSets {
  bool alnum[256];
  bool equals[256];
  bool token[256];
  bool blank[256];
  CharSets() {
    memset(this, 0, sizeof *this);
    for (int c = 0; c < 256; c++) {
      bool digit = c >= '0' && c <= '9';
      bool upper = c >= 'A' && c <= 'Z';
      bool lower = c >= 'a' && c <= 'z';
      alnum[c] = digit || upper || lower;
      token[c] = digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == 'x' || c == 'X';
    }
    equals[(unsigned char)'='] = equals[(unsigned char)':'] = true;
    blank[(unsigned char)' '] = blank[(unsigned char)'\t'] = true;
  }
};

const CharSets SETS;

const size_t INFO_NAME_WIDTH = 255;
const size_t INFO_VALUE_WIDTH = 1023;
const size_t TOKEN_WIDTH = 7;

struct LineReader {
  MovieScan s;
  Movie* movie;
  MovieFrame* frame;  // current frame, or null
  int row;
  int max_value;
  bool mini;
};

void skip_line(MovieScan* s) {
  const void* nl = memchr(s->p, '\n', (size_t)(s->end - s->p));
  s->p = nl ? (const unsigned char*)nl + 1 : s->end;
}

// The info pattern; true when both the name and the value were read.
bool read_info(LineReader* r) {
  MovieScan* s = &r->s;
  scan_skip_space(s);
  if (!scan_char(s, '#')) return false;
  scan_skip_space(s);
  const unsigned char* name = s->p;
  size_t name_len = scan_set(s, SETS.alnum, INFO_NAME_WIDTH);
  if (name_len == 0) return false;
  scan_skip_space(s);
  if (scan_set(s, SETS.equals, 0) == 0) return false;
  scan_skip_space(s);
  char value[INFO_VALUE_WIDTH + 1];
  if (scan_until(s, '\n', INFO_VALUE_WIDTH, value) == 0) return false;
  char name_text[INFO_NAME_WIDTH + 1];
  memcpy(name_text, name, name_len);
  name_text[name_len] = '\0';
  movie_append_info(r->movie, name_text, value);
  return true;
}

// The frame pattern; on a duration a new frame (or none when it cannot be made).
bool read_frame_line(LineReader* r) {
  MovieScan* s = &r->s;
  scan_skip_space(s);
  if (!scan_char(s, '@')) return false;
  uint32_t duration = 0;
  if (!scan_unsigned(s, &duration)) return false;
  Movie* m = r->movie;
  r->frame = nullptr;
  r->row = 0;
  if (!movie_frame_fits(m, m->height, m->width, 1, scan_offset(s))) return true;
  MovieFrame* f = frame_new(m->height, m->width, 1, r->max_value, (int)duration);
  if (f == nullptr) return true;
  frame_clear(f);
  if (movie_append_frame(m, f) != 0) {
    frame_free(f);
    return true;
  }
  r->frame = f;
  return true;
}

void read_bits_row(LineReader* r) {
  MovieScan* s = &r->s;
  const unsigned char* q = s->p;
  const unsigned char* end = s->end;
  MovieFrame* f = r->frame;
  if (r->row >= 0 && r->row < f->height) {
    unsigned char* out = f->values + (size_t)r->row * f->width;
    size_t width = (size_t)f->width;
    size_t j = 0;
    for (; q < end && (*q == '0' || *q == '1'); q++, j++) {
      if (j < width) out[j] = (unsigned char)(*q - '0');
    }
  } else {
    while (q < end && (*q == '0' || *q == '1')) q++;
  }
  s->p = q;
  r->row++;
}

void read_number_row(LineReader* r, const unsigned char* token, size_t len) {
  MovieScan* s = &r->s;
  MovieFrame* f = r->frame;
  bool stored = r->row >= 0 && r->row < f->height;
  unsigned char* out = stored ? f->values + (size_t)r->row * f->width : nullptr;
  for (int j = 0;; j++) {
    int value = 0;
    if (!scan_token_int(token, len, &value)) break;
    if (stored && j < f->width) {
      unsigned char v = (unsigned char)(value & 0xFF);
      out[j] = v;
    }
    scan_set(s, SETS.blank, 0);
    token = s->p;
    len = scan_set(s, SETS.token, TOKEN_WIDTH);
    if (len == 0) break;
  }
  r->row++;
}

// A pixel row at the current place; without a current frame only its first
// character (or token) is taken and the rest of the line goes unread.
void read_pixel_row(LineReader* r) {
  MovieScan* s = &r->s;
  if (!r->mini) {
    if (scan_at_end(s) || (*s->p != '0' && *s->p != '1')) return;
    if (r->frame == nullptr) {
      s->p++;
      return;
    }
    read_bits_row(r);
    return;
  }
  const unsigned char* token = s->p;
  size_t len = scan_set(s, SETS.token, TOKEN_WIDTH);
  if (len == 0 || r->frame == nullptr) return;
  read_number_row(r, token, len);
}

bool read_header(MovieScan* s, const char* kind, uint32_t* width, uint32_t* height) {
  scan_skip_space(s);
  if (!scan_char(s, '#')) return false;
  scan_skip_space(s);
  if (!scan_literal(s, kind)) return false;
  scan_skip_space(s);
  if (!scan_literal(s, "Movie")) return false;
  if (!scan_unsigned(s, width)) return false;
  if (!scan_char(s, 'x')) return false;
  return scan_unsigned(s, height);
}

// Where the header match stopped: the line number and the start of that line.
void header_failed(const MovieScan* s, const char* kind) {
  const unsigned char* at = s->p < s->end ? s->p : s->end;
  int line = 1;
  const unsigned char* line_start = s->begin;
  for (const unsigned char* q = s->begin; q < at; q++) {
    if (*q == '\n') {
      line++;
      line_start = q + 1;
    }
  }
  if (line_start >= s->end) {
    load_reason_set("the file ends before its header \"# %s Movie <width>x<height>\"", kind);
    return;
  }
  size_t n = 0;
  while (line_start + n < s->end && n < 40 && line_start[n] != '\n' && line_start[n] != '\r') n++;
  load_reason_set("line %d is not the header \"# %s Movie <width>x<height>\": \"%.*s\"", line, kind, (int)n,
                  (const char*)line_start);
}

Movie* load_lines(const char* name, bool mini) {
  load_reason_clear();
  if (name == nullptr) return nullptr;
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!movie_read_file(name, &data, &size)) return nullptr;
  LineReader r;
  r.s.begin = r.s.p = data;
  r.s.end = data + size;
  r.frame = nullptr;
  r.row = 0;
  r.mini = mini;
  r.max_value = mini ? 255 : 1;
  uint32_t width = 0, height = 0;
  if (!read_header(&r.s, mini ? "FlarionMini" : "FlarionLights", &width, &height)) {
    header_failed(&r.s, mini ? "FlarionMini" : "FlarionLights");
    free(data);
    return nullptr;
  }
  r.movie = movie_new((int)height, (int)width, 1, r.max_value);
  if (r.movie == nullptr) {
    load_reason_set("out of memory");
    free(data);
    return nullptr;
  }
  for (;;) {
    skip_line(&r.s);
    if (scan_at_end(&r.s)) break;
    if (read_info(&r)) continue;
    if (read_frame_line(&r)) continue;
    read_pixel_row(&r);
  }
  free(data);
  return r.movie;
}

}  // namespace

Movie* movie_load_lights(const char* name) { return load_lines(name, false); }

Movie* movie_load_mini(const char* name) { return load_lines(name, true); }

Movie* movie_load(const char* name) {
  load_reason_clear();
  if (name == nullptr || name[0] == '\0') {
    load_reason_set("no file name given");
    return nullptr;
  }
  size_t n = strlen(name);
  if (n <= 4) {
    load_reason_set("the name \"%s\" is too short: a movie's name ends in .flm, .fmm, .fml or .bfm after at least one "
                    "character", name);
    return nullptr;
  }
  const char* ext = name + n - 4;
  if (memcmp(ext, ".flm", 4) == 0) return movie_load_lights(name);
  if (memcmp(ext, ".fmm", 4) == 0) return movie_load_mini(name);
  if (memcmp(ext, ".fml", 4) == 0) return movie_load_xml(name);
  if (memcmp(ext, ".bfm", 4) == 0) return movie_load_binary(name);
  const char* dot = strrchr(name, '.');
  load_reason_set("unknown movie extension \"%s\": the four known ones are .flm, .fmm, .fml and .bfm, in lower case "
                  "(the name's last four characters are matched exactly)",
                  dot != nullptr && strchr(dot, '/') == nullptr ? dot : "");
  return nullptr;
}
