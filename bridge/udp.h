// A small POSIX UDP layer for the bridge: IPv4 address texts, non-blocking
// bound sockets, datagram receive and send, and multicast membership. Owns no
// state beyond the descriptors it hands out. Called by bridge_main.
#pragma once
#include <cstddef>
#include <cstdint>

struct BridgeAddress {
  uint32_t ip;    // network byte order
  uint16_t port;  // host byte order
};

// "HOST:PORT" or "HOST" (then default_port); HOST is a dotted address or a name
// that resolves to IPv4. Returns false when the text is not an address.
bool bridge_udp_parse(const char* text, uint16_t default_port, BridgeAddress* out);
void bridge_udp_format(BridgeAddress a, char* out, size_t size);
// A non-blocking UDP socket bound to at (address reuse on, so a node and a
// controller on one host can share a port); -1 on failure.
int bridge_udp_open(BridgeAddress at);
// One datagram or -1 when none is waiting.
long bridge_udp_receive(int fd, uint8_t* buf, size_t size, BridgeAddress* from);
bool bridge_udp_send(int fd, BridgeAddress to, const uint8_t* data, size_t len);
// The local address the system would send from to reach to (no packet is sent).
uint32_t bridge_udp_local_for(BridgeAddress to);
// Joins the IPv4 multicast group on the interface named iface (a name such as
// eth0 or one of its addresses); false when that cannot be done.
bool bridge_udp_join(int fd, uint32_t group, const char* iface);
void bridge_udp_close(int fd);
