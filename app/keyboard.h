// Keyboard input: with the console shown keys edit and scroll it, with it hidden
// they fly the camera; Escape switches, F4 ends the program.
// The special-key codes are GLUT's.
#pragma once

const double CAMERA_STEP = 0.2;
const double CAMERA_TURN = 3.14159265358979323846 / 40.0;

enum {
  KEY_F1 = 1, KEY_F2 = 2, KEY_F3 = 3, KEY_F4 = 4, KEY_F5 = 5, KEY_F6 = 6,
  KEY_F7 = 7, KEY_F8 = 8, KEY_F9 = 9, KEY_F10 = 10, KEY_F11 = 11, KEY_F12 = 12,
  KEY_LEFT = 100, KEY_UP = 101, KEY_RIGHT = 102, KEY_DOWN = 103,
  KEY_PAGE_UP = 104, KEY_PAGE_DOWN = 105, KEY_HOME = 106, KEY_END = 107, KEY_INSERT = 108,
};

void keyboard_on_key(unsigned char key, int x, int y);
void keyboard_on_special(int key, int x, int y);
