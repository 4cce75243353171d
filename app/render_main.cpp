// VeloraPreview-render: the program without a display. The same start-up,
// idle pass and view_display as the window, drawn into Mesa's off-screen
// context on a clock that moves exactly 1/fps per frame; every frame goes to
// numbered PNG files or to ffmpeg. VeloraPreview execs this for "render=".
#include <GL/osmesa.h>
#include <GL/gl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/app.h"
#include "platform/clock.h"
#include "app/idle.h"
#include "app/render_output.h"
#include "app/render_report.h"
#include "app/startup.h"
#include "effects/publish.h"
#include "platform/platform.h"
#include "render/gl_state.h"
#include "render/view_gl.h"

static const char PROGRAM[] = "VeloraPreview";

static OSMesaContext render_context = nullptr;

static void render_die(const char* message) {
  fprintf(stderr, "%s: %s\n", PROGRAM, message);
  render_output_abort();
  if (render_context) OSMesaDestroyContext(render_context);
  render_context = nullptr;
  exit(1);  // through app_shutdown once it is registered, so the log is closed
}

// RGBA rows as OSMesa keeps them (top first, see OSMESA_Y_UP below) to RGB.
static void render_pack_rgb(const std::vector<unsigned char>& rgba, std::vector<unsigned char>* rgb) {
  const size_t pixels = rgba.size() / 4;
  for (size_t i = 0; i < pixels; ++i) {
    (*rgb)[i * 3 + 0] = rgba[i * 4 + 0];
    (*rgb)[i * 3 + 1] = rgba[i * 4 + 1];
    (*rgb)[i * 3 + 2] = rgba[i * 4 + 2];
  }
}

static double render_elapsed_s(uint64_t start_ms) { return (double)(platform_ticks_ms() - start_ms) * 0.001; }

static double render_rate(long frames, double seconds) { return seconds > 0.0 ? frames / seconds : 0.0; }

int main(int argc, char** argv) {
  app_startup_options(argc, argv);
  if (render_config.path == nullptr) {
    fprintf(stderr, "%s: this program renders without a display and needs render=PATH\n", PROGRAM);
    return 2;
  }
  const int width = window_config.width;
  const int height = window_config.height;
  const int fps = render_config.fps;
  const long limit = render_frame_limit(render_config.seconds_given, render_config.seconds, fps);

  if (render_frames_before(render_config.from, fps) >= limit) {
    fprintf(stderr, "%s: from=%g lies at or after the end of the render (%ld frames at %d fps): no frame to write\n",
            PROGRAM, render_config.from, limit, fps);
    return 1;
  }
  platform_tune_allocator();
  render_context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
  if (!render_context) render_die("cannot create an off-screen OpenGL context (OSMesa)");
  std::vector<unsigned char> rgba((size_t)width * height * 4);
  std::vector<unsigned char> rgb((size_t)width * height * 3);
  if (!OSMesaMakeCurrent(render_context, rgba.data(), GL_UNSIGNED_BYTE, width, height)) {
    render_die("cannot use the off-screen OpenGL context (OSMesa)");
  }
  OSMesaPixelStore(OSMESA_Y_UP, 0);

  // The target is checked before anything runs, so a bad one costs nothing.
  if (render_output_open(render_config.path, width, height, fps) != 0) render_die(render_output_error());

  gl_state_set();
  render_report_install(argc, argv, render_config.strict);
  clock_use_fixed_step(fps);
  publish_every_pass(true);
  app_startup_finish(gl_state_vendor(), gl_state_renderer(), gl_state_version());
  app_catch_signals();

  const uint64_t start_ms = platform_ticks_ms();
  uint64_t last_progress_ms = start_ms;
  long frames = 0;
  // "from=": passes before that program time run but are not drawn.
  const long skipped = render_frames_before(render_config.from, fps);
  for (long pass = 0; pass < skipped && pass < limit; ++pass) {
    app_idle_pass();
    if (app_exit_requested) break;
    clock_step_frame();
  }
  while (frames + skipped < limit && !app_exit_requested) {
    app_idle_pass();
    // As in the window, the pass that sees the exit request is not drawn.
    if (app_exit_requested) break;
    if (render_output_needs_picture()) {
      view_display();
      glFinish();
      render_pack_rgb(rgba, &rgb);
    }
    if (render_output_frame(rgb.data()) != 0) render_die(render_output_error());
    ++frames;
    clock_step_frame();
    const uint64_t now_ms = platform_ticks_ms();
    if (now_ms - last_progress_ms >= 1000) {
      last_progress_ms = now_ms;
      fprintf(stderr, "%s: %ld of %ld frames, program time %.2f s, %.1f frames/s\n", PROGRAM, frames,
              limit - skipped, (double)(frames + skipped) / fps, render_rate(frames, render_elapsed_s(start_ms)));
    }
  }
  if (render_output_finish() != 0) render_die(render_output_error());
  const double took = render_elapsed_s(start_ms);
  fprintf(stderr, "%s: rendered %ld frames (%.2f s of program time at %d fps, %d x %d) to %s in %.2f s, %.1f frames/s\n",
          PROGRAM, frames, (double)frames / fps, fps, width, height, render_output_target(), took,
          render_rate(frames, took));
  OSMesaDestroyContext(render_context);
  render_context = nullptr;
  exit(0);
}
