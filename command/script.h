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

// Where a pending line came from: a line of a script file (file indexes the
// names loaded so far, line counts from 1), the start-up command of the
// command line, or nowhere (typed at the console, or no line running).
const int SCRIPT_ORIGIN_NONE = -1;
const int SCRIPT_ORIGIN_COMMAND_LINE = -2;
struct ScriptOrigin {
  int file;
  int line;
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
// The origin of the line that runs now (while its command executes).
ScriptOrigin script_current_origin();
// The file name of an origin, or null for the command line and none.
const char* script_origin_file(ScriptOrigin origin);
void script_set_wake_time(double t);
