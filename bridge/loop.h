// What both directions of the bridge's receive loop share: the stop request of
// SIGINT and SIGTERM, sockets opened with a message that says why not, and the
// reading of the --sacn-port and --artnet-port options.
// Owns the stop flag. Called by bridge_main and bridge/out_main.
#pragma once
#include <cstdint>

#include "platform/udp.h"

// Installs the handlers and clears the flag, so a signal that ended an earlier
// run in the same process does not end this one.
void bridge_loop_catch_signals();
bool bridge_loop_stopping();
// A socket bound to at (non-blocking, sharing its port, when asked), or
// UDP_INVALID after printing "bridge: cannot WHAT on ADDR: reason".
int bridge_loop_open(const UdpAddress* at, bool nonblocking, bool share, const char* what);
// A decimal port 1..65535 (host order) into port; false for anything else.
bool bridge_loop_read_port(const char* text, uint16_t* port);
