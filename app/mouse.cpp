#include "app/mouse.h"

#include <cmath>

#include "app/keyboard.h"
#include "render/camera.h"
#include "render/view_kind.h"
#include "render/waypoints.h"
#include "room/room.h"

// Where the left button was last seen while held; dragging only while held.
static bool mouse_dragging = false;
static int mouse_last_x = 0;
static int mouse_last_y = 0;

// The room view with no flight in charge of the camera.
static bool mouse_steers() {
  if (view_kind != VIEW_ROOM) return false;
  return !(waypoint_path.moving && waypoint_path.count > 0);
}

void mouse_turn(int dx, int dy) {
  Vec3 h, s, u;
  camera_basis(&h, &s, &u);
  camera_turn(u, dx * MOUSE_TURN_PER_PIXEL);
  // The pitch is turned to its clamped target in one step, so a long drag
  // cannot tip the view over the vertical and reverse its heading.
  vec3_normalize(&camera_front);
  const double pitch = std::asin(clamp_double(camera_front.z, -1.0, 1.0));
  const double target = clamp_double(pitch + dy * MOUSE_TURN_PER_PIXEL, -CAMERA_PITCH_LIMIT, CAMERA_PITCH_LIMIT);
  camera_basis(&h, &s, &u);
  camera_turn(s, target - pitch);
  camera_constrain();
}

void mouse_on_button(int button, int state, int x, int y) {
  if (button == MOUSE_LEFT_BUTTON) {
    mouse_dragging = state == MOUSE_DOWN;
    mouse_last_x = x;
    mouse_last_y = y;
    return;
  }
  if (state != MOUSE_DOWN || !mouse_steers()) return;
  if (button == MOUSE_WHEEL_UP || button == MOUSE_WHEEL_DOWN) {
    Vec3 h, s, u;
    camera_basis(&h, &s, &u);
    camera_move(h, button == MOUSE_WHEEL_UP ? CAMERA_STEP : -CAMERA_STEP);
    camera_constrain();
  }
}

void mouse_on_motion(int x, int y) {
  if (!mouse_dragging) return;
  const int dx = x - mouse_last_x;
  const int dy = mouse_last_y - y;  // window y runs down; dragging up tilts up
  mouse_last_x = x;
  mouse_last_y = y;
  if (mouse_steers()) mouse_turn(dx, dy);
}
