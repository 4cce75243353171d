// Feeds arbitrary texts to the stream's address rule and compares the dotted
// address reading with the C library's inet_addr, and the port with strtol.
#include <arpa/inet.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "effects/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // up to the first NUL, as a C text
  UdpAddress a = stream_parse_address(text.c_str(), STREAM_DEFAULT_PORT);
  if (a.family != UDP_FAMILY_INET) abort();

  size_t colon = text.find(':');
  std::string host = colon == std::string::npos ? std::string() : text.substr(0, colon);
  const char* port_text = colon == std::string::npos ? text.c_str() : text.c_str() + colon + 1;
  if (colon != std::string::npos) {
    if (udp_inet_addr(host.c_str(), host.size()) != inet_addr(host.c_str())) abort();
    uint32_t want = inet_addr(host.c_str());
    if (a.addr != (want == INADDR_NONE ? 0 : want)) abort();
  } else if (a.addr != 0) {
    abort();
  }
  char* end = nullptr;
  errno = 0;
  long port = std::strtol(port_text, &end, 10);
  bool readable = end != port_text && errno != ERANGE && port >= 0 && port <= 65535;
  if (udp_net_to_host16(a.port) != (readable ? port : STREAM_DEFAULT_PORT)) abort();
  if (udp_inet_addr(text.c_str(), text.size()) != inet_addr(text.c_str())) abort();
  return 0;
}
