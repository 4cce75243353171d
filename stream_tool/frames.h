// Frame datagrams for velora-stream: the header, the moving test pattern, a
// constant shade, and datagrams spoilt on purpose (a wrong header field or a
// wrong length). Used by the sender and the proxy of stream_tool/main.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum FrameFault {
  FAULT_NONE = 0,
  FAULT_MAGIC,     // "#T&g"
  FAULT_HEIGHT,    // 111 rows
  FAULT_WIDTH,     // 367 columns
  FAULT_CHANNELS,  // 3 channels
  FAULT_MAXVAL,    // maximum value 254
};

struct FrameSpec {
  int shade;      // 0..255: every pixel this shade; -1: the test pattern
  bool still;     // the pattern does not move
  FrameFault fault;
  long size;      // datagram length in bytes; -1: header and pixels exactly
};

// The test pattern's value at frame row f, column c of frame number n:
// (2c + 3f + 4n) mod 256, diagonal bands that move to the left.
uint8_t frames_pattern_value(int f, int c, long n);
// FRAME_FAULT for a name ("magic", "height", "width", "channels", "maxval"),
// or -1 for an unknown name.
int frames_fault_by_name(const char* name);
// The 12 header bytes; fault spoils one field.
void frames_write_header(uint8_t* out, FrameFault fault);
// The datagram for frame number n (pixels rows top first, 368 per row).
void frames_build(const FrameSpec* spec, long n, std::vector<uint8_t>* out);
// A datagram of the given 41216 pixel bytes, spoilt or cut as spec asks
// (spec's shade and still do not matter here).
void frames_from_pixels(const uint8_t* pixels, const FrameSpec* spec, std::vector<uint8_t>* out);
