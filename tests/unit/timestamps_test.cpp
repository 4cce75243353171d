// Frame timestamps from ffmpeg's showinfo lines and the durations made of them.
#include "movie/movie_timestamps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Hands over the length with the bytes, so the parser works on a counted line. What it learns
// collects in t from one call to the next.
TimestampLine feed(FrameTimes* t, const std::string& line) { return timestamps_feed_line(t, line.data(), line.size()); }

TEST(Timestamps, LinesOfTheLog) {
  FrameTimes t = {};
  const struct {
    const char* line;
    TimestampLine kind;
  } cases[] = {
      {"[Parsed_showinfo_2 @ 0x55] config in time_base: 1/30, frame_rate: 30/1", TIMESTAMP_CONFIG},
      {"[Parsed_showinfo_2 @ 0x55] n:   0 pts:      0 pts_time:0       pos: 48 fmt:gray", TIMESTAMP_FRAME},
      {"[Parsed_showinfo_2 @ 0x55] n:   1 pts:      1 pts_time:0.0333333 pos: 99", TIMESTAMP_FRAME},
      {"[Parsed_showinfo_2 @ 0x55] color_range:pc color_space:unknown", TIMESTAMP_OTHER},
      {"[Parsed_showinfo_2 @ 0x55] n:   2 pts: NOPTS pts_time:NOPTS", TIMESTAMP_OTHER},
      {"[Parsed_showinfo_2 @ 0x55] n:   3 pts:   1e3 pts_time:1e400", TIMESTAMP_OTHER},
      {"clip.mp4: Invalid data found when processing input", TIMESTAMP_OTHER},
      {"To ignore this, add a trailing '?' to the map.", TIMESTAMP_OTHER},
      {"    Stream #0:0: Video: h264", TIMESTAMP_OTHER},
      {"Conversion failed!", TIMESTAMP_OTHER},
  };
  // All lines go into the same t, in order, so the checks below see what is left after the whole
  // log.
  for (const auto& c : cases) EXPECT_EQ(feed(&t, c.line), c.kind) << c.line;
  ASSERT_EQ(t.pts.size(), 2u);
  // The stamp is the pts_time in seconds, not the pts tick, which is 1 on this line.
  EXPECT_DOUBLE_EQ(t.pts[1], 0.0333333);
  EXPECT_DOUBLE_EQ(t.frame_rate, 30.0);
  // The lines after this one, "Conversion failed!" among them, do not replace the message.
  EXPECT_EQ(t.message, "clip.mp4: Invalid data found when processing input");
}

TEST(Timestamps, NumbersStayInsideTheLine) {
  FrameTimes t = {};
  const std::string line = "[Parsed_showinfo_0 @ 0] n: 0 pts: 0 pts_time:12";
  // Only the first bytes are the line: the digits after them are not read.
  EXPECT_EQ(timestamps_feed_line(&t, (line + "345").c_str(), line.size()), TIMESTAMP_FRAME);
  // A read past the given size would go on into "345" and give 12345.
  EXPECT_DOUBLE_EQ(t.pts[0], 12.0);
}

TEST(Timestamps, DurationsAddUpToTheTimestamps) {
  FrameTimes t = {};
  t.frame_rate = 30.0;
  // 30 frames at 30 per second, starting at 5 s to show that the first stamp need not be zero.
  for (int i = 0; i < 30; i++) t.pts.push_back(5.0 + i / 30.0);
  long long total = 0;
  for (size_t i = 0; i + 1 < t.pts.size(); i++) {
    const int ms = timestamps_duration_ms(&t, i, 0);
    // A gap is 33.33 ms, so whole milliseconds have to mix 33 and 34. A plain 33 for each of the
    // 30 frames would add up to 990, not 1000.
    EXPECT_TRUE(ms == 33 || ms == 34) << ms;
    total += ms;
  }
  total += timestamps_last_ms(&t, -1);
  EXPECT_EQ(total, 1000);
  // The end counts from the first frame, not from stamp zero: the last frame starts 29/30 s after
  // it, which leaves 10 ms.
  EXPECT_EQ(timestamps_last_ms(&t, 29 / 30.0 + 0.010), 10);  // cut at the end asked for
}

TEST(Timestamps, UnevenAndOddTimestamps) {
  FrameTimes t = {};
  t.pts = {0.0, 0.1, 0.1, 0.5, 0.25};
  EXPECT_EQ(timestamps_duration_ms(&t, 0, 0), 100);
  EXPECT_EQ(timestamps_duration_ms(&t, 1, 0), 1);  // equal stamps: 1 ms
  EXPECT_EQ(timestamps_duration_ms(&t, 2, 0), 400);
  EXPECT_EQ(timestamps_duration_ms(&t, 3, 0), 1);  // going back: 1 ms
  t.pts = {0.0, 100.0};
  // 100 s would be 100000 ms; the result stops at 65535, the largest 16-bit value.
  EXPECT_EQ(timestamps_duration_ms(&t, 0, 0), 65535);
  t.pts = {3.0};
  // A single frame has no gap to measure and no frame rate is set yet, so 40 ms is the fallback.
  // At 10 frames per second it becomes 1000 / 10 = 100.
  EXPECT_EQ(timestamps_last_ms(&t, -1), 40);
  t.frame_rate = 10.0;
  EXPECT_EQ(timestamps_last_ms(&t, -1), 100);
}

}  // namespace
