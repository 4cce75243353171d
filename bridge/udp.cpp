// BSD sockets over IPv4 only; every descriptor is non-blocking.
#include "bridge/udp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns address texts into BridgeAddress values and wraps the socket calls that use them. The ip
// field passes through in network byte order, while the port is swapped at the edges, by htons
// going in and ntohs coming out. A descriptor from bridge_udp_open serves receive, send and join
// until bridge_udp_close ends it; bridge_udp_local_for makes and closes its own.
sockaddr_in to_sockaddr(BridgeAddress a) {
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_port = htons(a.port);
  sa.sin_addr.s_addr = a.ip;
  return sa;
}

bool resolve(const char* host, uint32_t* ip) {
  in_addr a;
  // A dotted address is settled here, so only real names cost a lookup, which can block.
  if (inet_pton(AF_INET, host, &a) == 1) {
    *ip = a.s_addr;
    return true;
  }
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  // Limiting the lookup to IPv4 is what makes the sockaddr_in cast of the first result valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &res) != 0 || res == nullptr) return false;
  *ip = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(res);
  return true;
}

}  // namespace

bool bridge_udp_parse(const char* text, uint16_t default_port, BridgeAddress* out) {
  if (text == nullptr || *text == '\0') return false;
  char host[256];
  const char* colon = std::strrchr(text, ':');
  size_t n = colon ? (size_t)(colon - text) : std::strlen(text);
  // At most 255 characters fit, which leaves one byte for the NUL.
  if (n >= sizeof host) return false;
  std::memcpy(host, text, n);
  host[n] = '\0';
  uint16_t port = default_port;
  if (colon != nullptr) {
    char* end = nullptr;
    long p = std::strtol(colon + 1, &end, 10);
    // Refuses an empty port, trailing text such as "80x", and numbers outside 1..65535, before the
    // cast to 16 bits could wrap them.
    if (end == colon + 1 || *end != '\0' || p < 1 || p > 65535) return false;
    port = (uint16_t)p;
  }
  // A text such as ":5568" has n = 0, skips resolve and keeps the any-address, which suits a bind.
  uint32_t ip = htonl(INADDR_ANY);
  if (n > 0 && !resolve(host, &ip)) return false;
  out->ip = ip;
  out->port = port;
  return true;
}

void bridge_udp_format(BridgeAddress a, char* out, size_t size) {
  in_addr in;
  in.s_addr = a.ip;
  char ip[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &in, ip, sizeof ip);
  std::snprintf(out, size, "%s:%u", ip, (unsigned)a.port);
}

int bridge_udp_open(BridgeAddress at) {
  int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (fd < 0) return -1;
  int one = 1;
  // Must come before bind, which is where address reuse is decided.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  int flags = fcntl(fd, F_GETFL, 0);
  sockaddr_in sa = to_sockaddr(at);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

long bridge_udp_receive(int fd, uint8_t* buf, size_t size, BridgeAddress* from) {
  sockaddr_in sa;
  socklen_t sl = sizeof sa;
  ssize_t n;
  // A signal may interrupt the call before a datagram arrives, so that case is retried; other
  // errors, an empty queue included, give -1. An empty datagram gives 0.
  do {
    n = recvfrom(fd, buf, size, 0, reinterpret_cast<sockaddr*>(&sa), &sl);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  if (from != nullptr) {
    from->ip = sa.sin_addr.s_addr;
    from->port = ntohs(sa.sin_port);
  }
  return (long)n;
}

bool bridge_udp_send(int fd, BridgeAddress to, const uint8_t* data, size_t len) {
  sockaddr_in sa = to_sockaddr(to);
  return sendto(fd, data, len, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == (ssize_t)len;
}

uint32_t bridge_udp_local_for(BridgeAddress to) {
  int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (fd < 0) return 0;
  sockaddr_in sa = to_sockaddr(to);
  uint32_t ip = 0;
  // Connecting a UDP socket only picks the route and local address.
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
    sockaddr_in local;
    socklen_t ll = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) == 0) ip = local.sin_addr.s_addr;
  }
  close(fd);
  return ip;
}

bool bridge_udp_join(int fd, uint32_t group, const char* iface) {
  ip_mreqn req;
  std::memset(&req, 0, sizeof req);
  req.imr_multiaddr.s_addr = group;
  in_addr a;
  if (inet_pton(AF_INET, iface, &a) == 1) {
    // The index stays 0 from the memset, so the system picks the interface by this address.
    req.imr_address = a;
  } else {
    unsigned index = if_nametoindex(iface);
    if (index == 0) return false;
    req.imr_ifindex = (int)index;
  }
  return setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &req, sizeof req) == 0;
}

void bridge_udp_close(int fd) {
  if (fd >= 0) close(fd);
}
