// Frame pacing of the window. The idle pass runs whenever there is work, but a
// redisplay is requested at most pacing_max_fps times a second; between frames
// the program rests until the next frame slot, the next due timer step or
// script line, a key (the window's connection) or a datagram (the stream
// socket). "maxfps=" sets the limit; 0 keeps the unlimited loop in which every
// pass redraws and nothing rests. Called by the window's idle callback; the
// headless renderer runs on its fixed step and never rests.
#pragma once

const int PACING_DEFAULT_FPS = 60;
const int PACING_FPS_MAX = 1000;

// 0..1000, set from "maxfps=" by app_parse_options before the window opens
// (a value that is no number is ignored).
extern int pacing_max_fps;

// Frame slots 1000 / max_fps milliseconds apart, on the monotonic tick counter.
struct FrameSchedule {
  int max_fps;     // 0: every pass is a frame
  double next_ms;  // the next slot
};

// The first slot is now.
void frame_schedule_start(FrameSchedule* s, int max_fps, double now_ms);
// True when a frame may be drawn now; the schedule then moves on one slot,
// or to one slot from now when it has fallen behind by more than a slot (a
// long command does not lead to a burst of frames).
bool frame_schedule_take(FrameSchedule* s, double now_ms);
// Milliseconds until the next slot; 0 when one is due or there is no limit.
double frame_schedule_wait_ms(const FrameSchedule* s, double now_ms);

// The longest rest allowed now, in whole milliseconds rounded up: the time to
// the next slot, shortened to the script's wake time and to the next timer
// step (next_due, a clock time as clock_take_next_due gives it); 0 when the
// script has lines ready to run or anything is due already.
int pacing_rest_limit_ms(const FrameSchedule* s, double now_ms, double clock_now, double next_due);

// The window's connection: its descriptor, and a test for events its library
// has already read off the connection (they would not wake a wait on it).
void pacing_set_window_input(int fd, bool (*events_queued)());
// Starts the window's schedule with pacing_max_fps; its first slot is now.
void pacing_start();
// After each idle pass: true when a redisplay is due (and its slot is taken).
bool pacing_frame_due();
// Before each idle pass: rests as long as pacing_rest_limit_ms allows, or less
// when a key or datagram arrives or a signal comes. Never rests without a limit.
void pacing_rest();
