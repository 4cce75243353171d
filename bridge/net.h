// What the bridge needs beyond platform/udp: HOST:PORT texts that may name a
// host, address sharing on its listening ports, the local address the system
// would answer a poller from, and E1.31 multicast membership. Owns no state;
// called by bridge_main on sockets opened with platform/udp.
#pragma once
#include <cstdint>

#include "platform/udp.h"

// "HOST:PORT" or "HOST" (then default_port); HOST is a dotted address or a name
// that resolves to IPv4; an empty HOST is every local address. False when the
// text is not an address or the port lies outside 1..65535.
bool bridge_net_parse(const char* text, uint16_t default_port, UdpAddress* out);
// Lets other programs bind the same port on other local addresses (an Art-Net
// controller and this node on one host). Call before udp_bind.
bool bridge_net_share_port(int fd);
// The local address (network order) the system would send from to reach to;
// no packet is sent. 0 when there is no route.
uint32_t bridge_net_local_for(const UdpAddress* to);
// Joins the IPv4 multicast group (network order) on iface, a name such as eth0
// or one of its addresses; false when that cannot be done.
bool bridge_net_join(int fd, uint32_t group, const char* iface);
