// Argument cursor for command lines.
#include "command/args.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"

// Reads typed values straight from the command line through a cursor, without copying or changing
// the text. args_begin places the cursor behind the keyword, args_next_word moves it on, and the
// readers leave it where it is, so a handler must advance between words.
static char lower_char(char ch) {
  unsigned char u = static_cast<unsigned char>(ch);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u - 'A' + 'a');
  return ch;
}

// The NUL test keeps a short text from being read past its end. Only text is folded to lower case,
// so a capital in word could not match.
bool args_prefix_match(const char* text, const char* word, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '\0') return false;
    if (lower_char(text[i]) != word[i]) return false;
  }
  return true;
}

static char* skip_blanks(char* p) {
  while (*p == ' ') ++p;
  return p;
}

ArgCursor args_begin(char* line, size_t keyword_length) {
  ArgCursor c;
  c.pos = skip_blanks(line + keyword_length);
  return c;
}

void args_next_word(ArgCursor* c) {
  char* p = c->pos;
  while (*p != '\0' && *p != ' ') ++p;
  c->pos = skip_blanks(p);
}

bool args_at_end(const ArgCursor* c) { return *c->pos == '\0'; }

// atoi reading without its undefined overflow: values beyond int saturate.
static int read_int(const char* text) {
  // Text without a leading number reads as 0. Where long is wider than int, 3000000000 gets past
  // strtol and is cut to INT_MAX below.
  long v = std::strtol(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int args_int(const ArgCursor* c, int lo, int hi) { return clamp_int(read_int(c->pos), lo, hi); }

double args_real(const ArgCursor* c, double lo, double hi) {
  return clamp_double(std::strtod(c->pos, nullptr), lo, hi);
}

ArgSwitch args_switch(const ArgCursor* c) {
  if (args_prefix_match(c->pos, "on", 2)) return ARG_SWITCH_ON;
  if (args_prefix_match(c->pos, "off", 3)) return ARG_SWITCH_OFF;
  return ARG_SWITCH_NEITHER;
}

double args_time(const ArgCursor* c) {
  if (args_prefix_match(c->pos, "time", 4)) return clock_now();
  return args_real(c, -86400.0, 86400.0);
}

// The first match wins, even inside a longer word. Without a match *value is untouched, so callers
// can preload it with the current setting.
bool args_named(const ArgCursor* c, const char* key, double lo, double hi, double* value) {
  size_t n = std::strlen(key);
  for (const char* p = c->pos; *p != '\0'; ++p) {
    if (args_prefix_match(p, key, n)) {
      *value = clamp_double(std::strtod(p + n, nullptr), lo, hi);
      return true;
    }
  }
  return false;
}

PixelRef args_pixel(const ArgCursor* c) { return pixel_parse(c->pos); }

Direction args_direction(const ArgCursor* c) { return direction_parse(c->pos); }

char* args_rest(const ArgCursor* c) { return c->pos; }
