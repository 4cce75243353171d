// The camera pose and the vector operations every camera user shares, with the
// constraint that keeps the eye inside the room and the pitch within 63 degrees.
// Changed by keys, view commands and waypoints; read by the view.
#pragma once

struct Vec3 {
  double x, y, z;
};

const Vec3 CAMERA_UP = {0.0, 0.0, 1.0};
const double CAMERA_MARGIN = 0.2;
const double CAMERA_PITCH_LIMIT = 1.0995574287564276;  // 0.35 pi, 63 degrees

extern Vec3 camera_position;
extern Vec3 camera_front;

Vec3 vec3_set(double x, double y, double z);
Vec3 vec3_add(Vec3 a, Vec3 b);
Vec3 vec3_sub(Vec3 a, Vec3 b);
void vec3_scale(Vec3* v, double s);
Vec3 vec3_combine(double s1, Vec3 a, double s2, Vec3 b);
double vec3_length(Vec3 v);
void vec3_normalize(Vec3* v);
double vec3_dot(Vec3 a, Vec3 b);
double vec3_angle(Vec3 a, Vec3 b);
void vec3_rotate(Vec3* v, Vec3 k, double a);

// The start pose: eye at the centre of the room, looking at the middle of W1.
void camera_reset();
// Keeps the eye 0.2 inside every surface, scales the front to length 1 and limits
// its pitch to 63 degrees. A front straight up or down takes the heading +y and
// ends 63 degrees up or down, so it is never left parallel to CAMERA_UP.
void camera_constrain();
// Forward (horizontal), left and up of the current camera.
void camera_basis(Vec3* h, Vec3* s, Vec3* u);
void camera_turn(Vec3 k, double a);
void camera_move(Vec3 d, double t);
