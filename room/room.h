// The room model: six surfaces of lamps, two lamp stores, lamp names and directions.
// Owns room_content (what stays on the lamps) and room_display (what is drawn).
// Every content writer, the overlays and the renderer go through this module;
// stepping across edges lives in room/step.h, shapes in room/draw.h, text in room/text.h.
#pragma once
#include <cstdint>

typedef uint8_t SurfaceId;  // 1..6; 0 is none, above 6 invalid
typedef uint8_t Direction;  // keypad code 1..9 without 5; 0 none
typedef uint8_t Shade;      // lamp value 0..255

enum {
  SURFACE_NONE = 0,
  SURFACE_W1 = 1,
  SURFACE_W2 = 2,
  SURFACE_W3 = 3,
  SURFACE_W4 = 4,
  SURFACE_D = 5,  // ceiling
  SURFACE_B = 6,  // floor
};

enum {
  DIR_NONE = 0,
  DIR_DOWNLEFT = 1,
  DIR_DOWN = 2,
  DIR_DOWNRIGHT = 3,
  DIR_LEFT = 4,
  DIR_RIGHT = 6,
  DIR_UPLEFT = 7,
  DIR_UP = 8,
  DIR_UPRIGHT = 9,
};

const int SURFACE_COUNT = 6;
const int ROOM_LAMP_COUNT = 28416;
// A colour that may be transparent is 16 bits wide; 256 and above leave a lamp unchanged.
const uint16_t COLOR_TRANSPARENT = 256;

struct PixelRef {
  uint8_t surface;  // SurfaceId; 0 means none
  uint16_t x;       // column
  uint16_t y;       // row
};

const PixelRef PIXEL_NONE = {0, 0, 0};

// One shade per lamp, six row-major arrays (row stride = the surface's column count).
struct RoomBuffer {
  Shade w1[32 * 104];
  Shade w2[32 * 80];
  Shade w3[32 * 104];
  Shade w4[32 * 80];
  Shade d[80 * 104];
  Shade b[80 * 104];
};

extern RoomBuffer room_content;
extern RoomBuffer room_display;

// Columns and rows of a surface; 0 for none or an invalid surface.
int surface_columns(SurfaceId s);
int surface_rows(SurfaceId s);
// Where surface s (1..6) begins in a RoomBuffer read as ROOM_LAMP_COUNT bytes
// (store order: W1, W2, W3, W4, D, B), ROOM_LAMP_COUNT for 7 (the end), 0 otherwise.
int room_store_offset(int s);
// The row-major array of surface s in buf, or null for none or an invalid surface.
Shade* room_buffer_surface(RoomBuffer* buf, SurfaceId s);
const Shade* room_buffer_surface(const RoomBuffer* buf, SurfaceId s);
// True when p names a lamp inside its surface.
bool pixel_valid(PixelRef p);

void room_set_pixel(PixelRef p, Shade v);
Shade room_get_pixel(PixelRef p);
void room_set_display_pixel(PixelRef p, Shade v);
Shade room_get_display_pixel(PixelRef p);
void room_publish();

// Names: "W1/3/4", "D/7/9", "?/?/?"; out holds at least 10 bytes.
void pixel_format(PixelRef p, char* out);
PixelRef pixel_parse(const char* text);
void direction_format(Direction d, char* out);
Direction direction_parse(const char* text);

int clamp_int(int v, int lo, int hi);
double clamp_double(double v, double lo, double hi);
double float_mod(double a, double b);
