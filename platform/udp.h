// The IPv4 datagram layer on POSIX sockets: open, non-blocking switch, bind,
// receive, send and close, dotted-address parsing with inet_addr's rules and
// the byte-order helpers. Used by the stream receiver and the velora-stream tool.
// Addresses are kept as in a socket address: address and port in network order.
#pragma once
#include <cstddef>
#include <cstdint>

const int UDP_INVALID = -1;
const uint16_t UDP_FAMILY_INET = 2;
// What udp_inet_addr gives for text that is not an address (also the value of
// 255.255.255.255, which therefore cannot be told apart from an error).
const uint32_t UDP_ADDRESS_NONE = 0xffffffffu;

struct UdpAddress {
  uint16_t family;  // UDP_FAMILY_INET
  uint16_t port;    // network byte order
  uint32_t addr;    // network byte order
};

uint16_t udp_host_to_net16(uint16_t v);
uint16_t udp_net_to_host16(uint16_t v);
uint32_t udp_host_to_net32(uint32_t v);
uint32_t udp_net_to_host32(uint32_t v);

// The first length characters of text read as a dotted IPv4 address the way
// inet_addr reads it (1 to 4 parts, each decimal, octal with a leading 0 or hex
// with 0x; the last part fills the remaining bytes; trailing white space allowed).
// Result in network order, or UDP_ADDRESS_NONE.
uint32_t udp_inet_addr(const char* text, size_t length);
// An address from host-order parts, for callers that build one by hand.
UdpAddress udp_address(uint32_t host_addr, uint16_t host_port);
// "a.b.c.d:port" into out (at least 24 bytes).
void udp_format(const UdpAddress* a, char* out, size_t size);

// Each returns a socket (>= 0) or UDP_INVALID / true or false. On failure the
// system's reason is kept for udp_last_error.
int udp_open();
bool udp_set_nonblocking(int fd);
bool udp_bind(int fd, const UdpAddress* a);
// One datagram into buf: its length (0 or more, cut to size), or -1 when none
// is waiting or the call failed. from may be null.
long udp_receive(int fd, void* buf, size_t size, UdpAddress* from);
// Waits up to timeout_ms for a datagram to be readable (true) or not (false).
bool udp_wait_readable(int fd, int timeout_ms);
long udp_send(int fd, const void* data, size_t size, const UdpAddress* to);
// The address a socket is bound to (after binding port 0, the port it got).
bool udp_local_address(int fd, UdpAddress* out);
void udp_close(int fd);
// "HOST:PORT" or "HOST" (then default_port); HOST is a dotted address or a name
// that resolves to IPv4; an empty HOST is every local address. False when the
// text is not an address or the port lies outside 1..65535.
bool udp_parse_host_port(const char* text, uint16_t default_port, UdpAddress* out);
// The first length characters of host as a dotted address or a host name that
// resolves to IPv4 (network order); false when neither.
bool udp_resolve(const char* host, size_t length, uint32_t* addr);
// Null for an address one host can be sent to alone; otherwise why not (no
// address, the broadcast address, a multicast or reserved one).
const char* udp_not_unicast(uint32_t addr);

// What udp_send_connected returns when the socket's buffer is full.
const long UDP_WOULD_BLOCK = -2;
// Fixes the peer of a datagram socket: sends go there, and the refusals the
// peer answers with (ICMP port unreachable) come back as errors of later sends.
bool udp_connect(int fd, const UdpAddress* to);
// One datagram to the connected peer: its length, UDP_WOULD_BLOCK, or -1 on
// any other failure (udp_last_error says which, "Connection refused" among them).
long udp_send_connected(int fd, const void* data, size_t size);

// The reason of the latest failed call of this layer, as the system words it.
const char* udp_last_error();
