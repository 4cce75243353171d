/*
 * Opens the bridge's sockets, checks port options and turns SIGINT and SIGTERM into a flag. The
 * handler does nothing but set that flag, so the receive loops have to poll it and do their
 * closing and printing in ordinary code.
 */
#include "bridge/loop.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridge/net.h"

namespace {

volatile sig_atomic_t stop_requested = 0;

void on_signal(int) { stop_requested = 1; }

}  // namespace

void bridge_loop_catch_signals() {
  stop_requested = 0;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

bool bridge_loop_stopping() { return stop_requested != 0; }

int bridge_loop_open(const UdpAddress* at, bool nonblocking, bool share, const char* what) {
  int fd = udp_open();
  // The order matters: sharing has to be set before the bind, and the first step that fails skips
  // the rest.
  if (fd != UDP_INVALID && (!share || bridge_net_share_port(fd)) && (!nonblocking || udp_set_nonblocking(fd)) &&
      udp_bind(fd, at))
    return fd;
  char text[32];
  udp_format(at, text, sizeof text);
  std::fprintf(stderr, "bridge: cannot %s on %s: %s\n", what, text, udp_last_error());
  udp_close(fd);
  return UDP_INVALID;
}

bool bridge_loop_read_port(const char* text, uint16_t* port) {
  // strtol would accept leading spaces and a sign, so the first character must be a digit.
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (*end != '\0' || v < 1 || v > 65535) return false;
  *port = (uint16_t)v;
  return true;
}
