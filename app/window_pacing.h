// The window's half of frame pacing (app/pacing.h): the swap interval asked of
// the GLX driver, the X connection that ends a rest when a key comes, and the
// one line on standard error that names the pacing in force.
// Called once by main() after the window and its GL context exist.
#pragma once

// Swap interval 1 with a frame limit, 0 without one (GLX_EXT_swap_control or
// GLX_MESA_swap_control, where the driver offers either), then pacing_start.
void window_pacing_start();
