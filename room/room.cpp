// The two lamp stores, lamp access, lamp and direction names, numeric helpers.
#include "room/room.h"

#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Keeps the lamp values in two stores of equal layout and guards access to single lamps. Content
// writes land in room_content, and room_publish copies that whole store over room_display, where
// later display writes lie on top until the next copy. The row and column tables bound lamp
// access, and the name functions clamp against them, so a parsed lamp is either valid or
// PIXEL_NONE. The stores are global and no lock is taken.
RoomBuffer room_content;
RoomBuffer room_display;

// Indexed by surface code; entry 0 is zero so that none has no size. The sizes must agree with the
// arrays of RoomBuffer, since lamp_slot uses the column count as row stride.
static const int SURFACE_COLUMNS[7] = {0, 104, 80, 104, 80, 104, 104};
static const int SURFACE_ROWS[7] = {0, 32, 32, 32, 32, 80, 80};

int surface_columns(SurfaceId s) { return s <= 6 ? SURFACE_COLUMNS[s] : 0; }

int surface_rows(SurfaceId s) { return s <= 6 ? SURFACE_ROWS[s] : 0; }

// Lets a store be read as one run of bytes: 2 * 3328 for W1 and W3, 2 * 2560 for W2 and W4 and 2 *
// 8320 for D and B make 28416.
static_assert(sizeof(RoomBuffer) == ROOM_LAMP_COUNT, "lamp stores carry no padding");

// Entry 7 marks the end, so the offset of s + 1 less that of s is the size of surface s: for W2
// 5888 - 3328 = 2560.
int room_store_offset(int s) {
  static const int OFFSETS[8] = {0,
                                 (int)offsetof(RoomBuffer, w1),
                                 (int)offsetof(RoomBuffer, w2),
                                 (int)offsetof(RoomBuffer, w3),
                                 (int)offsetof(RoomBuffer, w4),
                                 (int)offsetof(RoomBuffer, d),
                                 (int)offsetof(RoomBuffer, b),
                                 ROOM_LAMP_COUNT};
  return s >= 1 && s <= 7 ? OFFSETS[s] : 0;
}

Shade* room_buffer_surface(RoomBuffer* buf, SurfaceId s) {
  switch (s) {
    case SURFACE_W1: return buf->w1;
    case SURFACE_W2: return buf->w2;
    case SURFACE_W3: return buf->w3;
    case SURFACE_W4: return buf->w4;
    case SURFACE_D: return buf->d;
    case SURFACE_B: return buf->b;
    default: return nullptr;
  }
}

const Shade* room_buffer_surface(const RoomBuffer* buf, SurfaceId s) {
  // The cast lets both overloads share one switch; the other one only picks an address and writes
  // nothing.
  return room_buffer_surface(const_cast<RoomBuffer*>(buf), s);
}

bool pixel_valid(PixelRef p) {
  return p.surface >= 1 && p.surface <= 6 && p.x < SURFACE_COLUMNS[p.surface] &&
         p.y < SURFACE_ROWS[p.surface];
}

// The slot of p in buf, or null when p is none or off its surface.
static Shade* lamp_slot(RoomBuffer* buf, PixelRef p) {
  if (!pixel_valid(p)) return nullptr;
  // Row-major: W1/3/4 is 4 * 104 + 3 = index 419 of w1.
  return room_buffer_surface(buf, p.surface) + p.y * SURFACE_COLUMNS[p.surface] + p.x;
}

void room_set_pixel(PixelRef p, Shade v) {
  Shade* slot = lamp_slot(&room_content, p);
  if (slot) *slot = v;
}

Shade room_get_pixel(PixelRef p) {
  const Shade* slot = lamp_slot(&room_content, p);
  // An invalid lamp reads 0, the same as a dark one.
  return slot ? *slot : 0;
}

void room_set_display_pixel(PixelRef p, Shade v) {
  Shade* slot = lamp_slot(&room_display, p);
  if (slot) *slot = v;
}

Shade room_get_display_pixel(PixelRef p) {
  const Shade* slot = lamp_slot(&room_display, p);
  return slot ? *slot : 0;
}

void room_publish() { memcpy(&room_display, &room_content, sizeof(RoomBuffer)); }

static const char* const SURFACE_CODES[7] = {"?", "W1", "W2", "W3", "W4", "D", "B"};

void pixel_format(PixelRef p, char* out) {
  if (p.surface < 1 || p.surface > 6) {
    strcpy(out, "?/?/?");
    return;
  }
  int x = clamp_int(p.x, 0, SURFACE_COLUMNS[p.surface] - 1);
  int y = clamp_int(p.y, 0, SURFACE_ROWS[p.surface] - 1);
  // The clamped name is at most "W1/103/31" or "D/103/79": 9 characters and the NUL.
  char text[32];
  int n = snprintf(text, sizeof text, "%s/%d/%d", SURFACE_CODES[p.surface], x, y);
  memcpy(out, text, (size_t)n + 1);
}

// A decimal number read like atoi, but saturating at the int range instead of
// overflowing on very long digit strings.
static int read_number(const char* text) {
  // Reading stops at the first character after the digits, so "12/5" gives 12; text without a
  // number gives 0.
  long v = strtol(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return (int)v;
}

// The surface named by the first naming character before the first slash.
static SurfaceId surface_from_name(const char* begin, const char* slash) {
  // Characters that name nothing, such as the W of "W3", are passed over.
  for (const char* c = begin; c < slash; c++) {
    switch (*c) {
      case '1': return SURFACE_W1;
      case '2': return SURFACE_W2;
      case '3': return SURFACE_W3;
      case '4': return SURFACE_W4;
      case 'B': case 'b': case 'F': case 'f': return SURFACE_B;
      case 'C': case 'c': case 'D': case 'd': return SURFACE_D;
      default: break;
    }
  }
  return SURFACE_NONE;
}

PixelRef pixel_parse(const char* text) {
  if (!text) return PIXEL_NONE;
  const char* slash1 = strchr(text, '/');
  if (!slash1) return PIXEL_NONE;
  const char* slash2 = strchr(slash1 + 1, '/');
  if (!slash2) return PIXEL_NONE;
  SurfaceId s = surface_from_name(text, slash1);
  if (s == SURFACE_NONE) return PIXEL_NONE;
  PixelRef p;
  p.surface = s;
  // Clamped before the cast, so a negative or huge number cannot wrap: "W2/95/-3" becomes W2/79/0.
  p.x = (uint16_t)clamp_int(read_number(slash1 + 1), 0, SURFACE_COLUMNS[s] - 1);
  p.y = (uint16_t)clamp_int(read_number(slash2 + 1), 0, SURFACE_ROWS[s] - 1);
  return p;
}

void direction_format(Direction d, char* out) {
  const char* name;
  switch (d) {
    case DIR_DOWNLEFT: name = "downleft"; break;
    case DIR_DOWN: name = "down"; break;
    case DIR_DOWNRIGHT: name = "downright"; break;
    case DIR_LEFT: name = "left"; break;
    case DIR_RIGHT: name = "right"; break;
    case DIR_UPLEFT: name = "upleft"; break;
    case DIR_UP: name = "up"; break;
    case DIR_UPRIGHT: name = "upright"; break;
    default: name = "???"; break;
  }
  strcpy(out, name);
}

struct DirectionName {
  const char* name;
  Direction dir;
};

// Compound names come first: "down" would otherwise match "downleft".
static const DirectionName DIRECTION_NAMES[] = {
    {"downleft", DIR_DOWNLEFT}, {"leftdown", DIR_DOWNLEFT},
    {"downright", DIR_DOWNRIGHT}, {"rightdown", DIR_DOWNRIGHT},
    {"upleft", DIR_UPLEFT}, {"leftup", DIR_UPLEFT},
    {"upright", DIR_UPRIGHT}, {"rightup", DIR_UPRIGHT},
    {"down", DIR_DOWN}, {"left", DIR_LEFT}, {"right", DIR_RIGHT}, {"up", DIR_UP},
};

Direction direction_parse(const char* text) {
  if (!text) return DIR_NONE;
  for (const DirectionName& n : DIRECTION_NAMES) {
    // Only the length of the table name is compared, ignoring case, so text after it does not
    // matter: "Upward" gives DIR_UP.
    if (strncasecmp(text, n.name, strlen(n.name)) == 0) return n.dir;
  }
  return DIR_NONE;
}

int clamp_int(int v, int lo, int hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

double clamp_double(double v, double lo, double hi) {
  if (!(v >= lo)) v = lo;  // also catches NaN
  if (v > hi) v = hi;
  return v;
}

// For positive b and negative a the fraction is shifted up by one: a = -1, b = 4 gives q = -0.25,
// t = 0 and 4 * 0.75 = 3.
double float_mod(double a, double b) {
  double q = a / b;
  double t = std::trunc(q);
  if (a >= 0) return b * (q - t);
  return b * (q - t + 1);
}
