// VeloraPreview: start-up in its fixed order, then GLUT's main loop.
#include "app/app.h"
#include "app/startup.h"
#include "app/window.h"
#include "app/window_pacing.h"
#include "platform/platform.h"
#include "render/gl_state.h"

// Hands a "render=" run over before any option is parsed; otherwise opens the window and loops.
int main(int argc, char** argv) {
  if (app_render_requested(argc, argv)) return window_hand_over_to_renderer(argc, argv);

  app_startup_options(argc, argv);
  window_open(&argc, argv);
  window_set_gl_state();
  window_pacing_start();
  // The GL strings need a current context, hence after window_open.
  app_startup_finish(gl_state_vendor(), gl_state_renderer(), gl_state_version());
  app_catch_signals();

  window_main_loop();
  // Skipped when a callback ends the process through exit().
  platform_sockets_stop();
  return 0;
}
