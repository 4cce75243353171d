// VeloraPreview: start-up in its fixed order, then GLUT's main loop.
#include <cstdlib>
#include <ctime>

#include "app/app.h"
#include "app/clock.h"
#include "app/window.h"
#include "command/script.h"
#include "console/console.h"
#include "console/console_display.h"
#include "effects/movie_slots.h"
#include "effects/ticker.h"
#include "platform/platform.h"
#include "render/camera.h"
#include "render/waypoints.h"
#include "room/draw.h"

int main(int argc, char** argv) {
  static const char* const banner[] = {
      "VeloraPreview",
      "  version 1.0 date 2005-03-24",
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

  platform_sockets_start();
  srand((unsigned)time(nullptr));
  script_set_pending("scriptload VeloraPreview.ini");
  app_config_defaults();
  app_parse_options(argc, argv);

  window_open(&argc, argv);
  window_set_gl_state();
  waypoints_reset();
  camera_reset();
  console_init();

  window_print_gl_info();
  for (const char* line : banner) console_print(line);

  clock_set(0);
  room_fill_random(0, 255);
  movie_slots_init();
  ticker_init_all();
  atexit(app_shutdown);
  window_catch_signals();

  window_main_loop();
  platform_sockets_stop();
  return 0;
}
