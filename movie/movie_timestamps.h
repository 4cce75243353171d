// Frame timestamps from ffmpeg's log: the lines of its "showinfo" filter
// ("[Parsed_showinfo_1 @ 0x..] n:   3 pts:   3003 pts_time:0.1001 ...") and
// the frame rate of its "config in" line, turned into whole-millisecond frame
// durations that add up to the timestamps. Used by velora-movie import, which
// reads ffmpeg's standard error line by line while the frames arrive.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct FrameTimes {
  std::vector<double> pts;  // seconds, one per frame in output order
  double frame_rate;        // the filter's nominal rate, 0 when unknown
  std::string message;      // the last other line (not indented, not a trailer)
};

enum TimestampLine { TIMESTAMP_OTHER = 0, TIMESTAMP_FRAME, TIMESTAMP_CONFIG };

// One line of the log (without its line end, any bytes). A frame line adds
// its pts_time; a config line sets the frame rate; others become the message.
TimestampLine timestamps_feed_line(FrameTimes* times, const char* line, size_t n);

// The duration in ms of frame i (0-based) of the frames known so far, rounded
// so that the durations from frame 0 add up to the time since frame 0. The last
// frame (no successor yet) takes last_ms. Results below 1 give 1.
int timestamps_duration_ms(const FrameTimes* times, size_t i, int last_ms);

// The duration for the last frame: the interval before it, or one frame at the
// nominal rate, or 40 ms when neither is known; never beyond end_s (seconds
// from frame 0; a negative end_s means no end).
int timestamps_last_ms(const FrameTimes* times, double end_s);
