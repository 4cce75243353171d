// GLUT window, callbacks, fixed OpenGL state and the idle pass.
#include "app/window.h"

#include <GL/freeglut.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/app.h"
#include "app/keyboard.h"
#include "command/script.h"
#include "console/console.h"
#include "console/console_display.h"
#include "effects/anim.h"
#include "effects/life.h"
#include "effects/movie_slots.h"
#include "effects/stream.h"
#include "effects/ticker.h"
#include "effects/tracking.h"
#include "effects/worms.h"
#include "render/view.h"
#include "render/view_gl.h"
#include "render/view_mode.h"
#include "render/waypoints.h"
#include "room/room.h"

// Set by SIGINT/SIGTERM; only a sig_atomic_t may be written from a handler, so
// app_idle copies it into app_exit_requested at the start of each pass.
static volatile sig_atomic_t signal_exit_requested = 0;

static void window_on_signal(int) { signal_exit_requested = 1; }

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

// Software GL drivers allocate and free a block of about half a megabyte on
// every frame. Above glibc's initial mmap threshold each one is a fresh mmap
// whose zeroed pages cost a quarter of a 640 x 480 frame; keeping such blocks
// in the heap (and not trimming it) lets them be reused.
static void window_tune_allocator() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

void window_open(int* argc, char** argv) {
  window_tune_allocator();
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
  glutDisplayFunc(view_display);
  glutIdleFunc(app_idle);
  glutKeyboardFunc(keyboard_on_key);
  glutSpecialFunc(keyboard_on_special);
}

void window_set_gl_state() {
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_AUTO_NORMAL);
  glEnable(GL_NORMALIZE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glViewport(0, 0, window_config.width, window_config.height);
  glLineWidth(1.5f);
  glPointSize(2.0f);
  texture_set_uploader(texture_upload_gl);
  view_room_textures_init();
  view_mode_read_environment();
}

static void window_print_gl_string(const char* prefix, GLenum name) {
  const char* value = (const char*)glGetString(name);
  char line[256];
  snprintf(line, sizeof line, "%s%s", prefix, value ? value : "");
  console_print(line);
}

void window_print_gl_info() {
  console_print("OpenGL information");
  window_print_gl_string("  GL_VENDOR: ", GL_VENDOR);
  window_print_gl_string("  GL_RENDERER: ", GL_RENDERER);
  window_print_gl_string("  GL_VERSION: ", GL_VERSION);
}

void window_catch_signals() {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = window_on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

void window_main_loop() { glutMainLoop(); }

void app_idle() {
  if (signal_exit_requested) app_exit_requested = true;
  script_run();
  anim_idle();
  life_idle();
  worms_idle();
  stream_receive();
  room_publish();
  movie_slots_play();
  ticker_update_all();
  tracking_idle();
  waypoints_idle();
  if (console_visible) console_render();
  glutPostRedisplay();
  if (app_exit_requested) exit(0);
}
