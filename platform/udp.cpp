// IPv4 datagram sockets on POSIX.
#include "platform/udp.h"

#include <errno.h>
#include <fcntl.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Written on failures only, so a later success leaves the old text in place.
static char last_error[128] = "";

static void udp_note_error() {
  std::snprintf(last_error, sizeof last_error, "%s", std::strerror(errno));
}

const char* udp_last_error() { return last_error; }

// Builds the bytes by shifting, so the result is right on any host byte order: 7000 is 0x1b58 and
// lies in memory as 1b 58.
uint16_t udp_host_to_net16(uint16_t v) {
  uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  uint16_t out;
  std::memcpy(&out, b, 2);
  return out;
}

uint16_t udp_net_to_host16(uint16_t v) {
  uint8_t b[2];
  std::memcpy(b, &v, 2);
  return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t udp_host_to_net32(uint32_t v) {
  uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                  static_cast<uint8_t>(v)};
  uint32_t out;
  std::memcpy(&out, b, 4);
  return out;
}

uint32_t udp_net_to_host32(uint32_t v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 |
         b[3];
}

namespace {

// The character at i, or the end of the text at i >= length.
struct TextReader {
  const char* text;
  size_t length;
  size_t pos;
  char at() const { return pos < length ? text[pos] : '\0'; }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_blank_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// 99 is above every base used here, so the one test against the base in read_part also ends the
// number at a dot, a blank or the end of the text.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// One part with C's number prefixes (0x hex, 0 octal, else decimal). Reading
// stops at the first character that is not a digit of the base; false when the
// value passes 32 bits.
bool read_part(TextReader* r, uint64_t* value) {
  int base = 10;
  if (r->at() == '0') {
    base = 8;
    char next = r->pos + 1 < r->length ? r->text[r->pos + 1] : '\0';
    char after = r->pos + 2 < r->length ? r->text[r->pos + 2] : '\0';
    // The prefix counts only with a hex digit behind it. "0x" alone reads as octal 0 and stops at
    // the x, which udp_inet_addr then refuses.
    if ((next == 'x' || next == 'X') && digit_value(after) < 16) {
      base = 16;
      r->pos += 2;
    }
  }
  uint64_t v = 0;
  while (digit_value(r->at()) < base) {
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit_value(r->at()));
    // Checked after every digit: v is below 2^32 before each step, so multiplying by at most 16
    // can't overflow 64 bits.
    if (v > 0xffffffffull) return false;
    ++r->pos;
  }
  *value = v;
  return true;
}

}  // namespace

uint32_t udp_inet_addr(const char* text, size_t length) {
  static const uint64_t LAST_PART_MAX[4] = {0xffffffffull, 0xffffffull, 0xffffull, 0xffull};
  TextReader r = {text, length, 0};
  uint8_t bytes[4] = {0, 0, 0, 0};
  int parts = 0;  // parts before the last one
  uint64_t value = 0;
  for (;;) {
    if (!is_digit(r.at())) return UDP_ADDRESS_NONE;
    if (!read_part(&r, &value)) return UDP_ADDRESS_NONE;
    if (r.at() != '.') break;
    // A part followed by a dot is one byte, and a fourth dot is refused here, which also keeps
    // parts inside bytes.
    if (parts > 2 || value > 0xff) return UDP_ADDRESS_NONE;
    bytes[parts++] = static_cast<uint8_t>(value);
    ++r.pos;
  }
  // White space ends the address and whatever follows it is ignored. Other characters fail, such
  // as the 8 in "08", where the octal read stops.
  if (r.at() != '\0' && !is_blank_space(r.at())) return UDP_ADDRESS_NONE;
  if (value > LAST_PART_MAX[parts]) return UDP_ADDRESS_NONE;
  uint32_t host = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                  static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  // The limit just checked keeps value below the bytes already placed, so the two can't overlap.
  host |= static_cast<uint32_t>(value);
  return udp_host_to_net32(host);
}

// Takes both values in host order and stores them in network order; udp_format turns them back.
UdpAddress udp_address(uint32_t host_addr, uint16_t host_port) {
  UdpAddress a;
  a.family = UDP_FAMILY_INET;
  a.port = udp_host_to_net16(host_port);
  a.addr = udp_host_to_net32(host_addr);
  return a;
}

void udp_format(const UdpAddress* a, char* out, size_t size) {
  uint32_t h = udp_net_to_host32(a->addr);
  std::snprintf(out, size, "%u.%u.%u.%u:%u", (unsigned)(h >> 24), (unsigned)(h >> 16 & 0xff),
                (unsigned)(h >> 8 & 0xff), (unsigned)(h & 0xff), (unsigned)udp_net_to_host16(a->port));
}

static sockaddr_in to_sockaddr(const UdpAddress* a) {
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  // Port and address are copied as they are, since both structures hold them in network order.
  sa.sin_port = a->port;
  sa.sin_addr.s_addr = a->addr;
  return sa;
}

static UdpAddress from_sockaddr(const sockaddr_in* sa) {
  UdpAddress a;
  a.family = UDP_FAMILY_INET;
  a.port = sa->sin_port;
  a.addr = sa->sin_addr.s_addr;
  return a;
}

int udp_open() {
  int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (fd < 0) {
    udp_note_error();
    return UDP_INVALID;
  }
  // Not handed to programs this process might start.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

bool udp_set_nonblocking(int fd) {
  // The present flags are read first so that setting O_NONBLOCK keeps the others.
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    udp_note_error();
    return false;
  }
  return true;
}

bool udp_bind(int fd, const UdpAddress* a) {
  sockaddr_in sa = to_sockaddr(a);
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    udp_note_error();
    return false;
  }
  return true;
}

long udp_receive(int fd, void* buf, size_t size, UdpAddress* from) {
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  std::memset(&sa, 0, sizeof sa);
  ssize_t n = recvfrom(fd, buf, size, 0, reinterpret_cast<sockaddr*>(&sa), &len);
  if (n < 0) {
    // An empty queue on a non-blocking socket also returns -1 but leaves the last error text
    // alone. A return of 0 is a datagram without data, not an end.
    if (errno != EAGAIN && errno != EWOULDBLOCK) udp_note_error();
    return -1;
  }
  if (from != nullptr) *from = from_sockaddr(&sa);
  return static_cast<long>(n);
}

bool udp_wait_readable(int fd, int timeout_ms) {
  pollfd p;
  p.fd = fd;
  p.events = POLLIN;
  p.revents = 0;
  // A negative timeout waits without limit. A signal, or a wake-up without POLLIN, counts as not
  // readable.
  return poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN) != 0;
}

long udp_send(int fd, const void* data, size_t size, const UdpAddress* to) {
#ifdef VELORA_LOOPBACK_ONLY
  // Fuzz builds run commands with made-up addresses; they may reach this host only.
  if ((udp_net_to_host32(to->addr) >> 24) != 127) return -1;
#endif
  sockaddr_in sa = to_sockaddr(to);
  ssize_t n = sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  if (n < 0) {
    udp_note_error();
    return -1;
  }
  return static_cast<long>(n);
}

// Tells which port the system chose after a bind to port 0.
bool udp_local_address(int fd, UdpAddress* out) {
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    udp_note_error();
    return false;
  }
  *out = from_sockaddr(&sa);
  return true;
}

void udp_close(int fd) {
  if (fd >= 0) close(fd);
}

bool udp_resolve(const char* host, size_t length, uint32_t* addr) {
  char name[256];
  // The text need not be terminated, so it is copied; names over 255 characters fail. None of the
  // failures in this function changes the last error text.
  if (length >= sizeof name) return false;
  std::memcpy(name, host, length);
  name[length] = '\0';
  in_addr a;
  // A dotted address is taken directly, without asking the resolver, which may block.
  if (inet_pton(AF_INET, name, &a) == 1) {
    *addr = a.s_addr;
    return true;
  }
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  // Restricting the answer to IPv4 is what makes the cast to sockaddr_in below valid; the first
  // address found is used.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &res) != 0 || res == nullptr) return false;
  *addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(res);
  return true;
}

// "host:7000" splits at the last colon, "host" takes default_port, and ":7000" leaves the address
// 0. Port 0 is refused when written out.
bool udp_parse_host_port(const char* text, uint16_t default_port, UdpAddress* out) {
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
  if (n > 0 && !udp_resolve(text, n, &addr)) return false;
  *out = udp_address(0, port);
  // udp_resolve already gives network order, so the address is set directly; passing it through
  // udp_address would swap it again on a little-endian host.
  out->addr = addr;
  return true;
}


// Takes the address in network order; null means that no objection was found.
const char* udp_not_unicast(uint32_t addr) {
  uint32_t h = udp_net_to_host32(addr);
  if (h == 0) return "no address to send to";
  if (h == 0xffffffffu) return "the broadcast address";
  if ((h >> 28) == 0xe) return "a multicast address";
  if ((h >> 28) == 0xf) return "a reserved address";
  return nullptr;
}

bool udp_connect(int fd, const UdpAddress* to) {
#ifdef VELORA_LOOPBACK_ONLY
  if ((udp_net_to_host32(to->addr) >> 24) != 127) {
    std::snprintf(last_error, sizeof last_error, "%s", "not a loopback address");
    return false;
  }
#endif
  sockaddr_in sa = to_sockaddr(to);
  // On a datagram socket this sends nothing: it fixes the peer for udp_send_connected and limits
  // receiving to that peer.
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    udp_note_error();
    return false;
  }
  return true;
}

long udp_send_connected(int fd, const void* data, size_t size) {
  ssize_t n = send(fd, data, size, 0);
  if (n >= 0) return static_cast<long>(n);
  // A full queue is reported apart from real failures, without touching the last error text, so
  // the caller can try again later.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return UDP_WOULD_BLOCK;
  udp_note_error();
  return -1;
}
