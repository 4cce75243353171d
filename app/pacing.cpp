#include "app/pacing.h"

#include <cmath>

#include "command/script.h"
#include "effects/stream.h"
#include "platform/clock.h"
#include "platform/platform.h"

int pacing_max_fps = PACING_DEFAULT_FPS;

static FrameSchedule window_schedule = {0, 0.0};
static int window_fd = -1;
static bool (*window_events_queued)() = nullptr;

static double frame_period_ms(int max_fps) { return 1000.0 / max_fps; }

void frame_schedule_start(FrameSchedule* s, int max_fps, double now_ms) {
  s->max_fps = max_fps < 0 ? 0 : (max_fps > PACING_FPS_MAX ? PACING_FPS_MAX : max_fps);
  s->next_ms = now_ms;
}

bool frame_schedule_take(FrameSchedule* s, double now_ms) {
  if (s->max_fps == 0) return true;
  if (now_ms < s->next_ms) return false;
  const double period = frame_period_ms(s->max_fps);
  s->next_ms += period;
  if (s->next_ms <= now_ms) s->next_ms = now_ms + period;
  return true;
}

double frame_schedule_wait_ms(const FrameSchedule* s, double now_ms) {
  if (s->max_fps == 0 || now_ms >= s->next_ms) return 0.0;
  return s->next_ms - now_ms;
}

static bool script_has_ready_lines() {
  return script_state() == SCRIPT_RUNNING && script_pending()[0] != '\0';
}

int pacing_rest_limit_ms(const FrameSchedule* s, double now_ms, double clock_now, double next_due) {
  double wait = frame_schedule_wait_ms(s, now_ms);
  if (wait <= 0.0 || script_has_ready_lines()) return 0;
  if (script_state() == SCRIPT_WAITING) wait = std::fmin(wait, (script_wake_time() - clock_now) * 1000.0);
  wait = std::fmin(wait, (next_due - clock_now) * 1000.0);
  // Rounded up (less a hair for the decimal fractions of seconds): waking a
  // little late only delays a step the clock's millisecond ticks would not yet
  // show as due. A time that is not a number leaves the limit to the others.
  if (!(wait > 0.0)) return 0;
  return (int)std::ceil(wait - 1e-6);
}

void pacing_set_window_input(int fd, bool (*events_queued)()) {
  window_fd = fd;
  window_events_queued = events_queued;
}

void pacing_start() { frame_schedule_start(&window_schedule, pacing_max_fps, (double)platform_ticks_ms()); }

bool pacing_frame_due() { return frame_schedule_take(&window_schedule, (double)platform_ticks_ms()); }

void pacing_rest() {
  // Taken on every pass, so the next rest sees only what the last pass noted.
  const double next_due = clock_take_next_due();
  if (window_schedule.max_fps == 0) return;
  const int limit =
      pacing_rest_limit_ms(&window_schedule, (double)platform_ticks_ms(), clock_now(), next_due);
  if (limit <= 0) return;
  if (window_events_queued && window_events_queued()) return;
  const int fds[2] = {window_fd, stream_socket()};
  platform_wait_readable(fds, 2, limit);
}
