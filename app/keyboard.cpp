// Key callbacks: console editing and scrolling while the console is shown,
// camera flight while it is hidden. Every key ends with the camera constraint.
#include "app/keyboard.h"

#include <cstdio>

#include "app/app.h"
#include "command/command.h"
#include "console/console.h"
#include "render/camera.h"
#include "render/view_kind.h"

static const int INPUT_CAPACITY = 256;

static void key_console(unsigned char key) {
  switch (key) {
    case 8:
      console_key(8);
      break;
    case 10:
    case 13: {
      // The interpreter may change the line, so it gets a copy of its own, read
      // before the input row turns into history.
      char line[INPUT_CAPACITY];
      console_read_input(line, INPUT_CAPACITY);
      console_key(10);
      command_execute(line);
      break;
    }
    case 27:
      console_visible = false;
      console_print("[escape] => console off");
      break;
    case 127:
      break;
    default:
      if (key >= 32) console_key(key);
      break;
  }
}

static void key_camera(unsigned char key) {
  Vec3 h, s, u;
  camera_basis(&h, &s, &u);
  switch (key) {
    case 10:
    case 13:
      camera_reset();
      break;
    case 27:
      console_visible = true;
      console_print("[escape] => console on");
      break;
    case 32:
      camera_front.z = 0.0;  // level the view; the constraint restores length 1
      break;
    case 127:
      camera_move(s, -CAMERA_STEP);
      break;
    default:
      break;
  }
}

void keyboard_on_key(unsigned char key, int x, int y) {
  (void)x;
  (void)y;
  if (console_visible) {
    key_console(key);
  } else {
    key_camera(key);
  }
  camera_constrain();
}

static void special_console(int key) {
  switch (key) {
    case KEY_LEFT: console_scroll_left(); break;
    case KEY_RIGHT: console_scroll_right(); break;
    case KEY_UP: console_scroll_up(); break;
    case KEY_DOWN: console_scroll_down(); break;
    case KEY_PAGE_UP: console_page_up(); break;
    case KEY_PAGE_DOWN: console_page_down(); break;
    default: break;
  }
}

// F2 and F3, in both console modes: the next view, the guides on or off.
static void special_view(int key) {
  if (key == KEY_F2) {
    view_kind = view_kind_next(view_kind);
    char line[32];
    snprintf(line, sizeof line, "[f2] => view %s", view_kind_name(view_kind));
    console_print(line);
  } else {
    view_guides = !view_guides;
    console_print(view_guides ? "[f3] => guides on" : "[f3] => guides off");
  }
}

// In the outside view the arrow keys circle the room and raise or lower the
// eye; false for every other key.
static bool special_outside(int key) {
  switch (key) {
    case KEY_LEFT: view_outside_turn(-CAMERA_TURN, 0.0); return true;
    case KEY_RIGHT: view_outside_turn(CAMERA_TURN, 0.0); return true;
    case KEY_UP: view_outside_turn(0.0, CAMERA_TURN); return true;
    case KEY_DOWN: view_outside_turn(0.0, -CAMERA_TURN); return true;
    default: return false;
  }
}

static void special_camera(int key) {
  if (view_kind == VIEW_OUTSIDE && special_outside(key)) return;
  Vec3 h, s, u;
  camera_basis(&h, &s, &u);
  switch (key) {
    case KEY_LEFT: camera_turn(u, -CAMERA_TURN); break;
    case KEY_RIGHT: camera_turn(u, CAMERA_TURN); break;
    case KEY_UP: camera_move(h, CAMERA_STEP); break;
    case KEY_DOWN: camera_move(h, -CAMERA_STEP); break;
    case KEY_PAGE_UP: camera_move(u, CAMERA_STEP); break;
    case KEY_PAGE_DOWN: camera_move(u, -CAMERA_STEP); break;
    case KEY_HOME: camera_turn(s, CAMERA_TURN); break;
    case KEY_END: camera_turn(s, -CAMERA_TURN); break;
    case KEY_INSERT: camera_move(s, CAMERA_STEP); break;
    default: break;
  }
}

void keyboard_on_special(int key, int x, int y) {
  (void)x;
  (void)y;
  if (key == KEY_F4) {
    app_exit_requested = true;
  } else if (key == KEY_F2 || key == KEY_F3) {
    special_view(key);
  } else if (console_visible) {
    special_console(key);
  } else {
    special_camera(key);
  }
  camera_constrain();
}
