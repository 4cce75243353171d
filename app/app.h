// The application frame: window configuration from the command line, the exit
// request, the idle pass that drives everything periodic, and the exit handler.
#pragma once

struct WindowConfig {
  int width;       // 640..6400
  int height;      // 400..4000
  int depth;       // 1..256 (full-screen only)
  int rate;        // 10..1000 (full-screen only)
  bool fullscreen;
};

extern WindowConfig window_config;
extern bool app_exit_requested;

// Defaults: 640 x 480, 16 bits, 60 Hz, full-screen.
void app_config_defaults();
// Handles "script=", "log=", "window=" and "fullscreen=" from left to right.
void app_parse_options(int argc, char** argv);
void app_idle();
void app_shutdown();
