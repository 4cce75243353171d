// Frame costs of the view in real GLUT windows (run it under an X server, for
// instance Xvfb :99 -screen 0 1600x1200x24):
//   ViewDisplay   one view_display with every lamp and the console shown;
//   ProgramPass   one pass of the running program's main loop: app_idle
//                 (script runner, room_publish, console image, redisplay
//                 request) and the redisplay that GLUT then runs;
//   BareQuads     the floor of the lamp-by-lamp drawing: the same 28416
//                 textured grey quads from a precomputed table, with the same
//                 view and buffer swap, and nothing else;
//   BareSurfaces  the floor of the fast drawing: six quads whose lamps are
//                 nearest-filtered grey textures stored once, same view and
//                 swap, no pixel texture, no per-frame upload;
//   ConsoleFrame  one frame as the window draws it (console image rebuilt
//                 when changed, view_display) with the console hidden (0),
//                 shown and still (1), or shown with a new line printed
//                 before every frame (2), so its image changes every frame.
// Every iteration ends with glFinish, so the figures include the rasteriser.
// With --loop=program, --loop=bare or --loop=surfaces it measures a
// free-running main loop instead (see run_loop); tools/frame_time.py runs the
// surfaces loop beside the real program.
#include <benchmark/benchmark.h>

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <malloc.h>

#include "app/app.h"
#include "app/window.h"
#include "command/script.h"
#include "console/console.h"
#include "console/console_display.h"
#include "render/camera.h"
#include "render/view.h"
#include "render/view_gl.h"
#include "room/draw.h"
#include "room/room.h"

struct BareQuad {
  float grey;
  double corner[4][3];
};

static std::vector<BareQuad> bare_quads;

// Where the view puts the lamp squares of each surface: lamp (0, 0)'s corner,
// the column and row steps, and the step from one row's start to the next.
struct BarePlacement {
  SurfaceId s;
  Vec3 origin, c, r, advance;
};

static const double BARE_P = LAMP_PITCH;
static const BarePlacement BARE_TABLE[SURFACE_COUNT] = {
    {SURFACE_W1, {0, ROOM_SIZE_Y, ROOM_SIZE_Z}, {BARE_P, 0, 0}, {0, 0, -BARE_P}, {0, 0, -BARE_P}},
    {SURFACE_W2, {ROOM_SIZE_X, ROOM_SIZE_Y, ROOM_SIZE_Z}, {0, -BARE_P, 0}, {0, 0, -BARE_P}, {0, 0, -BARE_P}},
    {SURFACE_W3, {ROOM_SIZE_X, 0, ROOM_SIZE_Z}, {-BARE_P, 0, 0}, {0, 0, -BARE_P}, {0, 0, -BARE_P}},
    {SURFACE_W4, {0, 0, ROOM_SIZE_Z}, {0, BARE_P, 0}, {0, 0, -BARE_P}, {0, 0, -BARE_P}},
    {SURFACE_D, {0, ROOM_SIZE_Y - BARE_P, ROOM_SIZE_Z}, {BARE_P, 0, 0}, {0, BARE_P, 0}, {0, -BARE_P, 0}},
    {SURFACE_B, {0, ROOM_SIZE_Y, 0}, {BARE_P, 0, 0}, {0, -BARE_P, 0}, {0, -BARE_P, 0}},
};

// The lamp squares of all six surfaces, where the view puts them.
static void bare_quads_build() {
  bare_quads.clear();
  for (const BarePlacement& t : BARE_TABLE) {
    const Shade* shades = room_buffer_surface(&room_content, t.s);
    for (int r = 0; r < surface_rows(t.s); ++r) {
      for (int c = 0; c < surface_columns(t.s); ++c) {
        const Vec3 a = vec3_add(t.origin, vec3_combine(c, t.c, r, t.advance));
        const Vec3 v[4] = {a, vec3_add(a, t.c), vec3_add(vec3_add(a, t.c), t.r), vec3_add(a, t.r)};
        BareQuad q;
        q.grey = shades[r * surface_columns(t.s) + c] / 255.0f;
        for (int i = 0; i < 4; ++i) {
          q.corner[i][0] = v[i].x;
          q.corner[i][1] = v[i].y;
          q.corner[i][2] = v[i].z;
        }
        bare_quads.push_back(q);
      }
    }
  }
}

// Cleared buffers and the view's projection and camera at the start pose.
static void bare_begin_frame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const double k = (double)window_config.height / (double)window_config.width;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.01, 0.01, -0.01 * k, 0.01 * k, 0.01, 20.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(7.28, 5.6, 2.24, 7.28, 6.6, 2.24, 0, 0, 1);
}

static void bare_display() {
  static const double tex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  bare_begin_frame();
  glBindTexture(GL_TEXTURE_2D, PIXEL_TEXTURE);
  glEnable(GL_TEXTURE_2D);
  for (const BareQuad& q : bare_quads) {
    glColor3f(q.grey, q.grey, q.grey);
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
      glTexCoord2dv(tex[i]);
      glVertex3dv(q.corner[i]);
    }
    glEnd();
  }
  glutSwapBuffers();
}

// The six-quad floor: one grey texture per surface (texture names of their
// own, so they never meet the view's), one texel per lamp, stored once.
static const unsigned BARE_SURFACE_TEXTURE_FIRST = 101;
static const int BARE_TEXTURE_WIDTH = 128;

static int bare_texture_height(SurfaceId s) { return surface_rows(s) > 32 ? 128 : 32; }

static void bare_surfaces_init() {
  static std::vector<unsigned char> image;
  for (const BarePlacement& t : BARE_TABLE) {
    const int columns = surface_columns(t.s);
    const int rows = surface_rows(t.s);
    image.assign((size_t)BARE_TEXTURE_WIDTH * bare_texture_height(t.s), 0);
    const Shade* shades = room_buffer_surface(&room_content, t.s);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) image[(size_t)r * BARE_TEXTURE_WIDTH + c] = shades[r * columns + c];
    }
    glBindTexture(GL_TEXTURE_2D, BARE_SURFACE_TEXTURE_FIRST + (unsigned)(t.s - SURFACE_W1));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8, BARE_TEXTURE_WIDTH, bare_texture_height(t.s), 0,
                 GL_LUMINANCE, GL_UNSIGNED_BYTE, image.data());
  }
}

static void bare_surfaces_display() {
  bare_begin_frame();
  glEnable(GL_TEXTURE_2D);
  glColor3f(1.0f, 1.0f, 1.0f);
  for (const BarePlacement& t : BARE_TABLE) {
    const double columns = surface_columns(t.s);
    const double rows = surface_rows(t.s);
    const double s1 = columns / BARE_TEXTURE_WIDTH;
    const double t1 = rows / bare_texture_height(t.s);
    // Row 0's outer edge: the lamps' corner, or corner + R where R points back.
    const Vec3 a = vec3_dot(t.r, t.advance) < 0 ? vec3_add(t.origin, t.r) : t.origin;
    const Vec3 b = vec3_add(a, vec3_combine(columns, t.c, 0, t.advance));
    const Vec3 c = vec3_add(a, vec3_combine(columns, t.c, rows, t.advance));
    const Vec3 d = vec3_add(a, vec3_combine(0, t.c, rows, t.advance));
    glBindTexture(GL_TEXTURE_2D, BARE_SURFACE_TEXTURE_FIRST + (unsigned)(t.s - SURFACE_W1));
    glBegin(GL_QUADS);
    glTexCoord2d(0, 0);
    glVertex3d(a.x, a.y, a.z);
    glTexCoord2d(s1, 0);
    glVertex3d(b.x, b.y, b.z);
    glTexCoord2d(s1, t1);
    glVertex3d(c.x, c.y, c.z);
    glTexCoord2d(0, t1);
    glVertex3d(d.x, d.y, d.z);
    glEnd();
  }
  glutSwapBuffers();
}

enum BenchKind { BENCH_VIEW = 0, BENCH_BARE = 1, BENCH_SURFACES = 2 };

static void (*const BENCH_DISPLAY[])() = {view_display, bare_display, bare_surfaces_display};
static const char* const BENCH_TITLE[] = {"VeloraPreview bench", "bare quads bench", "bare surfaces bench"};

struct BenchWindow {
  int id;
  int width, height;
  BenchKind kind;
};

static BenchWindow bench_windows[8];
static int bench_window_count = 0;

static void bench_idle_noop() {}

// Windows overlap at (0, 0); GLUT skips the redisplay of a covered window, so
// the one in use goes on top first.
static void bench_raise_window() {
  glutPopWindow();
  for (int i = 0; i < 20; ++i) glutMainLoopEvent();
}

// Makes the window of this size and kind current, creating it on first use;
// all windows share one GL context, so the textures exist in every one.
static void bench_use_window(int width, int height, BenchKind kind) {
  window_config.width = width;
  window_config.height = height;
  for (int i = 0; i < bench_window_count; ++i) {
    const BenchWindow& w = bench_windows[i];
    if (w.width == width && w.height == height && w.kind == kind) {
      glutSetWindow(w.id);
      bench_raise_window();
      window_set_gl_state();
      return;
    }
  }
  glutInitWindowPosition(0, 0);
  glutInitWindowSize(width, height);
  const int id = glutCreateWindow(BENCH_TITLE[kind]);
  glutDisplayFunc(BENCH_DISPLAY[kind]);
  glutIdleFunc(bench_idle_noop);
  bench_windows[bench_window_count++] = {id, width, height, kind};
  window_set_gl_state();
  bare_surfaces_init();
  bench_raise_window();  // and let it map
}

static void bench_frame_counters(benchmark::State& state) {
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

static void BM_ViewDisplay(benchmark::State& state) {
  bench_use_window((int)state.range(0), (int)state.range(1), BENCH_VIEW);
  console_visible = true;
  console_print("  bench frame");
  console_render();
  for (auto _ : state) {
    view_display();
    glFinish();
  }
  bench_frame_counters(state);
}

static void BM_ProgramPass(benchmark::State& state) {
  bench_use_window((int)state.range(0), (int)state.range(1), BENCH_VIEW);
  console_visible = true;
  console_print("  bench frame");
  for (auto _ : state) {
    app_idle();
    glutMainLoopEvent();  // runs view_display for the posted redisplay
    glFinish();
  }
  bench_frame_counters(state);
}

static void BM_BareQuads(benchmark::State& state) {
  bench_use_window((int)state.range(0), (int)state.range(1), BENCH_BARE);
  for (auto _ : state) {
    bare_display();
    glFinish();
  }
  bench_frame_counters(state);
}

static void BM_BareSurfaces(benchmark::State& state) {
  bench_use_window((int)state.range(0), (int)state.range(1), BENCH_SURFACES);
  for (auto _ : state) {
    bare_surfaces_display();
    glFinish();
  }
  bench_frame_counters(state);
}

static void BM_ConsoleFrame(benchmark::State& state) {
  bench_use_window((int)state.range(0), (int)state.range(1), BENCH_VIEW);
  const int mode = (int)state.range(2);
  console_visible = mode != 0;
  long line = 0;
  char text[64];
  for (auto _ : state) {
    if (mode == 2) {
      snprintf(text, sizeof text, "  console line %ld", ++line);
      console_print(text);
    }
    if (console_visible) console_render();
    view_display();
    glFinish();
  }
  console_visible = true;
  bench_frame_counters(state);
}

BENCHMARK(BM_ViewDisplay)->Args({640, 480})->Args({1600, 1200})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgramPass)->Args({640, 480})->Args({1600, 1200})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConsoleFrame)
    ->ArgsProduct({{640}, {480}, {0, 1, 2}})
    ->ArgsProduct({{1600}, {1200}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BareQuads)->Args({640, 480})->Args({1600, 1200})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSurfaces)->Args({640, 480})->Args({1600, 1200})->Unit(benchmark::kMillisecond)->UseRealTime();

// --loop=program|bare|surfaces [seconds] [width height]: instead of the
// benchmarks, runs a main loop the way glutMainLoop does (events, then the idle
// function) for that long and prints the frame rate. "program" is the real idle
// pass and view; "bare" and "surfaces" only request a redisplay and draw the
// bare quads or the six bare surfaces.
static long loop_frames = 0;
static void loop_view_display() {
  view_display();
  ++loop_frames;
}
static void loop_bare_display() {
  bare_display();
  ++loop_frames;
}
static void loop_surfaces_display() {
  bare_surfaces_display();
  ++loop_frames;
}
static void loop_bare_idle() { glutPostRedisplay(); }

static double loop_seconds_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

static int run_loop(const char* kind, double seconds, int width, int height) {
  const bool program = strcmp(kind, "program") == 0;
  const bool surfaces = strcmp(kind, "surfaces") == 0;
  if (!program && !surfaces && strcmp(kind, "bare") != 0) {
    fprintf(stderr, "view_bench: unknown loop %s (program, bare or surfaces)\n", kind);
    return 1;
  }
  window_config.width = width;
  window_config.height = height;
  glutInitWindowPosition(0, 0);
  glutInitWindowSize(width, height);
  glutCreateWindow(program ? "VeloraPreview loop" : surfaces ? "bare surfaces loop" : "bare quads loop");
  window_set_gl_state();
  bare_surfaces_init();
  glutDisplayFunc(program ? loop_view_display : surfaces ? loop_surfaces_display : loop_bare_display);
  void (*idle)() = program ? app_idle : loop_bare_idle;
  console_visible = true;
  for (int i = 0; i < 50; ++i) {  // warm up: map the window, build the shaders
    glutMainLoopEvent();
    idle();
  }
  loop_frames = 0;
  const double start = loop_seconds_now();
  double elapsed = 0;
  while (elapsed < seconds) {
    glutMainLoopEvent();
    idle();
    elapsed = loop_seconds_now() - start;
  }
  printf("%s loop %dx%d: %ld frames in %.2f s = %.1f fps, %.2f ms per frame\n", kind, width, height,
         loop_frames, elapsed, loop_frames / elapsed, 1000.0 * elapsed / loop_frames);
  return 0;
}

int main(int argc, char** argv) {
  if (!getenv("DISPLAY")) {
    fprintf(stderr, "view_bench needs an X display, e.g. Xvfb :99 -screen 0 1600x1200x24\n");
    return 1;
  }
  // The same allocator setting as the program (app/window.cpp), so the bare
  // loop and the program pay the same for the driver's per-frame buffers.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutSetOption(GLUT_RENDERING_CONTEXT, GLUT_USE_CURRENT_CONTEXT);
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);

  app_config_defaults();
  window_config.fullscreen = false;
  script_set_pending("; bench");
  camera_reset();
  console_init();
  for (int i = 0; i < 20; ++i) console_print("  a console line to show");
  room_fill_random(0, 255);
  room_publish();
  bare_quads_build();

  if (argc > 1 && strncmp(argv[1], "--loop=", 7) == 0) {
    const double seconds = argc > 2 ? atof(argv[2]) : 5.0;
    const int width = argc > 4 ? atoi(argv[3]) : 640;
    const int height = argc > 4 ? atoi(argv[4]) : 480;
    return run_loop(argv[1] + 7, seconds, width, height);
  }

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
