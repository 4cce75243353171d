// Headless renders fail loudly: every failure a command reports (a load that
// failed, an unknown command) is also written to standard error with the
// script's name and line number; a "script=" file that cannot be loaded ends
// the render with status 1 and one line; with "--strict" the first failure
// ends it with status 1. Installed by the headless renderer before start-up
// finishes; the window keeps the console alone.
#pragma once

// argc/argv: the command line, to tell whether "script=" named the script.
void render_report_install(int argc, char** argv, bool strict);

// "from=S": how many frames at the start show a program time before S (frame
// n shows (n - 1) / fps); the renderer runs their passes without drawing them.
long render_frames_before(double from, int fps);
