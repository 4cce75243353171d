#include "render/guides.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "platform/window_config.h"
#include "render/net_layout.h"
#include "render/view.h"
#include "render/view_gl.h"
#include "render/view_kind.h"
#include "room/font.h"

static const float GUIDE_RED = 1.0f;
static const float GUIDE_GREEN = 0.55f;
static const float GUIDE_BLUE = 0.0f;
static const float GRID_ALPHA = 0.4f;

static void guide_colour(bool outline) {
  glColor4f(GUIDE_RED, GUIDE_GREEN, GUIDE_BLUE, outline ? 1.0f : GRID_ALPHA);
}

// Every line lands on depth 0 and passes GL_LESS against the lamps and the
// background but not against the console square, which lies at depth 0 too.
static void guides_begin() {
  glDisable(GL_TEXTURE_2D);
  glDepthRange(0.0, 0.0);
  glDepthFunc(GL_LESS);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(1.0f);
}

static void guides_end() {
  glLineWidth(1.5f);
  glDisable(GL_BLEND);
  glDepthFunc(GL_LEQUAL);
  glDepthRange(0.0, 1.0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, PIXEL_TEXTURE);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

static bool is_outline(double e, double size) { return e == 0.0 || e == size; }

static void room_line(SurfaceId s, double u0, double v0, double u1, double v1) {
  const Vec3 a = view_surface_point(s, u0, v0);
  const Vec3 b = view_surface_point(s, u1, v1);
  glVertex3d(a.x, a.y, a.z);
  glVertex3d(b.x, b.y, b.z);
}

// One pass draws either the faint grid or the outlines, so the outlines come
// last. Every surface size is a multiple of GUIDE_SPACING.
static void room_surface_lines(SurfaceId s, bool outline) {
  const double columns = surface_columns(s);
  const double rows = surface_rows(s);
  for (double u = 0; u <= columns; u += GUIDE_SPACING) {
    if (is_outline(u, columns) == outline) room_line(s, u, 0, u, rows);
  }
  for (double v = 0; v <= rows; v += GUIDE_SPACING) {
    if (is_outline(v, rows) == outline) room_line(s, 0, v, columns, v);
  }
}

void guides_draw_room(unsigned hidden) {
  guides_begin();
  for (int pass = 0; pass < 2; ++pass) {
    guide_colour(pass == 1);
    glBegin(GL_LINES);
    for (int s = SURFACE_W1; s <= SURFACE_B; ++s) {
      if (!(hidden & (1u << (s - 1)))) room_surface_lines((SurfaceId)s, pass == 1);
    }
    glEnd();
  }
  guides_end();
}

// Net lines are quads one pixel wide with pixel-aligned edges, so each covers
// exactly the pixels meant whatever the line rasteriser does. A quad covers the
// pixels whose centres lie in [a, b): the first pixel after edge a is
// ceil(a - 0.5), the last one before edge b is ceil(b - 0.5) - 1.
static int first_pixel(double edge) { return (int)std::ceil(edge - 0.5 - 1e-9); }
static int last_pixel(double edge) { return first_pixel(edge) - 1; }

// Pixels x0..x1 by y0..y1, both inclusive.
static void pixel_rect(int x0, int y0, int x1, int y1) {
  glVertex2i(x0, y0);
  glVertex2i(x1 + 1, y0);
  glVertex2i(x1 + 1, y1 + 1);
  glVertex2i(x0, y1 + 1);
}

// The window pixel of net point (x, y): the first one after it both ways.
static void net_pixel(const NetFit& fit, double x, double y, int* px, int* py) {
  *px = first_pixel(fit.left + x * fit.scale);
  *py = first_pixel(fit.top + y * fit.scale);
}

// The grid line at column edge u (or row edge v) of a piece, across the piece.
static void net_grid_line(const NetFit& fit, const NetPiece& piece, double u0, double v0, double u1, double v1) {
  double xa, ya, xb, yb;
  net_point(piece, u0, v0, &xa, &ya);
  net_point(piece, u1, v1, &xb, &yb);
  int x0, y0, x1, y1;
  net_pixel(fit, std::fmin(xa, xb), std::fmin(ya, yb), &x0, &y0);
  net_pixel(fit, std::fmax(xa, xb), std::fmax(ya, yb), &x1, &y1);
  if (x0 == x1) {
    pixel_rect(x0, y0, x0, y1 - 1);
  } else {
    pixel_rect(x0, y0, x1 - 1, y0);
  }
}

static void net_piece_grid(const NetFit& fit, const NetPiece& piece) {
  const int columns = surface_columns(piece.surface);
  const int first = piece.first_row;
  const int last = piece.first_row + piece.rows;
  for (int u = GUIDE_SPACING; u < columns; u += GUIDE_SPACING) net_grid_line(fit, piece, u, first, u, last);
  for (int v = first + GUIDE_SPACING; v < last; v += GUIDE_SPACING) net_grid_line(fit, piece, 0, v, columns, v);
}

// The outline on the piece's own border pixels: its first and last pixel rows
// and columns.
static void net_piece_outline(const NetFit& fit, const NetPiece& piece) {
  double xa, ya, xb, yb;
  net_point(piece, 0, piece.first_row, &xa, &ya);
  net_point(piece, surface_columns(piece.surface), piece.first_row + piece.rows, &xb, &yb);
  const int left = first_pixel(fit.left + std::fmin(xa, xb) * fit.scale);
  const int right = last_pixel(fit.left + std::fmax(xa, xb) * fit.scale);
  const int top = first_pixel(fit.top + std::fmin(ya, yb) * fit.scale);
  const int bottom = last_pixel(fit.top + std::fmax(ya, yb) * fit.scale);
  pixel_rect(left, top, right, top);
  pixel_rect(left, bottom, right, bottom);
  pixel_rect(left, top, left, bottom);
  pixel_rect(right, top, right, bottom);
}

static const char* const SURFACE_LABELS[SURFACE_COUNT] = {"W1", "W2", "W3", "W4", "D", "B"};

// The font's glyph turned bottom row first, as glBitmap reads it.
static void label_glyph(unsigned char code, unsigned char out[FONT_HEIGHT]) {
  for (int i = 0; i < FONT_HEIGHT; ++i) out[i] = FONT_GLYPHS[code][FONT_HEIGHT - 1 - i];
}

// Text centred on window point (x, y) (y down), in the current colour.
static void net_text(const char* text, double x, double y) {
  const double width = FONT_WIDTH * (double)strlen(text);
  glRasterPos2d(std::floor(x - width / 2.0), std::floor(y + FONT_HEIGHT / 2.0));
  for (const char* c = text; *c; ++c) {
    unsigned char glyph[FONT_HEIGHT];
    label_glyph((unsigned char)*c, glyph);
    glBitmap(FONT_WIDTH, FONT_HEIGHT, 0.0f, 0.0f, (float)FONT_WIDTH, 0.0f, glyph);
  }
}

static void net_piece_label(const NetFit& fit, const NetPiece& piece) {
  double xa, ya, xb, yb;
  net_point(piece, 0, piece.first_row, &xa, &ya);
  net_point(piece, surface_columns(piece.surface), piece.first_row + piece.rows, &xb, &yb);
  const double x = fit.left + (xa + xb) / 2.0 * fit.scale;
  const double y = fit.top + (ya + yb) / 2.0 * fit.scale;
  const char* label = SURFACE_LABELS[piece.surface - SURFACE_W1];
  glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
  net_text(label, x + 1.0, y + 1.0);
  guide_colour(true);
  net_text(label, x, y);
}

void guides_draw_net() {
  const NetFit fit = net_fit(window_config.width, window_config.height);
  guides_begin();
  if (view_guides) {
    guide_colour(false);
    glBegin(GL_QUADS);
    for (const NetPiece& piece : NET_PIECES) net_piece_grid(fit, piece);
    glEnd();
  }
  guide_colour(true);
  glBegin(GL_QUADS);
  for (const NetPiece& piece : NET_PIECES) net_piece_outline(fit, piece);
  glEnd();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (const NetPiece& piece : NET_PIECES) net_piece_label(fit, piece);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  guides_end();
}
