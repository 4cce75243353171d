// Socket options and the local route on POSIX, IPv4 only.
#include "bridge/net.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

// The interface iface names (a name such as eth0, or one of its addresses).
bool interface_request(const char* iface, ip_mreqn* req) {
  std::memset(req, 0, sizeof *req);
  in_addr a;
  if (inet_pton(AF_INET, iface, &a) == 1) {
    req->imr_address = a;
    return true;
  }
  unsigned index = if_nametoindex(iface);
  if (index == 0) return false;
  req->imr_ifindex = static_cast<int>(index);
  return true;
}

}  // namespace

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
  if (!interface_request(iface, &req)) return false;
  req.imr_multiaddr.s_addr = group;
  return setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &req, sizeof req) == 0;
}

bool bridge_net_multicast_out(int fd, const char* iface) {
  ip_mreqn req;
  return interface_request(iface, &req) && setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &req, sizeof req) == 0;
}
