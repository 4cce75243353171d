// Socket options and name look-ups on POSIX, IPv4 only.
#include "bridge/net.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool resolve(const char* host, size_t length, uint32_t* addr) {
  char name[256];
  if (length >= sizeof name) return false;
  std::memcpy(name, host, length);
  name[length] = '\0';
  in_addr a;
  if (inet_pton(AF_INET, name, &a) == 1) {
    *addr = a.s_addr;
    return true;
  }
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &res) != 0 || res == nullptr) return false;
  *addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(res);
  return true;
}

}  // namespace

bool bridge_net_parse(const char* text, uint16_t default_port, UdpAddress* out) {
  if (text == nullptr || *text == '\0') return false;
  const char* colon = std::strrchr(text, ':');
  size_t n = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
  uint16_t port = default_port;
  if (colon != nullptr) {
    char* end = nullptr;
    long p = std::strtol(colon + 1, &end, 10);
    if (end == colon + 1 || *end != '\0' || p < 1 || p > 65535) return false;
    port = static_cast<uint16_t>(p);
  }
  uint32_t addr = 0;
  if (n > 0 && !resolve(text, n, &addr)) return false;
  *out = udp_address(0, port);
  out->addr = addr;
  return true;
}

bool bridge_net_share_port(int fd) {
  int one = 1;
  return setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0;
}

uint32_t bridge_net_local_for(const UdpAddress* to) {
  int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (fd < 0) return 0;
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_port = to->port;
  sa.sin_addr.s_addr = to->addr;
  uint32_t addr = 0;
  // Connecting a UDP socket only picks the route and the local address.
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
    sockaddr_in local;
    socklen_t len = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0) addr = local.sin_addr.s_addr;
  }
  close(fd);
  return addr;
}

bool bridge_net_join(int fd, uint32_t group, const char* iface) {
  ip_mreqn req;
  std::memset(&req, 0, sizeof req);
  req.imr_multiaddr.s_addr = group;
  in_addr a;
  if (inet_pton(AF_INET, iface, &a) == 1) {
    req.imr_address = a;
  } else {
    unsigned index = if_nametoindex(iface);
    if (index == 0) return false;
    req.imr_ifindex = static_cast<int>(index);
  }
  return setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &req, sizeof req) == 0;
}
