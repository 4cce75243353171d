// Feeds arbitrary bytes as ffmpeg's log to the showinfo timestamp reader, one
// line at a time as velora-movie does, then asks for every frame's duration:
// each must lie in 1..65535 ms, and a line is read only within its bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "movie/movie_timestamps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FrameTimes times = {};
  size_t start = 0;
  for (size_t i = 0; i <= size; i++) {
    if (i < size && data[i] != '\n') continue;
    // A copy of exactly the line's bytes, so a read past it is caught.
    std::vector<char> line(data + start, data + i);
    timestamps_feed_line(&times, line.data(), line.size());
    start = i + 1;
  }
  for (size_t i = 0; i < times.pts.size(); i++) {
    const int ms = timestamps_duration_ms(&times, i, 40);
    if (ms < 1 || ms > 65535) abort();
  }
  const int last = timestamps_last_ms(&times, times.pts.empty() ? -1.0 : 1.0);
  if (last < 1 || last > 65535) abort();
  return 0;
}
