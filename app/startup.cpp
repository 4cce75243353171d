/*
 * Sets up the program in two halves around the creation of the OpenGL context: the first settles
 * defaults and options, the second resets modules and fills the console's opening lines. It also
 * turns SIGINT and SIGTERM into an exit request in two steps: the handler raises a flag, and
 * app_take_signal, called from ordinary code, passes it on to app_exit_requested.
 */
#include "app/startup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/app.h"
#include "app/usage.h"
#include "platform/clock.h"
#include "command/script.h"
#include "console/console.h"
#include "console/console_display.h"
#include "effects/movie_slots.h"
#include "effects/ticker.h"
#include "platform/platform.h"
#include "render/camera.h"
#include "render/waypoints.h"
#include "room/draw.h"

static const char* const BANNER[] = {
    "VeloraPreview",
    ("  " APP_VERSION_TEXT),
    "  copyright (c) 2026 the VeloraPreview developers",
    "  released under the MIT License (see LICENSE)",
    "  some important keys:",
    "    F4: exit program",
    "    escape: toggle console",
    "  when console is off:",
    "    arrow-keys: move around",
    "  when console is on:",
    "    arrow-keys: scroll console",
    "  type \"help\" for commands",
};

// Set by SIGINT/SIGTERM; only a sig_atomic_t may be written from a handler, so
// the idle pass copies it into app_exit_requested.
static volatile sig_atomic_t signal_exit_requested = 0;

static void app_on_signal(int) { signal_exit_requested = 1; }

void app_startup_options(int argc, char** argv) {
  platform_sockets_start();
  // The time seed, the pending script and the defaults come before app_parse_options, so that
  // seed=, script= and the other options can replace them.
  platform_random_seed((unsigned)time(nullptr));
  script_set_pending("scriptload VeloraPreview.ini");
  app_config_defaults();
  app_parse_options(argc, argv);
}

static void app_print_gl_string(const char* prefix, const char* value) {
  char line[256];
  // A null string prints as an empty value, and a line longer than 255 characters is cut off.
  snprintf(line, sizeof line, "%s%s", prefix, value ? value : "");
  console_print(line);
}

void app_startup_finish(const char* gl_vendor, const char* gl_renderer, const char* gl_version) {
  waypoints_reset();
  camera_reset();
  console_init();

  console_print("OpenGL information");
  app_print_gl_string("  GL_VENDOR: ", gl_vendor);
  app_print_gl_string("  GL_RENDERER: ", gl_renderer);
  app_print_gl_string("  GL_VERSION: ", gl_version);
  for (const char* line : BANNER) console_print(line);

  clock_set(0);
  room_fill_random(0, 255);
  movie_slots_init();
  ticker_init_all();
  atexit(app_shutdown);
}

void app_catch_signals() {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = app_on_signal;
  sigemptyset(&sa.sa_mask);
  // System calls that can be restarted resume after the signal instead of failing with EINTR.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

void app_take_signal() {
  // The flag is not cleared, so later calls raise the request again.
  if (signal_exit_requested) app_exit_requested = true;
}
