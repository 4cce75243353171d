// What every floor reads of the program's frame: the window size from the
// command line and the exit request. Set by app/ (options, Exit), read by the
// view code and the commands.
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
