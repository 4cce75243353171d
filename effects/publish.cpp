// The publisher: target texts kept from the command line, one connected
// non-blocking socket per target, and the frame schedule over room_display.
#include "effects/publish.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "effects/stream_frame.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/udp.h"
#include "room/room.h"

namespace {

// More texts than targets are kept so each one over the limit is named in its message.
const int PENDING_MAX = 4 * PUBLISH_TARGETS_MAX;

struct Target {
  char name[32];  // a.b.c.d:port
  int fd;
  bool failing;       // a send error was reported and errors go on
  double last_error;  // time of the latest one
};

struct PublishState {
  const char* pending[PENDING_MAX];  // the option texts (they live in argv)
  int pending_count;
  double rate;
  bool every_pass;
  bool opened;
  Target targets[PUBLISH_TARGETS_MAX];
  int target_count;
  bool have_last;
  double last_sent;
  long frames_sent;
};

PublishState state = {{}, 0, PUBLISH_RATE_DEFAULT, false, false, {}, 0, false, -1e9, 0};
uint8_t last_lamps[ROOM_LAMP_COUNT];
uint8_t datagram[STREAM_DATAGRAM_MIN];

__attribute__((format(printf, 1, 2))) void say(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  console_print(line);
}

// A connected socket for text, or a console line that says why there is none.
bool open_target(const char* text, Target* t) {
  UdpAddress to;
  if (!udp_parse_host_port(text, 0, &to) || to.port == 0) {
    say("  publish=%s: needs HOST:PORT with a port of 1 to 65535", text);
    return false;
  }
  const char* not_unicast = udp_not_unicast(to.addr);
  if (not_unicast != nullptr) {
    say("  publish=%s refused: %s; publish sends to single hosts only (unicast)", text, not_unicast);
    return false;
  }
  int fd = udp_open();
  if (fd == UDP_INVALID || !udp_set_nonblocking(fd) || !udp_connect(fd, &to)) {
    say("  publish=%s: cannot send there: %s", text, udp_last_error());
    udp_close(fd);
    return false;
  }
  t->fd = fd;
  t->failing = false;
  t->last_error = 0.0;
  udp_format(&to, t->name, sizeof t->name);
  return true;
}

void open_targets() {
  state.opened = true;
  for (int i = 0; i < state.pending_count; ++i) {
    const char* text = state.pending[i];
    if (state.target_count == PUBLISH_TARGETS_MAX) {
      say("  publish=%s ignored: at most 8 targets", text);
      continue;
    }
    Target* t = &state.targets[state.target_count];
    if (!open_target(text, t)) continue;
    ++state.target_count;
    char how[64];
    if (state.every_pass)
      std::snprintf(how, sizeof how, "one frame per rendered frame");
    else
      std::snprintf(how, sizeof how, "at most %g frames per second", state.rate);
    say("  publishing to %s, %s", t->name, how);
  }
}

// A full socket buffer only loses this frame; other errors (a refusing port
// above all, which comes back on a later send) are reported once and the
// target stays in, so it is served again as soon as it listens.
void send_to(Target* t, size_t size, double now) {
  long n = udp_send_connected(t->fd, datagram, size);
  if (n >= 0 || n == UDP_WOULD_BLOCK) {
    if (t->failing && now - t->last_error >= PUBLISH_QUIET_RESET) {
      t->failing = false;
      say("  publish to %s: sending again", t->name);
    }
    return;
  }
  t->last_error = now;
  if (t->failing) return;
  t->failing = true;
  say("  publish to %s failed: %s (retrying)", t->name, udp_last_error());
}

// Times are read off a millisecond counter: a microsecond of slack keeps an
// exact period from failing on rounding.
const double SLACK = 1e-6;

// The next frame's reference time: one period on from the last while changes
// keep coming, so idle passes that fall between the periods do not slow the
// rate down; after a pause it starts again from now.
double next_reference(double now, double last_sent, double rate) {
  double period = 1.0 / rate;
  double since = now - last_sent + SLACK;
  return since >= period && since < 2 * period ? last_sent + period : now;
}

}  // namespace

void publish_add_target(const char* text) {
  if (text != nullptr && state.pending_count < PENDING_MAX) state.pending[state.pending_count++] = text;
}

void publish_set_rate(long hz) {
  if (hz < PUBLISH_RATE_MIN) hz = PUBLISH_RATE_MIN;
  if (hz > PUBLISH_RATE_MAX) hz = PUBLISH_RATE_MAX;
  state.rate = (double)hz;
}

void publish_every_pass(bool on) { state.every_pass = on; }

bool publish_due(bool changed, double now, double last_sent, double rate) {
  double since = now - last_sent + SLACK;
  if (since >= PUBLISH_REFRESH) return true;
  return changed && since >= 1.0 / rate;
}

void publish_idle() { publish_idle_at((double)platform_ticks_ms() / 1000.0); }

// Asks the window's frame pacing for a pass when the next frame falls due: a
// change held back by the rate, or the refresh while nothing changes.
static void ask_wake(bool changed, double now) {
  const double next = state.last_sent + (changed ? 1.0 / state.rate : PUBLISH_REFRESH) - SLACK;
  clock_wake_by(clock_now() + (next - now));
}

void publish_idle_at(double now) {
  if (!state.opened) open_targets();
  if (state.target_count == 0) return;
  const uint8_t* lamps = reinterpret_cast<const uint8_t*>(&room_display);
  bool changed = !state.have_last || std::memcmp(lamps, last_lamps, sizeof last_lamps) != 0;
  if (!state.every_pass && !publish_due(changed, now, state.last_sent, state.rate)) {
    ask_wake(changed, now);
    return;
  }
  stream_frame_encode(lamps, datagram);
  for (int i = 0; i < state.target_count; ++i) send_to(&state.targets[i], sizeof datagram, now);
  std::memcpy(last_lamps, lamps, sizeof last_lamps);
  state.have_last = true;
  state.last_sent = state.every_pass ? now : next_reference(now, state.last_sent, state.rate);
  ++state.frames_sent;
  if (!state.every_pass) ask_wake(false, now);
}

void publish_stop() {
  for (int i = 0; i < state.target_count; ++i) udp_close(state.targets[i].fd);
  state = PublishState{{}, 0, PUBLISH_RATE_DEFAULT, false, false, {}, 0, false, -1e9, 0};
}

int publish_target_count() { return state.target_count; }

long publish_frames_sent() { return state.frames_sent; }
