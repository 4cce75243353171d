// One frame of the view: background tiles, the console square and the lamps of
// room_display seen from the camera, drawn either as one quad per surface with
// the lamps in a grey texture (one texel each) and the pixel texture repeated
// once per lamp on a second texture unit, or as one textured quad per lamp.
#include "render/view_gl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/window_config.h"
#include "console/console.h"
#include "console/console_display.h"
#include "render/console_texture.h"
#include "render/view.h"
#include "render/view_mode.h"
#include "render/view_kind.h"
#include "render/view_net.h"
#include "render/guides.h"

// Where a surface's lamps lie: the corner P of lamp (0, 0), the column step C
// and row step R that span each lamp, and the step from one row's start corner
// to the next. On the ceiling the rows run towards W3 while R points back to W1
// (so the pixel texture keeps its orientation), hence the separate row advance.
struct SurfacePlacement {
  SurfaceId surface;
  Vec3 origin;
  Vec3 column_step;
  Vec3 row_step;
  Vec3 row_advance;
};

static const double P = LAMP_PITCH;
static const SurfacePlacement SURFACE_PLACEMENT[SURFACE_COUNT] = {
    {SURFACE_W1, {0.0, ROOM_SIZE_Y, ROOM_SIZE_Z}, {P, 0, 0}, {0, 0, -P}, {0, 0, -P}},
    {SURFACE_W2, {ROOM_SIZE_X, ROOM_SIZE_Y, ROOM_SIZE_Z}, {0, -P, 0}, {0, 0, -P}, {0, 0, -P}},
    {SURFACE_W3, {ROOM_SIZE_X, 0.0, ROOM_SIZE_Z}, {-P, 0, 0}, {0, 0, -P}, {0, 0, -P}},
    {SURFACE_W4, {0.0, 0.0, ROOM_SIZE_Z}, {0, P, 0}, {0, 0, -P}, {0, 0, -P}},
    {SURFACE_D, {0.0, ROOM_SIZE_Y - P, ROOM_SIZE_Z}, {P, 0, 0}, {0, P, 0}, {0, -P, 0}},
    {SURFACE_B, {0.0, ROOM_SIZE_Y, 0.0}, {P, 0, 0}, {0, -P, 0}, {0, -P, 0}},
};

static ViewSwap view_swap = nullptr;

void view_set_swap(ViewSwap swap) { view_swap = swap; }

static const float SHADE_SCALE = 1.0f / 255.0f;

void view_draw_lamp(Vec3 p, Vec3 c, Vec3 r, Shade v) {
  const float grey = v * SHADE_SCALE;
  glColor3f(grey, grey, grey);
  glBegin(GL_QUADS);
  glTexCoord2d(0.0, 0.0);
  glVertex3d(p.x, p.y, p.z);
  glTexCoord2d(1.0, 0.0);
  glVertex3d(p.x + c.x, p.y + c.y, p.z + c.z);
  glTexCoord2d(1.0, 1.0);
  glVertex3d(p.x + c.x + r.x, p.y + c.y + r.y, p.z + c.z + r.z);
  glTexCoord2d(0.0, 1.0);
  glVertex3d(p.x + r.x, p.y + r.y, p.z + r.z);
  glEnd();
}

void view_draw_room() {
  for (const SurfacePlacement& s : SURFACE_PLACEMENT) {
    const int columns = surface_columns(s.surface);
    const int rows = surface_rows(s.surface);
    const Shade* shades = room_buffer_surface(&room_display, s.surface);
    Vec3 row_start = s.origin;
    for (int r = 0; r < rows; ++r) {
      Vec3 corner = row_start;
      const Shade* row = shades + r * columns;
      for (int c = 0; c < columns; ++c) {
        view_draw_lamp(corner, s.column_step, s.row_step, row[c]);
        corner = vec3_add(corner, s.column_step);
      }
      row_start = vec3_add(row_start, s.row_advance);
    }
  }
}

// The grey images of the surfaces: power-of-two textures (as OpenGL 1.x wants)
// whose upper left columns x rows texels are the lamps, row 0 first.
static const int ROOM_TEXTURE_WIDTH = ROOM_TEXTURE_WIDTH_TEXELS;

int room_texture_height(SurfaceId s) { return surface_rows(s) > 32 ? 128 : 32; }

unsigned room_texture_name(SurfaceId s) { return ROOM_TEXTURE_FIRST + (unsigned)(s - SURFACE_W1); }

Vec3 view_surface_point(SurfaceId surface, double u, double v) {
  const SurfacePlacement& s = SURFACE_PLACEMENT[surface - SURFACE_W1];
  const bool reversed = vec3_dot(s.row_step, s.row_advance) < 0;
  const Vec3 start = reversed ? vec3_add(s.origin, s.row_step) : s.origin;
  return vec3_add(start, vec3_combine(u, s.column_step, v, s.row_advance));
}

void view_room_textures_init() {
  static const unsigned char black[ROOM_TEXTURE_WIDTH * 128] = {};
  for (const SurfacePlacement& s : SURFACE_PLACEMENT) {
    glBindTexture(GL_TEXTURE_2D, room_texture_name(s.surface));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8, ROOM_TEXTURE_WIDTH, room_texture_height(s.surface), 0,
                 GL_LUMINANCE, GL_UNSIGNED_BYTE, black);
  }
  glBindTexture(GL_TEXTURE_2D, PIXEL_TEXTURE);
}

// One corner of a surface quad at lamp coordinates (column u, row v): unit 0
// picks the lamp's texel, unit 1 repeats the pixel texture once per lamp with
// the orientation of the lamp quads (s along C; t along R, which on the ceiling
// runs against the rows, hence the sign).
static void view_surface_vertex(const SurfacePlacement& s, Vec3 start, double u, double v, double t_sign,
                                int height) {
  const Vec3 p = vec3_add(start, vec3_combine(u, s.column_step, v, s.row_advance));
  glMultiTexCoord2d(GL_TEXTURE0, u / ROOM_TEXTURE_WIDTH, v / height);
  glMultiTexCoord2d(GL_TEXTURE1, u, t_sign * v);
  glVertex3d(p.x, p.y, p.z);
}

static void view_draw_surface_quad(const SurfacePlacement& s) {
  const double columns = surface_columns(s.surface);
  const double rows = surface_rows(s.surface);
  const int height = room_texture_height(s.surface);
  // The outer edge of row 0: the lamps' corner P, or P + R where R points back.
  const bool reversed = vec3_dot(s.row_step, s.row_advance) < 0;
  const Vec3 start = reversed ? vec3_add(s.origin, s.row_step) : s.origin;
  const double t_sign = reversed ? -1.0 : 1.0;
  glBindTexture(GL_TEXTURE_2D, room_texture_name(s.surface));
  glBegin(GL_QUADS);
  view_surface_vertex(s, start, 0, 0, t_sign, height);
  view_surface_vertex(s, start, columns, 0, t_sign, height);
  view_surface_vertex(s, start, columns, rows, t_sign, height);
  view_surface_vertex(s, start, 0, rows, t_sign, height);
  glEnd();
}

// The fast way: 28 KB of lamps uploaded, six quads drawn. The pixel texture on
// unit 1 modulates the grey as the lamp colour does in view_draw_lamp; without
// an image it is incomplete and the lamps show their plain grey.
void view_room_textures_update() {
  for (const SurfacePlacement& s : SURFACE_PLACEMENT) {
    glBindTexture(GL_TEXTURE_2D, room_texture_name(s.surface));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, surface_columns(s.surface), surface_rows(s.surface),
                    GL_LUMINANCE, GL_UNSIGNED_BYTE, room_buffer_surface(&room_display, s.surface));
  }
}

void view_pixel_texture_unit(bool on) {
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, PIXEL_TEXTURE);
  if (on) {
    glEnable(GL_TEXTURE_2D);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  glActiveTexture(GL_TEXTURE0);
}

static void view_draw_room_surfaces(unsigned hidden) {
  view_room_textures_update();
  view_pixel_texture_unit(true);
  glColor3f(1.0f, 1.0f, 1.0f);
  for (const SurfacePlacement& s : SURFACE_PLACEMENT) {
    if (!(hidden & (1u << (s.surface - 1)))) view_draw_surface_quad(s);
  }
  // Unit 1 off again so the next frame's background and console are not modulated.
  view_pixel_texture_unit(false);
  glBindTexture(GL_TEXTURE_2D, PIXEL_TEXTURE);
}

// Twelve tiles, 3 rows by 4 columns, on the far plane (depth 1 still passes
// GL_LEQUAL against the cleared depth); texture row 0 at each tile's top edge.
static void view_draw_background() {
  const float tile_height = 0.6666667f;
  glColor3f(1.0f, 1.0f, 1.0f);
  for (int a = 0; a < 3; ++a) {
    for (int j = 0; j < 4; ++j) {
      glBindTexture(GL_TEXTURE_2D, BACKGROUND_TEXTURE_FIRST + 4 * a + j);
      const float left = 0.5f * j - 1.0f;
      const float right = left + 0.5f;
      const float top = 1.0f - a * tile_height;
      const float bottom = top - tile_height;
      glBegin(GL_QUADS);
      glTexCoord2f(0.0f, 0.0f);
      glVertex3f(left, top, 1.0f);
      glTexCoord2f(1.0f, 0.0f);
      glVertex3f(right, top, 1.0f);
      glTexCoord2f(1.0f, 1.0f);
      glVertex3f(right, bottom, 1.0f);
      glTexCoord2f(0.0f, 1.0f);
      glVertex3f(left, bottom, 1.0f);
      glEnd();
    }
  }
}

// The console image on the near plane, so the room cannot cover it: 256 x 256
// window pixels at the lower left whatever the window size, one texel per
// pixel, texture row 0 at the bottom.
static void view_draw_console() {
  const float right = 512.0f / (float)window_config.width - 1.0f;
  const float top = 512.0f / (float)window_config.height - 1.0f;
  console_texture_refresh();
  glColor3f(1.0f, 1.0f, 1.0f);
  glBindTexture(GL_TEXTURE_2D, CONSOLE_TEXTURE);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(-1.0f, -1.0f, -1.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(right, -1.0f, -1.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(right, top, -1.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(-1.0f, top, -1.0f);
  glEnd();
}

// The camera's frustum (90 degrees across) and look-at.
static void view_room_projection() {
  const double k = (double)window_config.height / (double)window_config.width;
  glMatrixMode(GL_PROJECTION);
  glFrustum(-0.01, 0.01, -0.01 * k, 0.01 * k, 0.01, 20.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const Vec3 eye = camera_position;
  const Vec3 at = vec3_add(camera_position, camera_front);
  gluLookAt(eye.x, eye.y, eye.z, at.x, at.y, at.z, CAMERA_UP.x, CAMERA_UP.y, CAMERA_UP.z);
}

// The orbit round the room; returns the surfaces left out.
static unsigned view_outside_projection() {
  glMatrixMode(GL_PROJECTION);
  gluPerspective(OUTSIDE_FIELD_OF_VIEW, (double)window_config.width / (double)window_config.height, 1.0, 60.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const Vec3 eye = view_outside_eye();
  const Vec3 at = OUTSIDE_TARGET;
  gluLookAt(eye.x, eye.y, eye.z, at.x, at.y, at.z, CAMERA_UP.x, CAMERA_UP.y, CAMERA_UP.z);
  return view_outside_hidden_surfaces(eye);
}

void view_display() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_POINT_SMOOTH);
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_POLYGON_SMOOTH);
  glDisable(GL_BLEND);

  if (background_enabled) view_draw_background();
  if (console_visible) view_draw_console();

  if (view_kind == VIEW_NET) {
    view_net_draw();
    if (view_swap) view_swap();
    return;
  }
  unsigned hidden = 0;
  if (view_kind == VIEW_OUTSIDE) {
    hidden = view_outside_projection();
  } else {
    view_room_projection();
  }

  if (antialias_enabled) {
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POLYGON_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }

  glBindTexture(GL_TEXTURE_2D, PIXEL_TEXTURE);
  glEnable(GL_TEXTURE_2D);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (view_draws_lamp_quads() && hidden == 0) {
    view_draw_room();
  } else {
    view_draw_room_surfaces(hidden);
  }
  if (view_guides) guides_draw_room(hidden);

  if (view_swap) view_swap();
}
