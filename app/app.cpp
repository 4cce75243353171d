// Window configuration from the command line, the exit request and the exit
// handler. The idle pass lives with the window code (it needs GLUT).
#include "app/app.h"
#include "app/usage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/pacing.h"
#include "command/script.h"
#include "console/log.h"
#include "effects/movie_slots.h"
#include "effects/publish.h"
#include "effects/stream.h"
#include "platform/platform.h"
#include "render/view_kind.h"
#include "render/waypoints.h"

RenderConfig render_config = {nullptr, 25, 0.0, false, 0.0, false};

static const int SCRIPT_COMMAND_LIMIT = 255;

void app_config_defaults() {
  pacing_max_fps = PACING_DEFAULT_FPS;
  window_config.width = 640;
  window_config.height = 480;
  window_config.depth = 16;
  window_config.rate = 60;
  window_config.fullscreen = true;
  render_config = {nullptr, 25, 0.0, false, 0.0, false};
  view_kind = VIEW_ROOM;
}

// Clamps in long so that numbers beyond the range of int still land on a bound.
static int clamp_long(long v, long lo, long hi) {
  if (v < lo) return (int)lo;
  if (v > hi) return (int)hi;
  return (int)v;
}

// Set when some option took the argument being handled.
static bool option_taken = false;

// True when arg begins with name, ignoring case.
static bool option_matches(const char* arg, const char* name, size_t name_len) {
  const bool match = strncasecmp(arg, name, name_len) == 0;
  if (match) option_taken = true;
  return match;
}

// A flag such as "--strict": the whole argument, ignoring case.
static bool option_flag(const char* arg, const char* name) {
  return option_matches(arg, name, strlen(name) + 1);
}

static double option_time(const char* value) {
  double s = atof(value);
  if (!(s >= 0.0)) s = 0.0;  // also catches NaN
  return s > 86400.0 ? 86400.0 : s;
}

static void option_script(const char* name) {
  char command[SCRIPT_COMMAND_LIMIT + 1];
  snprintf(command, sizeof command, "scriptload %s", name);
  script_set_pending(command);
}

static void option_window(const char* value) {
  long w = 0, h = 0;
  if (sscanf(value, "%ldx%ld", &w, &h) != 2) return;
  window_config.width = clamp_long(w, 640, 6400);
  window_config.height = clamp_long(h, 400, 4000);
  window_config.fullscreen = false;
}

static void option_fullscreen(const char* value) {
  long w = 0, h = 0, d = 0, r = 0;
  if (sscanf(value, "%ldx%ld:%ld@%ld", &w, &h, &d, &r) != 4) return;
  window_config.width = clamp_long(w, 640, 6400);
  window_config.height = clamp_long(h, 400, 4000);
  window_config.depth = clamp_long(d, 1, 256);
  window_config.rate = clamp_long(r, 10, 1000);
  window_config.fullscreen = true;
}

// A number that does not parse leaves the default, as for every option.
static void option_publish_rate(const char* value) {
  long hz = 0;
  if (sscanf(value, "%ld", &hz) != 1) return;
  publish_set_rate(hz);
}

static void option_fps(const char* value) {
  long fps = 0;
  if (sscanf(value, "%ld", &fps) != 1) return;
  render_config.fps = clamp_long(fps, 1, 240);
}

static void option_seconds(const char* value) {
  double s = 0.0;
  if (sscanf(value, "%lf", &s) != 1) return;
  if (!(s >= 0.0)) s = 0.0;  // also catches NaN
  if (s > 86400.0) s = 86400.0;
  render_config.seconds = s;
  render_config.seconds_given = true;
}

// 0 is the unlimited loop; a value that is no number is ignored.
static void option_maxfps(const char* value) {
  long n = 0;
  if (sscanf(value, "%ld", &n) == 1) pacing_max_fps = clamp_long(n, 0, PACING_FPS_MAX);
}

// A fixed seed makes every random fill and effect repeat exactly.
static void option_seed(const char* value) { platform_random_seed((unsigned)strtoul(value, nullptr, 10)); }

// view=room|net|outside; anything else keeps the view and says so.
static void option_view(const char* value) {
  if (!view_kind_parse(value, &view_kind)) {
    fprintf(stderr, "VeloraPreview: view=%s is not room, net or outside; the view stays %s\n", value,
            view_kind_name(view_kind));
  }
}

static const char RENDER[] = "render=";

bool app_render_requested(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    if (argv[i] && option_matches(argv[i], RENDER, sizeof RENDER - 1)) return true;
  }
  return false;
}

void app_parse_options(int argc, char** argv) {
  static const char SCRIPT[] = "script=";
  static const char LOG[] = "log=";
  static const char WINDOW[] = "window=";
  static const char FULLSCREEN[] = "fullscreen=";
  static const char FPS[] = "fps=";
  static const char SECONDS[] = "seconds=";
  static const char MAXFPS[] = "maxfps=";
  static const char SEED[] = "seed=";
  static const char VIEW[] = "view=";
  static const char PUBLISH[] = "publish=";
  static const char PUBLISHRATE[] = "publishrate=";
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (arg == nullptr) continue;
    option_taken = false;
    if (option_flag(arg, "--help") || option_flag(arg, "-h")) app_print_usage_and_exit();
    if (option_flag(arg, "--version")) app_print_version_and_exit();
    if (option_flag(arg, "--strict")) render_config.strict = true;
    if (option_matches(arg, "from=", 5)) render_config.from = option_time(arg + 5);
    // Every name is tried for every argument; the names cannot overlap, so at
    // most one of them matches.
    if (option_matches(arg, SCRIPT, sizeof SCRIPT - 1)) option_script(arg + sizeof SCRIPT - 1);
    if (option_matches(arg, LOG, sizeof LOG - 1)) log_open(arg + sizeof LOG - 1);
    if (option_matches(arg, WINDOW, sizeof WINDOW - 1)) option_window(arg + sizeof WINDOW - 1);
    if (option_matches(arg, FULLSCREEN, sizeof FULLSCREEN - 1)) option_fullscreen(arg + sizeof FULLSCREEN - 1);
    if (option_matches(arg, RENDER, sizeof RENDER - 1)) render_config.path = arg + sizeof RENDER - 1;
    if (option_matches(arg, FPS, sizeof FPS - 1)) option_fps(arg + sizeof FPS - 1);
    if (option_matches(arg, SECONDS, sizeof SECONDS - 1)) option_seconds(arg + sizeof SECONDS - 1);
    if (option_matches(arg, MAXFPS, sizeof MAXFPS - 1)) option_maxfps(arg + sizeof MAXFPS - 1);
    if (option_matches(arg, SEED, sizeof SEED - 1)) option_seed(arg + sizeof SEED - 1);
    if (option_matches(arg, VIEW, sizeof VIEW - 1)) option_view(arg + sizeof VIEW - 1);
    if (option_matches(arg, PUBLISH, sizeof PUBLISH - 1)) publish_add_target(arg + sizeof PUBLISH - 1);
    if (option_matches(arg, PUBLISHRATE, sizeof PUBLISHRATE - 1)) option_publish_rate(arg + sizeof PUBLISHRATE - 1);
    if (!option_taken) fprintf(stderr, "VeloraPreview: ignored argument: %s\n", arg);
  }
}

// Runs at exit, through the C library's exit routine.
void app_shutdown() {
  stream_stop();
  publish_stop();
  movie_slots_free();
  waypoints_free();
  script_free();
  log_close();
}
