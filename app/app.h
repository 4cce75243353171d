// The application frame: window configuration from the command line, the exit
// request, the idle pass that drives everything periodic, and the exit handler.
#pragma once
#include "platform/window_config.h"


// Headless rendering: "render=" names the target, "fps=" the fixed step and
// "seconds=" the length in program time. Read by the headless renderer.
struct RenderConfig {
  const char* path;    // the text after "render=" (points into argv); null: windowed
  int fps;             // 1..240, default 25
  double seconds;      // 0..86400; only meaningful when seconds_given
  bool seconds_given;  // without it the script's Exit ends the render, at the latest after 60 s
};

extern RenderConfig render_config;

// Defaults: 640 x 480, 16 bits, 60 Hz, full-screen.
void app_config_defaults();
// Handles "script=", "log=", "window=", "fullscreen=", "render=", "fps=",
// "seconds=" and "seed=" from left to right.
void app_parse_options(int argc, char** argv);
// True when some argument is a "render=" option (checked before start-up, so
// the windowed program can hand the whole run to the headless renderer).
bool app_render_requested(int argc, char** argv);
void app_idle();
void app_shutdown();
