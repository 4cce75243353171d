#include "render/view_net.h"

#include <GL/gl.h>

#include "platform/window_config.h"
#include "render/guides.h"
#include "render/net_layout.h"
#include "render/view.h"
#include "render/view_gl.h"

// A corner at surface column edge u and row edge v: unit 0 picks the lamp's
// texel, unit 1 repeats the pixel texture once per lamp.
static void net_vertex(const NetFit& fit, const NetPiece& piece, double u, double v, int height) {
  double x, y;
  net_point(piece, u, v, &x, &y);
  glMultiTexCoord2d(GL_TEXTURE0, u / ROOM_TEXTURE_WIDTH_TEXELS, v / height);
  glMultiTexCoord2d(GL_TEXTURE1, u, v);
  glVertex2d(fit.left + x * fit.scale, fit.top + y * fit.scale);
}

static void net_draw_piece(const NetFit& fit, const NetPiece& piece) {
  const double columns = surface_columns(piece.surface);
  const double first = piece.first_row;
  const double last = piece.first_row + piece.rows;
  const int height = room_texture_height(piece.surface);
  glBindTexture(GL_TEXTURE_2D, room_texture_name(piece.surface));
  glBegin(GL_QUADS);
  net_vertex(fit, piece, 0, first, height);
  net_vertex(fit, piece, columns, first, height);
  net_vertex(fit, piece, columns, last, height);
  net_vertex(fit, piece, 0, last, height);
  glEnd();
}

void view_net_draw() {
  // Window pixels with y down; depth 0 maps to the middle of the depth range,
  // behind the console and in front of the background.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, window_config.width, window_config.height, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  const NetFit fit = net_fit(window_config.width, window_config.height);
  view_room_textures_update();
  view_pixel_texture_unit(true);
  glColor3f(1.0f, 1.0f, 1.0f);
  for (const NetPiece& piece : NET_PIECES) net_draw_piece(fit, piece);
  view_pixel_texture_unit(false);
  guides_draw_net();
}
