// Publishing: sends what the room shows (room_display, after the overlays) as
// whole-room stream frames to up to 8 unicast targets named by "publish=", at
// most "publishrate=" frames per second, only when a lamp changed or once a
// second while nothing changes. Each target has a connected non-blocking
// socket, so a refusing target is reported once and retried without ever
// holding the idle pass. Options fill it before start-up, app_idle calls
// publish_idle after the overlays, app_shutdown calls publish_stop.
#pragma once
#include <cstddef>

const int PUBLISH_TARGETS_MAX = 8;
const int PUBLISH_RATE_DEFAULT = 40;
const int PUBLISH_RATE_MIN = 1;
const int PUBLISH_RATE_MAX = 1000;
const double PUBLISH_REFRESH = 1.0;     // seconds between frames while nothing changes
const double PUBLISH_QUIET_RESET = 5.0;  // seconds without errors before a target counts as healthy again

// "publish=" and "publishrate=": remembered now, opened (and reported in the
// console) by the first publish_idle. The rate is clamped to 1..1000.
void publish_add_target(const char* text);
void publish_set_rate(long hz);
// Headless renders: one frame per idle pass, every pass, whatever the rate.
void publish_every_pass(bool on);

// The idle step on the tick counter; publish_idle_at takes the time in seconds.
void publish_idle();
void publish_idle_at(double now);
// Closes every target and forgets them (and the rate).
void publish_stop();

// For the tests and diagnostics: targets open, and frames sent to any target.
int publish_target_count();
long publish_frames_sent();
// The schedule: a frame is due when the lamps changed and 1/rate has passed
// since the last one, or PUBLISH_REFRESH has passed whatever changed.
bool publish_due(bool changed, double now, double last_sent, double rate);
