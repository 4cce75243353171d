// The mouse in the room view: a drag with the left button turns the camera
// (MOUSE_TURN_PER_PIXEL radians per pixel: across round the vertical, up and
// down in pitch within the 63-degree limit), the wheel steps forward and back
// like Up and Down. A waypoint flight ignores the mouse as it ignores the keys;
// the other views ignore it too. Called by GLUT's mouse and motion callbacks
// (app/window.cpp); the button and state codes are GLUT's.
#pragma once

const double MOUSE_TURN_PER_PIXEL = 0.25 * 3.14159265358979323846 / 180.0;  // 0.25 degrees

enum {
  MOUSE_LEFT_BUTTON = 0, MOUSE_WHEEL_UP = 3, MOUSE_WHEEL_DOWN = 4,
  MOUSE_DOWN = 0, MOUSE_UP = 1,
};

void mouse_on_button(int button, int state, int x, int y);
void mouse_on_motion(int x, int y);
// Turns the view right by dx and up by dy pixels' worth, never past the pitch
// limit (a drag beyond it leaves the view at 63 degrees with its heading),
// then applies the camera constraint.
void mouse_turn(int dx, int dy);
