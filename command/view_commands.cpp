// Camera commands: Start, Pos and Front.
#include "command/command_handlers.h"
#include "render/camera.h"

namespace {

// The eye stays CAMERA_MARGIN inside the room's walls, floor and ceiling.
const double POS_X_MAX = 14.36;
const double POS_Y_MAX = 11.0;
const double POS_Z_MAX = 4.28;

// Applies the keys "x=", "y=", "z=" found in the arguments to v.
void apply_xyz_keys(const ArgCursor* args, Vec3* v, const double lo[3], const double hi[3]) {
  args_named(args, "x=", lo[0], hi[0], &v->x);
  args_named(args, "y=", lo[1], hi[1], &v->y);
  args_named(args, "z=", lo[2], hi[2], &v->z);
}

// A component left a hair below zero by the pitch turn would print as
// "-0.000000"; show every value that rounds to zero as plain 0.
double shown(double v) { return (v > -0.0000005 && v < 0.0000005) ? 0.0 : v; }

}  // namespace

void cmd_start(ArgCursor*) { camera_reset(); }

void cmd_pos(ArgCursor* args) {
  const double lo[3] = {CAMERA_MARGIN, CAMERA_MARGIN, CAMERA_MARGIN};
  const double hi[3] = {POS_X_MAX, POS_Y_MAX, POS_Z_MAX};
  apply_xyz_keys(args, &camera_position, lo, hi);
  command_printf("  position is (%f, %f, %f)", camera_position.x, camera_position.y, camera_position.z);
}

void cmd_front(ArgCursor* args) {
  const double lo[3] = {-1.0, -1.0, -1.0};
  const double hi[3] = {1.0, 1.0, 1.0};
  apply_xyz_keys(args, &camera_front, lo, hi);
  camera_constrain();
  command_printf("  front-direction is (%f, %f, %f)", shown(camera_front.x), shown(camera_front.y),
                 shown(camera_front.z));
}
