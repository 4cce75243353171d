// Camera pose, vector operations and the camera constraint.
#include "render/camera.h"

#include <cmath>

#include "room/room.h"

Vec3 camera_position = {7.28, 5.6, 2.24};
Vec3 camera_front = {0.0, 1.0, 0.0};

static const double HALF_PI = 1.57079632679489661923;

// Bounds of the eye: the room's inner size less the margin on every side.
static const double CAMERA_MIN = CAMERA_MARGIN;
static const double CAMERA_MAX_X = 14.36;
static const double CAMERA_MAX_Y = 11.0;
static const double CAMERA_MAX_Z = 4.28;

Vec3 vec3_set(double x, double y, double z) {
  Vec3 v = {x, y, z};
  return v;
}

Vec3 vec3_add(Vec3 a, Vec3 b) { return vec3_set(a.x + b.x, a.y + b.y, a.z + b.z); }

Vec3 vec3_sub(Vec3 a, Vec3 b) { return vec3_set(a.x - b.x, a.y - b.y, a.z - b.z); }

void vec3_scale(Vec3* v, double s) {
  v->x = s * v->x;
  v->y = s * v->y;
  v->z = s * v->z;
}

Vec3 vec3_combine(double s1, Vec3 a, double s2, Vec3 b) {
  return vec3_set(s1 * a.x + s2 * b.x, s1 * a.y + s2 * b.y, s1 * a.z + s2 * b.z);
}

// The terms are summed z first; kept so that results match to the last bit.
double vec3_length(Vec3 v) { return std::sqrt(v.z * v.z + v.y * v.y + v.x * v.x); }

void vec3_normalize(Vec3* v) {
  double len = vec3_length(*v);
  if (len == 0.0) {
    *v = vec3_set(0.0, 0.0, 1.0);
    return;
  }
  vec3_scale(v, 1.0 / len);
}

double vec3_dot(Vec3 a, Vec3 b) { return a.z * b.z + a.y * b.y + a.x * b.x; }

// The angle between a and b when b has length 1 (the camera only uses it so).
double vec3_angle(Vec3 a, Vec3 b) { return std::acos(vec3_dot(a, b) / vec3_dot(b, b)); }

// Turns v about axis k by a radians; positive is clockwise seen from the tip of k.
void vec3_rotate(Vec3* v, Vec3 k, double a) {
  vec3_normalize(&k);
  double c = std::cos(a);
  double s = std::sin(a);
  double t = 1.0 - c;
  Vec3 o = *v;
  v->x = o.x * (c + t * k.x * k.x) + o.y * (t * k.x * k.y + s * k.z) + o.z * (t * k.x * k.z - s * k.y);
  v->y = o.x * (t * k.x * k.y - s * k.z) + o.y * (c + t * k.y * k.y) + o.z * (t * k.y * k.z + s * k.x);
  v->z = o.x * (t * k.x * k.z + s * k.y) + o.y * (t * k.y * k.z - s * k.x) + o.z * (c + t * k.z * k.z);
}

void camera_reset() {
  camera_position = vec3_set(7.28, 5.6, 2.24);
  camera_front = vec3_set(0.0, 1.0, 0.0);
}

void camera_constrain() {
  camera_position.x = clamp_double(camera_position.x, CAMERA_MIN, CAMERA_MAX_X);
  camera_position.y = clamp_double(camera_position.y, CAMERA_MIN, CAMERA_MAX_Y);
  camera_position.z = clamp_double(camera_position.z, CAMERA_MIN, CAMERA_MAX_Z);

  vec3_normalize(&camera_front);

  // A front straight up or down has no heading, and a front parallel to the up
  // vector leaves the look-at without an orientation. Such a front takes the
  // heading +y (towards W1), so the pitch limit below tilts it back to 63 degrees
  // up or down instead of leaving it vertical.
  Vec3 h = vec3_set(camera_front.x, camera_front.y, 0.0);
  if (vec3_length(h) == 0.0) {
    h = vec3_set(0.0, 1.0, 0.0);
  } else {
    vec3_normalize(&h);
  }
  Vec3 s = h;
  vec3_rotate(&s, CAMERA_UP, -HALF_PI);

  double e = vec3_angle(camera_front, h);
  if (e > CAMERA_PITCH_LIMIT) {
    bool looking_up = camera_front.z > 0.0;
    camera_front = h;
    vec3_rotate(&camera_front, s, looking_up ? CAMERA_PITCH_LIMIT : -CAMERA_PITCH_LIMIT);
  }
}

// Forward h (horizontal), left s and up u of the current camera. A front with no
// horizontal part gives h = (0, 0, 1); camera_constrain never leaves one behind.
void camera_basis(Vec3* h, Vec3* s, Vec3* u) {
  Vec3 fh = vec3_set(camera_front.x, camera_front.y, 0.0);
  vec3_normalize(&fh);
  Vec3 left = fh;
  vec3_rotate(&left, CAMERA_UP, -HALF_PI);
  *h = fh;
  *s = left;
  *u = CAMERA_UP;
}

void camera_turn(Vec3 k, double a) { vec3_rotate(&camera_front, k, a); }

void camera_move(Vec3 d, double t) { camera_position = vec3_combine(1.0, camera_position, t, d); }
