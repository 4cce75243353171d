// GLUT window, callbacks and the GLUT idle callback around the shared idle pass.
#include "app/window.h"

#include <GL/freeglut.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "app/app.h"
#include "app/idle.h"
#include "app/pacing.h"
#include "app/keyboard.h"
#include "app/mouse.h"
#include "platform/platform.h"
#include "render/gl_state.h"
#include "render/view.h"
#include "render/view_gl.h"
#include "room/room.h"

static void window_open_plain(const char* title) {
  glutCreateWindow(title);
}

static void window_open_game_mode() {
  char mode[128];
  snprintf(mode, sizeof mode, "%ldx%ld:%ld@%ld", (long)window_config.width,
           (long)window_config.height, (long)window_config.depth, (long)window_config.rate);
  glutGameModeString(mode);
  if (glutGameModeGet(GLUT_GAME_MODE_POSSIBLE)) glutEnterGameMode();
  if (glutGetWindow() != 0) return;
  // Under a virtual X server (or a display that cannot switch modes) game mode
  // is refused; a window of the requested size keeps the program usable.
  fprintf(stderr, "VeloraPreview: game mode %s not available, opening a %d x %d window\n",
          mode, window_config.width, window_config.height);
  window_open_plain("VeloraPreview");
}

void window_open(int* argc, char** argv) {
  platform_tune_allocator();
  glutInit(argc, argv);
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_EXIT);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowPosition(0, 0);
  glutInitWindowSize(window_config.width, window_config.height);
  if (window_config.fullscreen) {
    window_open_game_mode();
  } else {
    window_open_plain("VeloraPreview");
  }
  view_set_swap(glutSwapBuffers);
  glutDisplayFunc(view_display);
  glutIdleFunc(app_idle);
  glutKeyboardFunc(keyboard_on_key);
  glutSpecialFunc(keyboard_on_special);
  // Beyond the four callbacks of the original design: the mouse turns the camera.
  glutMouseFunc(mouse_on_button);
  glutMotionFunc(mouse_on_motion);
}

void window_set_gl_state() { gl_state_set(); }

void window_main_loop() { glutMainLoop(); }

// The rest comes before the pass, so the pass that precedes a frame runs
// right before it is drawn; only the redisplay request is paced.
void app_idle() {
  pacing_rest();
  app_idle_pass();
  if (pacing_frame_due()) glutPostRedisplay();
  if (app_exit_requested) exit(0);
}

// The headless renderer is its own executable: it links Mesa's off-screen
// library instead of libGL and GLUT, whose gl* entry points would otherwise
// shadow one another. It is found next to this program.
int window_hand_over_to_renderer(int argc, char** argv) {
  (void)argc;
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    fprintf(stderr, "VeloraPreview: render= cannot find the program's own folder: %s\n", strerror(errno));
    return 1;
  }
  self[n] = '\0';
  char* slash = strrchr(self, '/');
  if (slash) slash[1] = '\0';
  char renderer[PATH_MAX + 32];
  snprintf(renderer, sizeof renderer, "%s%s", self, WINDOW_RENDERER_NAME);
  execv(renderer, argv);
  fprintf(stderr, "VeloraPreview: render= needs %s: %s\n", renderer, strerror(errno));
  return 1;
}
