/*
 * Prints the command-line help and the version line. The two plain printers write to the stream
 * the caller passes; the two exit variants call them with stdout and end the process with status
 * 0. The help is a fixed table, separate from the code that parses options, so a changed option,
 * range or default must be changed here by hand as well.
 */
#include "app/usage.h"

#include <cstdlib>

// One entry per output line, without a newline, since app_print_usage adds it; an empty string
// gives a blank line. Leaving out a comma would join two neighbouring entries into one line.
static const char* const USAGE[] = {
    "usage: VeloraPreview [option ...]",
    "",
    "Options are matched case-insensitively and handled from left to right; a later",
    "one overrides an earlier one. File names are taken from the working directory.",
    "",
    "  script=FILE                 run FILE at start instead of VeloraPreview.ini",
    "  log=FILE                    write every console line, time-stamped, to FILE",
    "  window=WxH                  an ordinary window; width 640 to 6400, height 400 to 4000",
    "  fullscreen=WxH:DEPTH@RATE   full-screen game mode (the default, 640x480:16@60);",
    "                              depth 1 to 256 bits, rate 10 to 1000 Hz",
    "  seed=N                      seed the random generator with N instead of the time",
    "  maxfps=N                    in the window: at most N frames per second, 0 to 1000",
    "                              (default 60; 0 draws on every pass)",
    "  render=PATH                 render without a display to PATH: a folder of PNG files",
    "                              (a name ending in / or an existing folder), .mp4 or .webm,",
    "                              or a movie of the lamps (.bfm, .fmm, .fml, .flm)",
    "  fps=N                       with render=: frames per second, 1 to 240 (default 25)",
    "  seconds=S                   with render=: stop after S seconds of program time,",
    "                              0 to 86400 (default: at Exit, at the latest after 60)",
    "  from=S                      with render=: leave out the frames before program time S,",
    "                              0 to 86400 (default 0)",
    "  --strict                    with render=: end with status 1 at the first failure",
    "                              (a load that failed, an unknown command)",
    "  view=room|net|outside       the view to start in (default room), window and render",
    "  publish=HOST:PORT           send what the room shows as stream frames to HOST:PORT",
    "                              (unicast, up to 8 targets)",
    "  publishrate=HZ              most frames per second per publish= target, 1 to 1000",
    "                              (default 40)",
    "  --help, -h                  print this text and exit",
    "  --version                   print the version and exit",
    "",
    "Arguments that match no option are ignored (and named on standard error).",
};

void app_print_usage(FILE* out) {
  for (const char* line : USAGE) fprintf(out, "%s\n", line);
}

// The version text is joined in at compile time and becomes part of the format string, so a
// percent sign in APP_VERSION_TEXT would be read as a conversion.
void app_print_version(FILE* out) { fprintf(out, "VeloraPreview " APP_VERSION_TEXT "\n"); }

void app_print_usage_and_exit() {
  app_print_usage(stdout);
  // exit flushes stdout, so the text also arrives when output goes to a pipe or a file.
  exit(0);
}

void app_print_version_and_exit() {
  app_print_version(stdout);
  exit(0);
}
