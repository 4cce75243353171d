// One frame of the view: background tiles, the console square and every lamp of
// room_display as a textured grey quad seen from the camera.
#include "render/view_gl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "app/app.h"
#include "console/console.h"
#include "console/console_display.h"
#include "render/view.h"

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

  const double k = (double)window_config.height / (double)window_config.width;
  glMatrixMode(GL_PROJECTION);
  glFrustum(-0.01, 0.01, -0.01 * k, 0.01 * k, 0.01, 20.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const Vec3 eye = camera_position;
  const Vec3 at = vec3_add(camera_position, camera_front);
  gluLookAt(eye.x, eye.y, eye.z, at.x, at.y, at.z, CAMERA_UP.x, CAMERA_UP.y, CAMERA_UP.z);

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
  view_draw_room();

  if (view_swap) view_swap();
}
