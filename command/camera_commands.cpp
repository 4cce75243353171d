// Waypoint commands: CamptShow, CamptClr, CamptSet, CamptIns, CamptDel,
// CamptSpeed, CamptRefTime and CamMove.
#include <climits>
#include <cstdio>

#include "command/command_handlers.h"
#include "console/console.h"
#include "render/waypoints.h"

namespace {

// The eye stays CAMERA_MARGIN inside the room's walls, floor and ceiling.
const double POS_X_MAX = 14.36;
const double POS_Y_MAX = 11.0;
const double POS_Z_MAX = 4.28;

// A component left a hair below zero by a turn of the camera would print as
// "-0.000000"; show every value that rounds to zero as plain 0, like Front.
double shown(double v) { return (v > -0.0000005 && v < 0.0000005) ? 0.0 : v; }

// The keys "px=", "py=", "pz=", "fx=", "fy=", "fz=" found in the rest of the
// line overwrite those coordinates of the waypoint; the front is not normalised.
void apply_waypoint_keys(const ArgCursor* args, CameraWaypoint* w) {
  args_named(args, "px=", CAMERA_MARGIN, POS_X_MAX, &w->position.x);
  args_named(args, "py=", CAMERA_MARGIN, POS_Y_MAX, &w->position.y);
  args_named(args, "pz=", CAMERA_MARGIN, POS_Z_MAX, &w->position.z);
  args_named(args, "fx=", -1.0, 1.0, &w->front.x);
  args_named(args, "fy=", -1.0, 1.0, &w->front.y);
  args_named(args, "fz=", -1.0, 1.0, &w->front.z);
}

// The index word, read with atoi rules; the cursor moves on to the next word.
int read_index(ArgCursor* args) {
  int n = args_int(args, INT_MIN, INT_MAX);
  args_next_word(args);
  return n;
}

bool index_exists(int n) {
  if (n >= 0 && n < waypoint_path.count) return true;
  command_printf("  camera-point %d does not exist", n);
  return false;
}

// "  <what> pos (x, y, z) front (x, y, z)" for one waypoint.
void print_waypoint(const char* what, const CameraWaypoint& w) {
  command_printf("%s pos (%f, %f, %f) front (%f, %f, %f)", what, shown(w.position.x), shown(w.position.y),
                 shown(w.position.z), shown(w.front.x), shown(w.front.y), shown(w.front.z));
}

// Applies the keys to waypoint n and reports "  camera-point n <done> pos ...".
void set_and_report(const ArgCursor* args, int n, const char* done) {
  CameraWaypoint& w = waypoint_path.waypoints[n];
  apply_waypoint_keys(args, &w);
  char what[64];
  snprintf(what, sizeof what, "  camera-point %d %s", n, done);
  print_waypoint(what, w);
}

}  // namespace

void cmd_campt_show(ArgCursor*) {
  command_printf("  camera-points: %d", waypoint_path.count);
  char what[32];
  for (int i = 0; i < waypoint_path.count; ++i) {
    snprintf(what, sizeof what, "  %3d:", i);
    print_waypoint(what, waypoint_path.waypoints[i]);
  }
}

void cmd_campt_clr(ArgCursor*) {
  waypoints_clear();
  console_print("  camera-points cleared");
}

void cmd_campt_set(ArgCursor* args) {
  int n = read_index(args);
  if (index_exists(n)) set_and_report(args, n, "set to");
}

void cmd_campt_ins(ArgCursor* args) {
  int n = clamp_int(read_index(args), 0, waypoint_path.count);
  if (waypoint_insert(n) < 0) {
    command_printf("  camera-point %d not inserted: out of memory", n);
    return;
  }
  set_and_report(args, n, "inserted and set to");
}

void cmd_campt_del(ArgCursor* args) {
  int n = read_index(args);
  if (!index_exists(n)) return;
  waypoint_delete(n);
  command_printf("  camera-point %d deleted", n);
}

void cmd_campt_speed(ArgCursor* args) {
  if (!args_at_end(args)) waypoint_path.speed = args_real(args, -10.0, 10.0);
  command_printf("  camera-point-move-speed is now %f waypoints per second", waypoint_path.speed);
}

void cmd_campt_ref_time(ArgCursor* args) {
  if (!args_at_end(args)) waypoint_path.reference_time = args_time(args);
  command_printf("  reference time for camera-point-movement is %f", waypoint_path.reference_time);
}

void cmd_cam_move(ArgCursor* args) {
  ArgSwitch s = args_switch(args);
  if (s == ARG_SWITCH_ON) {
    waypoint_path.moving = true;
  } else if (s == ARG_SWITCH_OFF) {
    waypoint_path.moving = false;
  } else {
    waypoint_path.moving = !waypoint_path.moving;
  }
  console_print(waypoint_path.moving ? "  camera is now moving" : "  camera is now stopped");
}
