// velora-room-map: draws the room unfolded as seen from inside (docs/room-map.png
// of the README) from the room model itself. Every lamp's place in the picture
// comes from walking the room with room_step: the walls W1 to W4 along one row
// to the right, the ceiling D by stepping up from W1 and the floor B by stepping
// down from it. Sample text is written "right" on each surface with text_draw,
// the start pose and the x and y axes come from the camera and the floor lamp
// under it (tracking_centre), so the picture shows what the program does. The
// ceiling is unfolded upwards from W1, so what it shows is what one sees
// facing W1 and looking up: text reads the right way round there too.
//   velora-room-map OUT.png
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "effects/tracking.h"
#include "image/png_write.h"
#include "render/camera.h"
#include "room/font.h"
#include "room/room.h"
#include "room/step.h"
#include "room/text.h"

namespace {

const int S = 4;          // picture pixels per lamp
const int NET_W = 368;    // lamps: the four walls side by side
const int GAP = 5;        // lamps of space at each fold, so the corners stay apart
const int NET_H = 192 + 2 * GAP;  // ceiling 80 + walls 32 + floor 80
const int MARGIN = 24;
const int WIDTH = NET_W * S + 2 * MARGIN;
const int HEIGHT = NET_H * S + 2 * MARGIN;
const int WALL_TOP = 80 + GAP;  // net row of wall row 0

struct Rgb {
  unsigned char r, g, b;
};

const Rgb WHITE = {255, 255, 255};
const Rgb RED = {230, 40, 40};
const Rgb ORANGE = {255, 160, 0};
const Rgb CYAN = {0, 200, 230};
const Rgb YELLOW = {255, 230, 60};
const Rgb GREEN = {60, 220, 90};
const Rgb BACKDROP = {24, 28, 36};

struct NetPos {
  int x, y;  // lamp column and row of the net; -1 when not placed
};

std::vector<Rgb> picture(WIDTH * HEIGHT, BACKDROP);
NetPos net[7][104][80];

void put(int x, int y, Rgb c) {
  if (x >= 0 && y >= 0 && x < WIDTH && y < HEIGHT) picture[y * WIDTH + x] = c;
}

// The picture pixel at the centre of a lamp.
void lamp_centre(PixelRef p, double* x, double* y) {
  NetPos n = net[p.surface][p.x][p.y];
  *x = MARGIN + n.x * S + S / 2.0;
  *y = MARGIN + n.y * S + S / 2.0;
}

void place(PixelRef p, int x, int y) {
  if (p.surface == SURFACE_NONE) return;
  net[p.surface][p.x][p.y] = NetPos{x, y};
}

// Walks a run of n lamps from p along d, placing lamp k at (x0 + k dx, y0 + k dy).
void walk(PixelRef p, Direction d, int n, int x0, int y0, int dx, int dy) {
  for (int k = 0; k < n; ++k) {
    place(p, x0 + k * dx, y0 + k * dy);
    room_step(p, d, &p, &d);
  }
}

void unfold() {
  memset(net, 0xff, sizeof net);
  for (int r = 0; r < 32; ++r) walk(PixelRef{SURFACE_W1, 0, (uint16_t)r}, DIR_RIGHT, NET_W, 0, WALL_TOP + r, 1, 0);
  for (int c = 0; c < 104; ++c) {
    PixelRef p;
    Direction d;
    room_step(PixelRef{SURFACE_W1, (uint16_t)c, 0}, DIR_UP, &p, &d);
    walk(p, d, 80, c, WALL_TOP - GAP - 1, 0, -1);
    room_step(PixelRef{SURFACE_W1, (uint16_t)c, 31}, DIR_DOWN, &p, &d);
    walk(p, d, 80, c, WALL_TOP + 32 + GAP, 0, 1);
  }
}

// Grey lamps with a dark gap between them; a faint line every 8 lamps.
void draw_lamps() {
  static const Shade BASE[7] = {0, 120, 95, 120, 95, 70, 70};
  for (int s = SURFACE_W1; s <= SURFACE_B; ++s) {
    for (int y = 0; y < surface_rows((SurfaceId)s); ++y) {
      for (int x = 0; x < surface_columns((SurfaceId)s); ++x) {
        PixelRef p = {(uint8_t)s, (uint16_t)x, (uint16_t)y};
        room_set_pixel(p, (Shade)(BASE[s] + ((x % 8 == 0 || y % 8 == 0) ? 18 : 0)));
      }
    }
  }
  const char* const SAMPLE[7] = {"", "W1 Text", "W2 Text", "W3 Text", "W4 Text", "D Text", "B Text"};
  for (int s = SURFACE_W1; s <= SURFACE_B; ++s) {
    // On D down points towards W1, so the glyphs hang from row 24 towards row 10.
    const uint16_t row = s == SURFACE_D ? 24 : 10;
    text_draw(SAMPLE[s], PixelRef{(uint8_t)s, 14, row}, DIR_RIGHT, 240, COLOR_TRANSPARENT, DRAW_CONTENT);
  }
  for (int s = SURFACE_W1; s <= SURFACE_B; ++s) {
    for (int y = 0; y < surface_rows((SurfaceId)s); ++y) {
      for (int x = 0; x < surface_columns((SurfaceId)s); ++x) {
        PixelRef p = {(uint8_t)s, (uint16_t)x, (uint16_t)y};
        NetPos n = net[s][x][y];
        const Shade v = room_get_pixel(p);
        for (int j = 0; j < S - 1; ++j) {
          for (int i = 0; i < S - 1; ++i) put(MARGIN + n.x * S + i, MARGIN + n.y * S + j, Rgb{v, v, v});
        }
      }
    }
  }
}

void line(double x0, double y0, double x1, double y1, Rgb c, int thick) {
  const double len = std::hypot(x1 - x0, y1 - y0);
  const int steps = (int)len * 2 + 1;
  for (int k = 0; k <= steps; ++k) {
    const double t = (double)k / steps;
    const int x = (int)std::lround(x0 + (x1 - x0) * t);
    const int y = (int)std::lround(y0 + (y1 - y0) * t);
    for (int j = 0; j < thick; ++j) {
      for (int i = 0; i < thick; ++i) put(x + i - thick / 2, y + j - thick / 2, c);
    }
  }
}

void arrow(double x0, double y0, double x1, double y1, Rgb c) {
  line(x0, y0, x1, y1, c, 3);
  const double a = std::atan2(y1 - y0, x1 - x0);
  for (double turn : {2.6, -2.6}) line(x1, y1, x1 + 12 * std::cos(a + turn), y1 + 12 * std::sin(a + turn), c, 3);
}

// Text in the program's font, k picture pixels per dot, with a dark outline.
void label(int x, int y, const char* text, Rgb c, int k) {
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; text[i] != '\0'; ++i) {
      const unsigned char* glyph = FONT_GLYPHS[(unsigned char)text[i]];
      for (int r = 0; r < 15; ++r) {
        for (int b = 0; b < 8; ++b) {
          if (!(glyph[r] & (0x80 >> b))) continue;
          const int px = x + (i * 8 + b) * k, py = y + r * k;
          for (int j = -pass + 1; j < k + 1 - pass; ++j) {
            for (int q = -pass + 1; q < k + 1 - pass; ++q) {
              if (pass == 0) {
                for (int o = -1; o <= 1; ++o) put(px + q + o, py + j, BACKDROP), put(px + q, py + j + o, BACKDROP);
              } else {
                put(px + q, py + j, c);
              }
            }
          }
        }
      }
    }
  }
}

// A label whose left edge starts at lamp p, centred on it vertically.
void label_at(PixelRef p, const char* text, Rgb c, int k) {
  double x, y;
  lamp_centre(p, &x, &y);
  label((int)x, (int)y - 15 * k / 2, text, c, k);
}

// Lamp (0, 0) of each surface in red, with arrows along its first row (the
// columns) and its first column (the rows), all placed by the unfolding.
void draw_origins() {
  static const char* const NAME[7] = {"", "W1", "W2", "W3", "W4", "D  ceiling", "B  floor"};
  for (int s = SURFACE_W1; s <= SURFACE_B; ++s) {
    double x0, y0, cx, cy, rx, ry;
    lamp_centre(PixelRef{(uint8_t)s, 0, 0}, &x0, &y0);
    lamp_centre(PixelRef{(uint8_t)s, 14, 0}, &cx, &cy);
    lamp_centre(PixelRef{(uint8_t)s, 0, 8}, &rx, &ry);
    arrow(x0, y0, cx, cy, ORANGE);
    arrow(x0, y0, rx, ry, CYAN);
    for (int j = -4; j <= 4; ++j) {
      for (int i = -4; i <= 4; ++i) put((int)x0 + i, (int)y0 + j, RED);
    }
    // The labels sit inside the surface, placed at lamps like the arrows.
    const bool wall = s <= SURFACE_W4;
    const uint16_t columns = (uint16_t)surface_columns((SurfaceId)s), rows = (uint16_t)surface_rows((SurfaceId)s);
    label_at(PixelRef{(uint8_t)s, (uint16_t)(wall ? columns - 24 : columns - 44), (uint16_t)(wall ? rows - 6 : rows - 10)},
             NAME[s], YELLOW, 2);
    label_at(PixelRef{(uint8_t)s, 17, 2}, "column", ORANGE, 1);
    label_at(PixelRef{(uint8_t)s, 2, 10}, "row", CYAN, 1);
    label_at(PixelRef{(uint8_t)s, 4, 4}, "0/0", RED, 1);
  }
}

// The start pose on the floor, and the axes x and y as the camera moves over it.
void draw_pose_and_axes(char* pose_text, size_t n) {
  camera_reset();
  const Vec3 start = camera_position, front = camera_front;
  double sx, sy, xx, xy, yx, yy, fx, fy;
  lamp_centre(tracking_centre(), &sx, &sy);
  camera_position = vec3_add(start, vec3_set(2.8, 0, 0));
  lamp_centre(tracking_centre(), &xx, &xy);
  camera_position = vec3_add(start, vec3_set(0, 2.8, 0));
  lamp_centre(tracking_centre(), &yx, &yy);
  camera_position = vec3_combine(1, start, 2.1, front);
  lamp_centre(tracking_centre(), &fx, &fy);
  camera_position = start;
  arrow(sx, sy, xx, xy, WHITE);
  arrow(sx, sy, yx, yy, WHITE);
  arrow(sx, sy, fx, fy, GREEN);
  label((int)xx + 6, (int)xy - 8, "x", WHITE, 2);
  label((int)yx - 36, (int)yy - 4, "y", WHITE, 2);
  label((int)fx + 8, (int)fy - 2, "Front", GREEN, 1);
  for (int j = -6; j <= 6; ++j) {
    for (int i = -6; i <= 6; ++i) {
      if (i * i + j * j <= 36) put((int)sx + i, (int)sy + j, GREEN);
    }
  }
  label((int)sx + 10, (int)sy + 8, "start", GREEN, 1);
  // z: up the walls, towards the ceiling.
  double zx, zy, tx, ty;
  lamp_centre(PixelRef{SURFACE_W1, 100, 28}, &zx, &zy);
  lamp_centre(PixelRef{SURFACE_W1, 100, 6}, &tx, &ty);
  arrow(zx, zy, tx, ty, WHITE);
  label((int)tx - 30, (int)ty - 2, "z", WHITE, 2);
  snprintf(pose_text, n, "start pose: Pos (%g, %g, %g), Front (%g, %g, %g)", start.x, start.y, start.z, front.x,
           front.y, front.z);
}

void draw_legend(const char* pose_text) {
  const int x = MARGIN + 112 * S;
  const char* const TOP[] = {
      "The room unfolded, seen from inside.",
      "Walls W1 W2 W3 W4 in order round the room: columns",
      "run right, rows down, row 0 along the ceiling.",
      "Ceiling D folded up from W1, floor B down from it.",
      "On D the rows count away from W1, but down points",
      "towards W1 (the row falls) and up away from it.",
      "Text written right (the samples) reads the right",
      "way round everywhere; on D facing W1, looking up.",
  };
  const char* const BOTTOM[] = {
      "Axes of Pos and Front: x from W4 to W2, y from W3",
      "to W1, z from the floor up to the ceiling.",
      "",
      "red: lamp 0/0   orange: columns   cyan: rows",
  };
  int y = MARGIN + 6;
  for (const char* t : TOP) label(x, (y += 32) - 32, t, WHITE, 2);
  y = MARGIN + (WALL_TOP + 32 + GAP) * S + 40;
  label(x, y, pose_text, GREEN, 2);
  y += 32;
  for (const char* t : BOTTOM) label(x, (y += 32) - 32, t, WHITE, 2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: velora-room-map OUT.png\n");
    return 2;
  }
  unfold();
  draw_lamps();
  draw_origins();
  char pose[128];
  draw_pose_and_axes(pose, sizeof pose);
  draw_legend(pose);
  std::vector<unsigned char> rgb(picture.size() * 3);
  for (size_t i = 0; i < picture.size(); ++i) {
    rgb[3 * i] = picture[i].r;
    rgb[3 * i + 1] = picture[i].g;
    rgb[3 * i + 2] = picture[i].b;
  }
  std::vector<unsigned char> png;
  if (!png_encode_rgb(rgb.data(), WIDTH, HEIGHT, &png)) return 1;
  FILE* f = fopen(argv[1], "wb");
  if (f == nullptr || fwrite(png.data(), 1, png.size(), f) != png.size() || fclose(f) != 0) {
    fprintf(stderr, "velora-room-map: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
