// Reading ffmpeg's showinfo lines: only the fields named are looked at, each
// number read within the line's own bytes.
#include "movie/movie_timestamps.h"

#include <cmath>
#include <cstring>

// Picks numbers out of single log lines and later turns the collected timestamps into frame
// durations. Feeding a line may append to pts, set frame_rate or replace message; the duration
// functions only read that state. They round times since frame 0 rather than single intervals, so
// rounding errors do not pile up. Lines must be fed in log order, because a frame's index is its
// position in pts.
static const char* find_in(const char* line, size_t n, const char* what) {
  const size_t k = strlen(what);
  if (n < k) return nullptr;
  for (size_t i = 0; i + k <= n; i++) {
    if (memcmp(line + i, what, k) == 0) return line + i + k;
  }
  return nullptr;
}

// A decimal number with an optional sign, fraction and exponent, read only
// from [p, end). False when there is no digit.
static bool read_real(const char* p, const char* end, double* value) {
  // strtod needs a terminating zero, which the line does not promise, so at most 63 candidate
  // characters go into a terminated copy.
  char text[64];
  size_t k = 0;
  bool digits = false;
  while (p < end && k + 1 < sizeof text) {
    const char c = *p;
    const bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (!ok) break;
    if (c >= '0' && c <= '9') digits = true;
    text[k++] = c;
    p++;
  }
  text[k] = '\0';
  if (!digits) return false;
  char* stop = nullptr;
  const double v = strtod(text, &stop);
  // Text such as "e5" has a digit but no number, and "1e999" overflows to infinity; both are
  // refused and *value stays as it was.
  if (stop == text || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

TimestampLine timestamps_feed_line(FrameTimes* times, const char* line, size_t n) {
  const char* end = line + n;
  const bool showinfo = find_in(line, n, "showinfo") != nullptr;
  if (showinfo && find_in(line, n, "] n:") != nullptr) {
    const char* t = find_in(line, n, " pts_time:");
    double v;
    if (t != nullptr && read_real(t, end, &v)) {
      times->pts.push_back(v);
      return TIMESTAMP_FRAME;
    }
  }
  if (showinfo) {
    const char* r = find_in(line, n, "config in time_base:");
    if (r != nullptr) {
      const char* rate = find_in(r, (size_t)(end - r), "frame_rate: ");
      double num = 0.0, den = 0.0;
      if (rate != nullptr && read_real(rate, end, &num)) {
        // For "30000/1001" the first read stops at the slash and the second starts after it,
        // giving about 29.97; a missing or zero part leaves frame_rate unchanged.
        const char* slash = (const char*)memchr(rate, '/', (size_t)(end - rate));
        if (slash != nullptr && read_real(slash + 1, end, &den) && den > 0.0 && num > 0.0) {
          times->frame_rate = num / den;
        }
      }
      return TIMESTAMP_CONFIG;
    }
    return TIMESTAMP_OTHER;
  }
  // Indented lines describe the streams; the two trailers follow the reason.
  size_t k = n;
  while (k > 0 && (line[k - 1] == '\r' || line[k - 1] == ' ')) k--;
  const bool trailer = (k >= 14 && memcmp(line, "To ignore this", 14) == 0) ||
                       (k >= 17 && memcmp(line, "Conversion failed", 17) == 0);
  if (k > 0 && line[0] != ' ' && !trailer) times->message.assign(line, k < 300 ? k : 300);
  return TIMESTAMP_OTHER;
}

static long long ms_since_first(const FrameTimes* times, size_t i) {
  const double t = (times->pts[i] - times->pts[0]) * 1000.0;
  // The negated form also refuses a NaN, and the limits keep llround within long long.
  if (!(t > -1e12 && t < 1e12)) return 0;
  return std::llround(t);
}

static int clamp_ms(long long ms) { return ms < 1 ? 1 : ms > 65535 ? 65535 : (int)ms; }

int timestamps_duration_ms(const FrameTimes* times, size_t i, int last_ms) {
  if (i + 1 >= times->pts.size()) return clamp_ms(last_ms);
  // At 30 frames a second the starts round to 0, 33, 67 and 100 ms, so the durations are 33, 34
  // and 33.
  return clamp_ms(ms_since_first(times, i + 1) - ms_since_first(times, i));
}

int timestamps_last_ms(const FrameTimes* times, double end_s) {
  const size_t n = times->pts.size();
  long long ms = 40;
  const double nominal = times->frame_rate > 0.0 ? 1000.0 / times->frame_rate : 0.0;
  if (n >= 2) {
    ms = ms_since_first(times, n - 1) - ms_since_first(times, n - 2);
    // At a steady rate the movie ends where the next frame would start.
    if (nominal > 0.0 && std::fabs((double)ms - nominal) < 1.5) {
      const double last = (times->pts[n - 1] - times->pts[0]) * 1000.0;
      // With frames at 0, 33.3 and 66.7 ms and rate 30, the interval before is 34, but 100 - 67
      // gives 33 and the movie ends on 100.
      ms = std::llround(last + nominal) - ms_since_first(times, n - 1);
    }
  } else if (nominal > 0.0) {
    ms = std::llround(nominal);
  }
  if (end_s >= 0.0 && n >= 1) {
    const long long left = std::llround(end_s * 1000.0) - ms_since_first(times, n - 1);
    // An end before the last frame makes left negative, and the clamp then gives 1 ms.
    if (left < ms) ms = left;
  }
  return clamp_ms(ms);
}
