// The interpreter's own commands: help, Exit/Quit, Console and Time.
#include "platform/window_config.h"
#include "platform/clock.h"
#include "command/command_handlers.h"
#include "console/console.h"

// Holds the help text and the handlers that act on the interpreter itself rather than on the room.
// Each handler gets a cursor placed behind its keyword, changes at most one piece of shared state
// (the exit flag, the console's visibility or the clock) and returns nothing; what the interpreter
// does next comes from the command table. Console and Time finish by printing the state that now
// holds, so the same command serves to change and to confirm it. The list below is printed as it
// stands, one console line per entry.
static const char* const HELP_LINES[] = {
    "  Exit, Quit: end program",
    "  Start: go to startpoint",
    "  Pos [x=<x>] [y=<y>] [z=<z>]: set or view position",
    "  Front [x=<x>] [y=<y>] [z=<z>]: set or view front-direction",
    "  CamptShow: show cam-points",
    "  CamptClr: clear cam-points",
    "  CamptSet <n> [px=<>] [py=<>] [pz=<>] [fx=<>] [fy=<>] [fz=<>]: set cam-point n",
    "  CamptIns <n> [px=<>] [py=<>] [pz=<>] [fx=<>] [fy=<>] [fz=<>]: insert cam-point n",
    "    p?: position of cam, f?: front direction of cam",
    "  CamptDel <n>: delete cam-point n",
    "  CamptSpeed [<speed>]: waypoint-move-speed in cam-points per second",
    "  CamptRefTime [Time|<seconds>]: reference time for cam-movement",
    "  CamMove [on|off]: enable / disable movement of camera",
    "  Console [on|off]: show / hide the console",
    "  BackGr [on|off]: enable / disable background",
    "  AntiAlias [on|off]: enable / disable antialiasing",
    "  BackLoadBmp [<filename>]: load background from bmp-file",
    "  BackLoadJpg [<filename>]: load background from jpg-file",
    "  BackUnload: unload background",
    "  PixTexLoadBmp [<filename>]: load pixel texture from bmp-file",
    "  PixTexLoadJpg [<filename>]: load pixel texture from jpg-file",
    "  PixTexUnload: unload pixel texture",
    "  Time [<seconds>]: get / set time",
    "  ScriptLoad <filename>: load a script-file with commands",
    "  ScriptReplace <filename>: forget old script and load a new script-file with commands",
    "  ScriptUnload: stop script execution and forget loaded scripts",
    "  ScriptStart: go on with script execution",
    "  ScriptStop: halt script execution",
    "  ScriptWaitAbs <seconds>: pause script execution until specified time reached",
    "  ScriptWaitRel <seconds>: pause script execution for specified number of seconds",
    "  Pixel <pixel> [<color>]: get or set color of pixel",
    "  Line <start pixel> <direction> <length> <color>: draw a line",
    "  Rect <start pixel> <direction> <width> <height> <color>: draw a filled rectangle",
    "  ImageBmp <start pixel> <direction> <filename>: draw an image from a bmp-file",
    "  ImageJpg <start pixel> <direction> <filename>: draw an image from a jpg-file",
    "  ColorSet [<color>]: set entire room to a color",
    "  ColorRandom [<min color>] [<max color>]: set entire room to random colors",
    "  TextWrite <pixel> <direction> <foreground> <background> <text>: write text to the room",
    "    pixel: e.g. W1/0/0, direction: e.g. right, color 256 is transparent",
    "  AnimStart <pixel map> <pre map> <no. map> <post map> <interval>: start a simple animation with specified mapping methods",
    "  AnimStop: stop simple animatin",
    "  LifeStep: do a GameOfLife step",
    "  LifeStart <interval>: start automatic GameOfLife",
    "  LifeStop: stop automatic GameOfLife",
    "  WormStart <count> <interval>: start specified number of worms",
    "  WormStop: stop worms",
    "  StreamRecvStart <bind-ip:port> [<proxy-ip:port>]: start receiving a stream",
    "  StreamRecvStop: stop receiving a stream",
    "  MovieStat <no> [on|off]: enable / disable movie",
    "  MovieFile <no> <filename>: load a movie file",
    "  MoviePos <no> [<pixel> <direction>]: set movie position and direction",
    "  TickerStat <no> [on|off]: enable / disable ticker",
    "  TickerText <no> <text>: set text of ticker",
    "  TickerPos <no> [<pixel> <direction> <width>]: set ticker position, direction and width",
    "  TickerColor <no> [<foreground> <background>]",
    "  TickerRefTime <no> [Time|<seconds>]: reference time for ticker text",
    "  TickerSpeed <no> [<speed>]: set ticker speed",
    "  TrackingStart [<size>] [<foreground>] [<background>]: start tracking",
    "  TrackingStop: stop tracking",
};

// Counts printed lines, not commands: Exit and Quit share one entry, while CamptSet and TextWrite
// are followed by extra lines that explain their parameters. Adding or removing a line stops the
// build until this number is changed too.
static_assert(sizeof(HELP_LINES) / sizeof(HELP_LINES[0]) == 59, "one help line per entry of the list");

void cmd_help(ArgCursor*) {
  for (const char* line : HELP_LINES) console_print(line);
}

// Only raises the flag and returns, so the interpreter finishes this command normally and the
// program ends later, wherever the flag is tested.
void cmd_exit(ArgCursor*) { app_exit_requested = true; }

void cmd_console(ArgCursor* args) {
  // Flips first, so that a missing or unknown word acts as a toggle; an explicit on or off then
  // overrides the flip. With the console already visible, "console on" goes to false here and back
  // to true two lines below. The message is printed last because it reports the final state.
  console_visible = !console_visible;
  ArgSwitch s = args_switch(args);
  if (s == ARG_SWITCH_ON) console_visible = true;
  if (s == ARG_SWITCH_OFF) console_visible = false;
  console_print(console_visible ? "  console is now turned on" : "  console is now turned off");
}

void cmd_time(ArgCursor* args) {
  // Without a word the clock is left alone and only shown. A given time is limited to one day
  // either side of zero, so 100000 sets 86400. The line below reads the clock again instead of
  // echoing the input, so the limited value is what the user sees.
  if (!args_at_end(args)) clock_set(args_real(args, -86400.0, 86400.0));
  command_printf("  current time is %f", clock_now());
}
