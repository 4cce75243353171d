/*
 * Holds the picture choice and the orbit angles as globals and derives the rest on demand. Turning
 * changes only the two angles. The eye point is computed from them, and the hidden surfaces from
 * whatever eye is passed in.
 */
#include "render/view_kind.h"

#include <cmath>
#include <strings.h>

#include "render/view.h"
#include "room/room.h"

ViewKind view_kind = VIEW_ROOM;
bool view_guides = false;
OutsideOrbit view_outside_orbit = {OUTSIDE_HEADING_START, OUTSIDE_ELEVATION_START};

// Indexed by ViewKind, so the order must match the enum.
static const char* const VIEW_KIND_NAMES[VIEW_KIND_COUNT] = {"room", "net", "outside"};

bool view_kind_parse(const char* text, ViewKind* kind) {
  for (int i = 0; i < VIEW_KIND_COUNT; ++i) {
    if (strcasecmp(text, VIEW_KIND_NAMES[i]) == 0) {
      *kind = (ViewKind)i;
      return true;
    }
  }
  return false;
}

const char* view_kind_name(ViewKind kind) {
  return kind >= 0 && kind < VIEW_KIND_COUNT ? VIEW_KIND_NAMES[kind] : "?";
}

ViewKind view_kind_next(ViewKind kind) { return (ViewKind)(((int)kind + 1) % VIEW_KIND_COUNT); }

void view_outside_reset() { view_outside_orbit = {OUTSIDE_HEADING_START, OUTSIDE_ELEVATION_START}; }

void view_outside_turn(double heading, double elevation) {
  const double turn = 6.283185307179586;
  view_outside_orbit.heading = std::fmod(view_outside_orbit.heading + heading, turn);
  // fmod keeps the dividend's sign: -0.1 becomes about 6.183, so the heading stays within one
  // turn.
  if (view_outside_orbit.heading < 0.0) view_outside_orbit.heading += turn;
  view_outside_orbit.elevation =
      clamp_double(view_outside_orbit.elevation + elevation, OUTSIDE_ELEVATION_MIN, OUTSIDE_ELEVATION_MAX);
}

Vec3 view_outside_eye() {
  const double h = view_outside_orbit.heading;
  const double e = view_outside_orbit.elevation;
  // At 35 degrees about 21.3 of the 26 lies level and 14.9 goes into height.
  const double across = OUTSIDE_DISTANCE * std::cos(e);
  // The eye stands behind the target, against the heading.
  return vec3_set(OUTSIDE_TARGET.x - across * std::sin(h), OUTSIDE_TARGET.y - across * std::cos(h),
                  OUTSIDE_TARGET.z + OUTSIDE_DISTANCE * std::sin(e));
}

static unsigned surface_bit(SurfaceId s) { return 1u << (s - 1); }

unsigned view_outside_hidden_surfaces(Vec3 eye) {
  unsigned hidden = 0;
  if (eye.z > ROOM_SIZE_Z) hidden |= surface_bit(SURFACE_D);
  if (eye.y > ROOM_SIZE_Y) hidden |= surface_bit(SURFACE_W1);
  if (eye.x > ROOM_SIZE_X) hidden |= surface_bit(SURFACE_W2);
  // At the starting orbit the eye is near (-7.8, -9.5, 16.1), so the W3 and W4 tests both hit.
  if (eye.y < 0.0) hidden |= surface_bit(SURFACE_W3);
  if (eye.x < 0.0) hidden |= surface_bit(SURFACE_W4);
  return hidden;
}
