// What the bridge needs beyond platform/udp: address sharing on its listening
// ports, the local address the system would answer a poller from, and E1.31
// multicast membership and sending. Owns no state; called by both directions
// of the bridge on sockets opened with platform/udp.
#pragma once
#include <cstdint>

#include "platform/udp.h"

// Lets other programs bind the same port on other local addresses (an Art-Net
// controller and this node on one host). Call before udp_bind.
bool bridge_net_share_port(int fd);
// The local address (network order) the system would send from to reach to;
// no packet is sent. 0 when there is no route.
uint32_t bridge_net_local_for(const UdpAddress* to);
// Joins the IPv4 multicast group (network order) on iface, a name such as eth0
// or one of its addresses; false when that cannot be done.
bool bridge_net_join(int fd, uint32_t group, const char* iface);
// Sends the socket's multicast datagrams out of iface (a name such as eth0 or
// one of its addresses); false when that cannot be done.
bool bridge_net_multicast_out(int fd, const char* iface);
