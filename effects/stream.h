// The live frame stream: one UDP socket that receives whole-room frames of
// 112 x 368 lamps and writes each valid one into room_content; optionally it
// subscribes at a proxy (at start and every 10 s) and cancels on stop.
// Started and stopped by StreamRecvStart/StreamRecvStop, polled by app_idle
// (after the worms, before room_publish), stopped by app_shutdown.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/udp.h"
#include "room/layout.h"

const uint16_t STREAM_DEFAULT_PORT = 2323;
const uint16_t STREAM_DEFAULT_PROXY_PORT = 4242;
const int STREAM_FRAME_ROWS = LAYOUT_STREAM_ROWS;
const int STREAM_FRAME_COLUMNS = LAYOUT_COLUMNS;
const size_t STREAM_HEADER_BYTES = 12;
const size_t STREAM_PIXEL_BYTES = (size_t)STREAM_FRAME_ROWS * STREAM_FRAME_COLUMNS;
const size_t STREAM_DATAGRAM_MIN = STREAM_HEADER_BYTES + STREAM_PIXEL_BYTES;  // 41228
const size_t STREAM_BUFFER_BYTES = 65536;
const size_t STREAM_REQUEST_BYTES = 12;
const double STREAM_REQUEST_INTERVAL = 10.0;
// Datagrams read in one idle pass at most, so a flood cannot hold the pass.
const int STREAM_DATAGRAMS_PER_PASS = 1000;

extern const uint8_t STREAM_MAGIC[4];           // "#T&f"
extern const uint8_t STREAM_SUBSCRIBE[12];      // "BBBB" and 8 zero bytes
extern const uint8_t STREAM_CANCEL[12];         // "BBBC" and 8 zero bytes

// "addr:port", ":port", "port" or "": the address (0.0.0.0 when unreadable) and
// the port (default_port when unreadable or outside 0..65535).
UdpAddress stream_parse_address(const char* text, uint16_t default_port);
// A datagram carries a frame: at least 41228 bytes and the header "#T&f", 112,
// 368, 1, 255 (big-endian 16-bit numbers).
bool stream_datagram_valid(const uint8_t* data, size_t size);
// Writes the 41216 pixel bytes of a frame onto the six surfaces of room_content.
void stream_apply_frame(const uint8_t* pixels);

// Stops any running receiver, then opens, binds and (with a proxy text)
// subscribes. proxy_text may be null. True when the socket is bound; on false
// stream_failure() tells why.
bool stream_start(const char* receive_text, const char* proxy_text);
// Cancels at the proxy in use and closes the socket; nothing when off.
void stream_stop();
// One idle step: applies queued frames in arrival order, renews the subscription.
void stream_receive();

bool stream_running();
// The receiving socket, UDP_INVALID when off: the window's rest between frames
// waits on it, so a datagram is taken at once.
int stream_socket();
// Frames applied since the program started (for measurements and diagnostics).
long stream_frames_applied();
UdpAddress stream_receive_address();
// The system's reason for the latest failed start.
const char* stream_failure();
