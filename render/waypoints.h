// The camera's waypoint loop: an array of exactly count poses, the speed in
// waypoints per second and the reference time, and the idle step that flies the
// camera along the loop by the clock. Edited by the camera commands; the idle
// pass calls waypoints_idle, start-up waypoints_reset and the exit handler
// waypoints_free.
#pragma once
#include "render/camera.h"

struct CameraWaypoint {
  Vec3 position;
  Vec3 front;  // need not have length 1; the constraint normalises the blend
};

struct WaypointPath {
  CameraWaypoint* waypoints;  // exactly count entries; null when count is 0
  int count;
  double speed;           // waypoints per second, negative flies backwards
  double reference_time;  // clock time at which the camera is at waypoint 0
  bool moving;
};

extern WaypointPath waypoint_path;

// Empty loop, speed 0, reference time 0, moving off.
void waypoints_reset();
void waypoints_free();
// Clamps n to 0..count and inserts a copy of the camera pose there; the index
// used, or -1 when the array cannot grow (the loop is then unchanged).
int waypoint_insert(int n);
// Removes entry n; only for 0 <= n < count.
void waypoint_delete(int n);
void waypoints_clear();
// Loop position for a clock time: float_mod((now - reference) * speed, count).
double waypoints_loop_position(double now);
// The blended pose at clock time now, constrained, written into the camera.
void waypoints_fly(double now);
// The idle step: waypoints_fly(clock_now()) while moving is on.
void waypoints_idle();
