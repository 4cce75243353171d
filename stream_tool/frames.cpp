// Frame datagrams for velora-stream.
#include "stream_tool/frames.h"

#include <cstring>

#include "effects/stream.h"
#include "effects/stream_frame.h"

namespace {

// Turns a pixel frame into a datagram that can be wrong on purpose. frames_build fills the pixels
// from a constant shade or the pattern, then frames_from_pixels adds the header, which
// frames_write_header may spoil, and sets the length.
void put_be16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

}  // namespace

uint8_t frames_pattern_value(int f, int c, long n) {
  // 4 * 64 is 256, so reducing n changes no value and keeps the product small.
  return static_cast<uint8_t>((2L * c + 3L * f + 4L * (n % 64)) & 0xff);
}

int frames_fault_by_name(const char* name) {
  static const char* const NAMES[] = {"magic", "height", "width", "channels", "maxval"};
  for (int i = 0; i < 5; ++i) {
    // NAMES follows the order of FrameFault: "width" at index 2 gives FAULT_WIDTH.
    if (std::strcmp(name, NAMES[i]) == 0) return FAULT_MAGIC + i;
  }
  return -1;
}

void frames_write_header(uint8_t* out, FrameFault fault) {
  stream_frame_write_header(out);
  if (fault == FAULT_MAGIC) out[3] = 'g';
  if (fault == FAULT_HEIGHT) put_be16(out + 4, STREAM_FRAME_ROWS - 1);
  if (fault == FAULT_WIDTH) put_be16(out + 6, STREAM_FRAME_COLUMNS - 1);
  if (fault == FAULT_CHANNELS) put_be16(out + 8, 3);
  if (fault == FAULT_MAXVAL) put_be16(out + 10, 254);
}

void frames_build(const FrameSpec* spec, long n, std::vector<uint8_t>* out) {
  static uint8_t pixels[STREAM_PIXEL_BYTES];
  long frame = spec->still ? 0 : n;
  for (int f = 0; f < STREAM_FRAME_ROWS; ++f) {
    for (int c = 0; c < STREAM_FRAME_COLUMNS; ++c) {
      pixels[f * STREAM_FRAME_COLUMNS + c] =
          spec->shade >= 0 ? static_cast<uint8_t>(spec->shade) : frames_pattern_value(f, c, frame);
    }
  }
  frames_from_pixels(pixels, spec, out);
}

void frames_from_pixels(const uint8_t* pixels, const FrameSpec* spec, std::vector<uint8_t>* out) {
  size_t size = spec->size < 0 ? STREAM_DATAGRAM_MIN : static_cast<size_t>(spec->size);
  // Built at full frame length first, so the pixel copy fits even if size is 100; the resize then
  // cuts it. Extra bytes of a longer datagram are 0.
  out->assign(size > STREAM_DATAGRAM_MIN ? size : STREAM_DATAGRAM_MIN, 0);
  frames_write_header(out->data(), spec->fault);
  std::memcpy(out->data() + STREAM_HEADER_BYTES, pixels, STREAM_PIXEL_BYTES);
  out->resize(size);
}
