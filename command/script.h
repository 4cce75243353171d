// Scripts: one pending text of lines still to run, appended to by loading files and
// consumed from the front by the runner, up to 20 lines per idle pass, with timed
// waits. Also the seven Script commands (in command/script_commands.cpp).
#pragma once

const int SCRIPT_LINES_PER_PASS = 20;
const long SCRIPT_TEXT_LIMIT = 1048576;

enum ScriptRunState {
  SCRIPT_RUNNING = 0,
  SCRIPT_STOPPED = 1,
  SCRIPT_WAITING = 2,
};

void script_set_pending(const char* command);
int script_append_file(const char* name);
void script_run();
int script_step();
void script_free();

// Inspection and control used by the Script commands and the tests.
const char* script_pending();
void script_clear_pending();
ScriptRunState script_state();
void script_set_state(ScriptRunState s);
double script_wake_time();
void script_set_wake_time(double t);
