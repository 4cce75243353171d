// Camera waypoints: the loop's array and the cubic blend of four neighbours.
#include "render/waypoints.h"

#include <cstdlib>

#include "platform/clock.h"
#include "room/room.h"

WaypointPath waypoint_path = {nullptr, 0, 0.0, 0.0, false};

void waypoints_reset() {
  waypoints_free();
  waypoint_path.speed = 0.0;
  waypoint_path.reference_time = 0.0;
  waypoint_path.moving = false;
}

void waypoints_free() { waypoints_clear(); }

void waypoints_clear() {
  free(waypoint_path.waypoints);
  waypoint_path.waypoints = nullptr;
  waypoint_path.count = 0;
}

int waypoint_insert(int n) {
  WaypointPath& w = waypoint_path;
  n = clamp_int(n, 0, w.count);
  CameraWaypoint* grown =
      static_cast<CameraWaypoint*>(realloc(w.waypoints, (size_t)(w.count + 1) * sizeof(CameraWaypoint)));
  if (grown == nullptr) return -1;  // the old array is still valid and unchanged
  w.waypoints = grown;
  for (int i = w.count; i > n; --i) w.waypoints[i] = w.waypoints[i - 1];
  w.waypoints[n].position = camera_position;
  w.waypoints[n].front = camera_front;
  w.count += 1;
  return n;
}

void waypoint_delete(int n) {
  WaypointPath& w = waypoint_path;
  if (n < 0 || n >= w.count) return;
  for (int i = n; i + 1 < w.count; ++i) w.waypoints[i] = w.waypoints[i + 1];
  w.count -= 1;
  if (w.count == 0) {
    waypoints_clear();
    return;
  }
  // Shrinking cannot lose entries; should realloc refuse, the larger block stays.
  CameraWaypoint* shrunk =
      static_cast<CameraWaypoint*>(realloc(w.waypoints, (size_t)w.count * sizeof(CameraWaypoint)));
  if (shrunk != nullptr) w.waypoints = shrunk;
}

double waypoints_loop_position(double now) {
  const WaypointPath& w = waypoint_path;
  return float_mod((now - w.reference_time) * w.speed, (double)w.count);
}

// One coordinate between w1 (u = 0) and w2 (u = 1), shaped by w0 before and w3 after.
static double waypoint_blend(double u, double w0, double w1, double w2, double w3) {
  const double third = 0.3333333333333333;
  const double half = 0.5;
  const double sixth = 0.16666666666666666;
  return w1 + u * (w2 - w1 * half - w0 * third - w3 * sixth) + u * u * (w0 * half - w1 + w2 * half) +
         u * u * u * (-w0 * sixth + w1 * half - w2 * half + w3 * sixth);
}

static Vec3 waypoint_blend_vec(double u, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  return vec3_set(waypoint_blend(u, a.x, b.x, c.x, d.x), waypoint_blend(u, a.y, b.y, c.y, d.y),
                  waypoint_blend(u, a.z, b.z, c.z, d.z));
}

void waypoints_fly(double now) {
  const WaypointPath& w = waypoint_path;
  const int n = w.count;
  if (n == 1) {
    camera_position = w.waypoints[0].position;
    camera_front = w.waypoints[0].front;
  } else if (n >= 2) {
    const double tau = waypoints_loop_position(now);
    // tau lies in 0..n; n itself (a negative whole number of loops) is waypoint
    // 0, and the reduction keeps any rounding at the top inside the array.
    const int whole = (int)tau;
    const double u = tau - whole;
    const int i = ((whole % n) + n) % n;
    const CameraWaypoint& p0 = w.waypoints[(i + n - 1) % n];
    const CameraWaypoint& p1 = w.waypoints[i];
    const CameraWaypoint& p2 = w.waypoints[(i + 1) % n];
    const CameraWaypoint& p3 = w.waypoints[(i + 2) % n];
    camera_position = waypoint_blend_vec(u, p0.position, p1.position, p2.position, p3.position);
    camera_front = waypoint_blend_vec(u, p0.front, p1.front, p2.front, p3.front);
  }
  camera_constrain();
}

void waypoints_idle() {
  if (!waypoint_path.moving) return;
  waypoints_fly(clock_now());
}
