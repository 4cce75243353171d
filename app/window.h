// The GLUT side of the program: opening the game mode or window, the callbacks,
// the fixed OpenGL state, the OpenGL lines of the banner, the signal hook and the
// main loop. Also defines app_idle (app/app.h), the idle callback.
// Called by main() in its start-up order; the callbacks are called by GLUT.
#pragma once

// Initialises GLUT with the command line (closing the window ends the process
// through exit(), so the exit handler runs), sets the display mode, and enters
// game mode or opens a window as window_config asks. When game mode cannot be
// entered, an ordinary window of the same size opens instead and one line on
// standard error says so. Registers the display, idle and key callbacks.
void window_open(int* argc, char** argv);
// Fixed OpenGL state (depth test, viewport, line and point size, unpack
// alignment), the real texture uploader, the surfaces' grey textures, and the
// lamp drawing test hook (render/view_mode.h).
void window_set_gl_state();
// "OpenGL information" and the vendor, renderer and version lines.
void window_print_gl_info();
// SIGINT and SIGTERM request the same orderly exit as "Exit": the next idle
// pass ends the process through exit(), so the log is closed properly.
void window_catch_signals();
// GLUT's main loop; returns only if GLUT ever gives control back.
void window_main_loop();
