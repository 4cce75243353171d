// What both directions of the bridge's receive loop share: the stop request of
// SIGINT and SIGTERM, and sockets opened with a message that says why not.
// Owns the stop flag. Called by bridge_main and bridge/out_main.
#pragma once
#include "platform/udp.h"

// Installs the handlers and clears the flag, so a signal that ended an earlier
// run in the same process does not end this one.
void bridge_loop_catch_signals();
bool bridge_loop_stopping();
// A socket bound to at (non-blocking, sharing its port, when asked), or
// UDP_INVALID after printing "bridge: cannot WHAT on ADDR: reason".
int bridge_loop_open(const UdpAddress* at, bool nonblocking, bool share, const char* what);
