#include "app/render_report.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "app/render_output.h"
#include "command/report.h"
#include "command/script.h"

static const char PROGRAM[] = "VeloraPreview";

static bool report_strict = false;
static bool report_script_given = false;

// The console line without its two leading blanks.
static const char* report_trim(const char* line) {
  while (*line == ' ') ++line;
  return line;
}

[[noreturn]] static void report_fail() {
  render_output_abort();
  exit(1);  // through app_shutdown, so the log is complete
}

static void report_line(ScriptOrigin origin, const char* line) {
  const char* file = script_origin_file(origin);
  if (file != nullptr) {
    fprintf(stderr, "%s: %s:%d: %s\n", PROGRAM, file, origin.line, report_trim(line));
  } else {
    fprintf(stderr, "%s: %s\n", PROGRAM, report_trim(line));
  }
}

static void report_failure(const char* message, const char* reason) {
  const ScriptOrigin origin = script_current_origin();
  if (origin.file == SCRIPT_ORIGIN_COMMAND_LINE) {
    // Without script= a missing VeloraPreview.ini just leaves the room as it starts.
    if (!report_script_given) return;
    // The start-up "scriptload" of script=: nothing of the show would run.
    fprintf(stderr, "%s: the script of script= could not be loaded%s%s\n", PROGRAM, reason ? ": " : "",
            reason ? report_trim(reason) : "");
    report_fail();
  }
  report_line(origin, message);
  if (reason != nullptr) report_line(origin, reason);
  if (report_strict) {
    fprintf(stderr, "%s: --strict: the render ends at the first failure\n", PROGRAM);
    report_fail();
  }
}

void render_report_install(int argc, char** argv, bool strict) {
  report_strict = strict;
  report_script_given = false;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && strncasecmp(argv[i], "script=", 7) == 0) report_script_given = true;
  }
  command_set_failure_sink(report_failure);
}

long render_frames_before(double from, int fps) {
  if (!(from > 0.0)) return 0;
  // The same allowance as the frame limit: from=1 at 25 fps leaves out 25 frames.
  return (long)std::ceil(from * fps - 1e-6);
}
