// The frame stream receiver: address texts, the datagram check, the frame
// layout onto the room, and the socket's life with its proxy requests.
#include "effects/stream.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "effects/stream_frame.h"
#include "platform/clock.h"
#include "room/room.h"

const uint8_t STREAM_MAGIC[4] = {0x23, 0x54, 0x26, 0x66};
const uint8_t STREAM_SUBSCRIBE[12] = {0x42, 0x42, 0x42, 0x42, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t STREAM_CANCEL[12] = {0x42, 0x42, 0x42, 0x43, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {

struct StreamState {
  int socket;
  UdpAddress receive_address;
  bool proxy_in_use;
  UdpAddress proxy_address;
  double last_request;
};

StreamState stream = {UDP_INVALID, {0, 0, 0}, false, {0, 0, 0}, 0.0};
char failure[160] = "";
long frames_applied = 0;
// One fixed buffer for every datagram: a receive never allocates.
uint8_t receive_buffer[STREAM_BUFFER_BYTES];

// The port at text: a signed decimal number after optional white space; the
// default when there is none or it lies outside 0..65535.
uint16_t parse_port(const char* text, uint16_t default_port) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || v < 0 || v > 65535) return default_port;
  return static_cast<uint16_t>(v);
}

uint16_t read_be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

void send_request(const uint8_t* request) {
  // A lost request is renewed by the next one; failures are not reported.
  udp_send(stream.socket, request, STREAM_REQUEST_BYTES, &stream.proxy_address);
}

// With a named proxy, only its datagrams count (from any of its ports).
bool sender_accepted(const UdpAddress* from) {
  if (!stream.proxy_in_use || stream.proxy_address.addr == 0) return true;
  return from->addr == stream.proxy_address.addr;
}

}  // namespace

UdpAddress stream_parse_address(const char* text, uint16_t default_port) {
  UdpAddress a;
  a.family = UDP_FAMILY_INET;
  a.addr = 0;
  if (text == nullptr) text = "";
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) {
    a.port = udp_host_to_net16(parse_port(text, default_port));
    return a;
  }
  a.port = udp_host_to_net16(parse_port(colon + 1, default_port));
  uint32_t addr = udp_inet_addr(text, static_cast<size_t>(colon - text));
  a.addr = addr == UDP_ADDRESS_NONE ? 0 : addr;
  return a;
}

bool stream_datagram_valid(const uint8_t* data, size_t size) {
  if (data == nullptr || size < STREAM_DATAGRAM_MIN) return false;
  return std::memcmp(data, STREAM_MAGIC, 4) == 0 && read_be16(data + 4) == STREAM_FRAME_ROWS &&
         read_be16(data + 6) == STREAM_FRAME_COLUMNS && read_be16(data + 8) == 1 && read_be16(data + 10) == 255;
}

// The layout is room/layout's stream table; the receiver only aims it at the content.
void stream_apply_frame(const uint8_t* pixels) {
  static_assert(sizeof(RoomBuffer) == ROOM_LAMP_COUNT, "lamp stores carry no padding");
  stream_frame_decode(pixels, reinterpret_cast<uint8_t*>(&room_content));
}

bool stream_start(const char* receive_text, const char* proxy_text) {
  stream_stop();
  failure[0] = '\0';
  stream.receive_address = stream_parse_address(receive_text, STREAM_DEFAULT_PORT);
  stream.proxy_in_use = proxy_text != nullptr;
  if (stream.proxy_in_use) stream.proxy_address = stream_parse_address(proxy_text, STREAM_DEFAULT_PROXY_PORT);

  int fd = udp_open();
  if (fd == UDP_INVALID) {
    std::strncpy(failure, udp_last_error(), sizeof failure - 1);
    return false;
  }
  if (!udp_set_nonblocking(fd) || !udp_bind(fd, &stream.receive_address)) {
    std::strncpy(failure, udp_last_error(), sizeof failure - 1);
    udp_close(fd);
    return false;
  }
  stream.socket = fd;
  if (stream.proxy_in_use) {
    send_request(STREAM_SUBSCRIBE);
    stream.last_request = clock_now();
  }
  return true;
}

void stream_stop() {
  if (stream.socket == UDP_INVALID) return;
  if (stream.proxy_in_use) send_request(STREAM_CANCEL);
  udp_close(stream.socket);
  stream.socket = UDP_INVALID;
}

void stream_receive() {
  if (stream.socket == UDP_INVALID) return;
  double now = clock_now();
  for (int i = 0; i < STREAM_DATAGRAMS_PER_PASS; ++i) {
    UdpAddress from;
    long n = udp_receive(stream.socket, receive_buffer, sizeof receive_buffer, &from);
    if (n < 0) break;
    if (!sender_accepted(&from)) continue;
    if (stream_datagram_valid(receive_buffer, static_cast<size_t>(n))) {
      stream_apply_frame(receive_buffer + STREAM_HEADER_BYTES);
      ++frames_applied;
    }
  }
  if (stream.proxy_in_use && now >= stream.last_request + STREAM_REQUEST_INTERVAL) {
    send_request(STREAM_SUBSCRIBE);
    stream.last_request = now;
  }
}

bool stream_running() { return stream.socket != UDP_INVALID; }

int stream_socket() { return stream.socket; }

long stream_frames_applied() { return frames_applied; }

UdpAddress stream_receive_address() { return stream.receive_address; }

const char* stream_failure() { return failure; }
