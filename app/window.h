// The GLUT side of the program: opening the game mode or window, the callbacks
// and the main loop. Also defines app_idle (app/app.h), the idle callback, and hands
// "render=" runs over to the headless renderer.
// Called by main() in its start-up order; the callbacks are called by GLUT.
#pragma once

// Initialises GLUT with the command line (closing the window ends the process
// through exit(), so the exit handler runs), sets the display mode, and enters
// game mode or opens a window as window_config asks. When game mode cannot be
// entered, an ordinary window of the same size opens instead and one line on
// standard error says so. Registers the display, idle and key callbacks.
void window_open(int* argc, char** argv);
// Fixed OpenGL state (gl_state_set) for the current window.
void window_set_gl_state();
// GLUT's main loop; returns only if GLUT ever gives control back.
void window_main_loop();

// The headless renderer's executable, in the same folder as this program.
#define WINDOW_RENDERER_NAME "VeloraPreview-render"
// For "render=": replaces this process by the headless renderer with the same
// arguments. Returns (with status 1, after one line on standard error) only
// when that fails.
int window_hand_over_to_renderer(int argc, char** argv);
