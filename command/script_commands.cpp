// The seven Script commands: loading, replacing and unloading the pending text,
// and starting, stopping and timing the runner.
#include <cmath>

#include "platform/clock.h"
#include "command/command_handlers.h"
#include "command/report.h"
#include "command/script.h"
#include "console/console.h"

// New lines go behind those still pending. A count of 0 is a success, as for a file with nothing
// but line feeds; only a negative result is a failure.
void cmd_script_load(ArgCursor* args) {
  int n = script_append_file(args_rest(args));
  if (n < 0) {
    command_report_load_failure("  script could not be loaded", args_rest(args));
  } else {
    command_printf("  script loaded (%d lines)", n);
  }
}

void cmd_script_replace(ArgCursor* args) {
  // The old text goes first, so it neither runs before the new script nor counts against the size
  // limit. If the load then fails, nothing is left pending.
  script_clear_pending();
  console_print("  old script unloaded");
  int n = script_append_file(args_rest(args));
  if (n < 0) {
    command_report_load_failure("  new script could not be loaded", args_rest(args));
  } else {
    command_printf("  new script loaded (%d lines)", n);
  }
}

void cmd_script_unload(ArgCursor*) {
  script_clear_pending();
  console_print("  script unloaded");
}

void cmd_script_start(ArgCursor*) {
  // Also ends a wait early, since the runner checks the wake time only in the waiting state.
  script_set_state(SCRIPT_RUNNING);
  console_print("  script execution goes on");
}

void cmd_script_stop(ArgCursor*) {
  // The pending lines are kept, and no wake time ends this state.
  script_set_state(SCRIPT_STOPPED);
  console_print("  script execution halted");
}

static void report_wait() {
  command_printf("  current time is %f", clock_now());
  command_printf("  script execution halted till time %f", script_wake_time());
}

void cmd_script_wait_abs(ArgCursor* args) {
  // Without an argument the wake time set earlier is used again.
  if (!args_at_end(args)) script_set_wake_time(args_real(args, -86400.0, 86400.0));
  script_set_state(SCRIPT_WAITING);
  report_wait();
}

void cmd_script_wait_rel(ArgCursor* args) {
  if (!args_at_end(args)) {
    double t = clock_now() + args_real(args, -HUGE_VAL, HUGE_VAL);
    // The offset is unlimited but the sum is not: at time 86390 an offset of 20 gives 86410, which
    // becomes 86400.
    script_set_wake_time(clamp_double(t, 0.0, 86400.0));
  }
  script_set_state(SCRIPT_WAITING);
  report_wait();
}
