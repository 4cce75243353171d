// The program's start-up in its fixed order, shared by the window and the
// headless renderer: the steps before the GL context exists (options, seed,
// pending script) and the steps after it (module start states, banner, clock,
// random room, exit handler). Each front end opens its own context in between.
#pragma once

// Sockets layer, random seed from the calendar time, the default pending
// script, the default configuration, then the command-line options.
void app_startup_options(int argc, char** argv);
// Everything after the fixed OpenGL state: camera, console, the OpenGL lines
// (the three strings the context reports, any may be null) and the banner,
// the clock at 0, the random room, and app_shutdown registered with atexit.
void app_startup_finish(const char* gl_vendor, const char* gl_renderer, const char* gl_version);
// SIGINT and SIGTERM request the same orderly exit as "Exit": the next idle
// pass sees app_exit_requested, so the log is closed and output finished.
void app_catch_signals();
// Called first in every idle pass: turns a caught signal into the exit request.
void app_take_signal();
