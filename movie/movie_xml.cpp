// The ".fml" reader: an XML document scanned tag by tag with formatted-input
// patterns, not parsed as XML. After each "<" the known element names are tried
// in a fixed order (root "flm%2047[^>]" until the movie exists, then
// "title>%2047[^<]", "description>", "creator>", "author>", "email>", "url>",
// "frame%2047[^>]" and "row%c" with a ">"); a failed try leaves what it matched
// consumed, as formatted input does. Row values are runs of hexadecimal digits
// of a fixed count read straight from the file in memory.
#include <cstdlib>
#include <cstring>

#include "movie/movie.h"
#include "movie/movie_scan.h"
#include "platform/load_reason.h"

namespace {

const size_t TAG_WIDTH = 2047;

struct XmlHeader {
  uint32_t height, width, channels, bits;
  int max_value;
  size_t digits;  // 0: no limit
};

struct XmlReader {
  MovieScan s;
  Movie* movie;
  MovieFrame* frame;
  int row;
  XmlHeader h;
  char text[TAG_WIDTH + 1];
};

// An attribute's number: the text after the first name="..." read with "%u".
uint32_t attribute(const char* tag, const char* key, uint32_t fallback) {
  const char* at = strstr(tag, key);
  if (at == nullptr) return fallback;
  const char* from = at + strlen(key);
  MovieScan s = {(const unsigned char*)from, (const unsigned char*)from, (const unsigned char*)from + strlen(from)};
  uint32_t v = 0;
  return scan_unsigned(&s, &v) ? v : fallback;
}

void read_root(XmlReader* r) {
  const char* tag = r->text;
  XmlHeader h;
  h.height = attribute(tag, "height=\"", 0);
  h.width = attribute(tag, "width=\"", 0);
  h.channels = attribute(tag, "channels=\"", 1);
  h.bits = attribute(tag, "bits=\"", 4);
  h.max_value = (int)((1u << (h.bits % 32)) - 1u);
  // Wide, so that bits near 2^32 ("-1" read as unsigned) give 5, not a wrap to 0.
  uint64_t digits = ((uint64_t)h.bits + 3u) / 4u;
  h.digits = digits > 4 ? 5 : (size_t)digits;
  r->h = h;
  r->movie = movie_new((int)h.height, (int)h.width, (int)h.channels, h.max_value);
}

void read_frame_tag(XmlReader* r) {
  uint32_t duration = attribute(r->text, "duration=\"", 0);
  const XmlHeader& h = r->h;
  r->frame = nullptr;
  r->row = 0;
  if (!movie_frame_fits(r->movie, (int)h.height, (int)h.width, (int)h.channels, scan_offset(&r->s))) return;
  MovieFrame* f = frame_new((int)h.height, (int)h.width, (int)h.channels, h.max_value, (int)duration);
  if (f == nullptr) return;
  frame_clear(f);
  if (movie_append_frame(r->movie, f) != 0) {
    frame_free(f);
    return;
  }
  r->frame = f;
}

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One value of up to `digits` hexadecimal digits (any number for 0), as "%i"
// stores "0x" followed by them in an int: the low 8 bits, or all ones when the
// number exceeds the range of a long.
bool read_value(MovieScan* s, size_t digits, unsigned* low_bits) {
  const unsigned char* q = s->p;
  const unsigned char* stop = s->end;
  if (digits != 0 && (size_t)(stop - q) > digits) stop = q + digits;
  const unsigned char* start = q;
  size_t significant = 0;
  int first = 0;
  unsigned low = 0;
  for (; q < stop; q++) {
    int d = hex_value(*q);
    if (d < 0) break;
    if (significant == 0 && d != 0) first = d;
    if (significant != 0 || d != 0) significant++;
    low = ((low << 4) | (unsigned)d) & 0xFF;
  }
  s->p = q;
  if (q == start) return false;
  bool overflow = significant > 16 || (significant == 16 && first >= 8);
  *low_bits = overflow ? 0xFF : low;
  return true;
}

void read_row(XmlReader* r) {
  MovieFrame* f = r->frame;
  MovieScan* s = &r->s;
  const XmlHeader& h = r->h;
  bool stored = r->row >= 0 && r->row < f->height;
  if (h.channels != 0) {
    for (uint32_t col = 0; col < h.width; col++) {
      bool keep_col = stored && col < (uint32_t)f->width;
      unsigned char* px = keep_col ? f->values + ((size_t)r->row * f->width + col) * f->channels : nullptr;
      for (uint32_t ch = 0; ch < h.channels; ch++) {
        unsigned v = 0;
        if (!read_value(s, h.digits, &v)) goto row_done;
        if (keep_col && ch < (uint32_t)f->channels) px[ch] = (unsigned char)(v > (unsigned)f->max_value ? f->max_value : v);
      }
    }
  }
row_done:
  r->row++;
}

// A header element "name>" with its text; true when it matched.
bool read_text_element(XmlReader* r, const char* element) {
  if (!scan_literal(&r->s, element) || !scan_char(&r->s, '>')) return false;
  if (scan_until(&r->s, '<', TAG_WIDTH, r->text) == 0) return false;
  return true;
}

// "%255[A-Za-z0-9] %*[=:] %1023[^\n]" on a description's text.
bool description_pair(const char* text, char* name, char* value) {
  const char* p = text;
  size_t n = 0;
  while (n < 255 && ((*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))) {
    name[n++] = *p++;
  }
  name[n] = '\0';
  if (n == 0) return false;
  while (scan_is_space((unsigned char)*p)) p++;
  if (*p != '=' && *p != ':') return false;
  while (*p == '=' || *p == ':') p++;
  while (scan_is_space((unsigned char)*p)) p++;
  size_t v = 0;
  while (v < 1023 && *p != '\0' && *p != '\n') value[v++] = *p++;
  value[v] = '\0';
  return v > 0;
}

void read_element(XmlReader* r) {
  static const char* const INFO_ELEMENTS[] = {"title", "description", "creator", "author", "email", "url"};
  for (const char* element : INFO_ELEMENTS) {
    if (!read_text_element(r, element)) continue;
    char name[256], value[1024];
    if (strcmp(element, "description") == 0 && description_pair(r->text, name, value)) {
      movie_append_info(r->movie, name, value);
    } else {
      movie_append_info(r->movie, element, r->text);
    }
    return;
  }
  MovieScan* s = &r->s;
  if (scan_literal(s, "frame")) {
    if (scan_until(s, '>', TAG_WIDTH, r->text) > 0) {
      read_frame_tag(r);
      return;
    }
  }
  if (scan_literal(s, "row") && !scan_at_end(s)) {
    bool closed = *s->p == '>';
    s->p += scan_crlf(s) ? 2 : 1;
    if (closed && r->frame != nullptr) read_row(r);
  }
}

}  // namespace

Movie* movie_load_xml(const char* name) {
  load_reason_clear();
  if (name == nullptr) return nullptr;
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!movie_read_file(name, &data, &size)) return nullptr;
  XmlReader* r = (XmlReader*)malloc(sizeof(XmlReader));
  if (r == nullptr) {
    load_reason_set("out of memory");
    free(data);
    return nullptr;
  }
  r->s.begin = r->s.p = data;
  r->s.end = data + size;
  r->movie = nullptr;
  r->frame = nullptr;
  r->row = 0;
  for (;;) {
    const void* lt = memchr(r->s.p, '<', (size_t)(r->s.end - r->s.p));
    if (lt == nullptr) break;
    r->s.p = (const unsigned char*)lt + 1;
    if (r->movie != nullptr) {
      read_element(r);
      continue;
    }
    if (scan_literal(&r->s, "flm") && scan_until(&r->s, '>', TAG_WIDTH, r->text) > 0) {
      read_root(r);
      if (r->movie == nullptr) break;
    }
  }
  Movie* movie = r->movie;
  if (movie == nullptr) {
    load_reason_set("no root tag <flm ...> with its attributes (for instance <flm width=\"2\" height=\"1\">) in "
                    "the file's %zu bytes",
                    size);
  }
  free(r);
  free(data);
  return movie;
}
