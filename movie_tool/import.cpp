// velora-movie import: ffmpeg decodes the input and writes raw grey frames of
// the target size on a pipe; its showinfo filter logs each frame's timestamp
// on a second pipe. Both are read together (poll), and every frame goes into
// the movie writer as soon as the next timestamp gives its duration.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "movie/movie_timestamps.h"
#include "movie/movie_write.h"
#include "movie_tool/tool.h"
#include "platform/program.h"
#include "room/layout.h"

namespace {

// Set by the handler and read by pump. A signal handler may do little more than store to such a
// flag, so the actual stopping is left to pump and tool_import.
volatile sig_atomic_t interrupted = 0;

void on_signal(int) { interrupted = 1; }

// SIGINT and SIGTERM end the import in order: ffmpeg stopped, the temporary
// file removed. Without SA_RESTART, poll returns at once.
void catch_signals() {
  struct sigaction sa = {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

enum Fit { FIT_PAD, FIT_CROP, FIT_STRETCH };

struct ImportOptions {
  const char* input;
  const char* output;
  double fps;       // 0: the input's own timestamps
  double start;     // seconds
  double duration;  // seconds; 0: to the end
  int width, height;  // 0: the input's size, at most 1024 x 1024
  int layout;         // -1 none
  Fit fit;
  long levels;        // 0: the format's own
};

bool parse_fit(const char* text, Fit* fit) {
  if (text != nullptr && strcmp(text, "pad") == 0) *fit = FIT_PAD;
  else if (text != nullptr && strcmp(text, "crop") == 0) *fit = FIT_CROP;
  else if (text != nullptr && strcmp(text, "stretch") == 0) *fit = FIT_STRETCH;
  else return tool_fail("--fit %s: give crop, pad or stretch", text ? text : "(nothing)") == 0;
  return true;
}

bool parse_layout(const char* text, int* layout) {
  *layout = layout_by_name(text);
  if (*layout < 0) return tool_fail("--layout %s: give stream or slot", text ? text : "(nothing)") == 0;
  return true;
}

// Names and options may be mixed, and each option takes the argument after it as its value, even
// one that starts with "--". A repeated option replaces the earlier value. On false, *o may be
// partly filled.
bool parse_import(int argc, char** argv, ImportOptions* o) {
  *o = ImportOptions{nullptr, nullptr, 0.0, 0.0, 0.0, 0, 0, -1, FIT_PAD, 0};
  bool size_given = false;
  for (int i = 0; i < argc; i++) {
    const char* a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = true;
    if (strncmp(a, "--", 2) != 0) {
      if (o->input == nullptr) o->input = a;
      else if (o->output == nullptr) o->output = a;
      else return tool_fail("import takes INPUT and OUT; %s is one too many", a) == 0;
      continue;
    }
    if (strcmp(a, "--fps") == 0) ok = tool_number(a, v, 0.01, 1000, &o->fps);
    else if (strcmp(a, "--start") == 0) ok = tool_number(a, v, 0, 1e7, &o->start);
    else if (strcmp(a, "--duration") == 0) ok = tool_number(a, v, 0.001, 1e7, &o->duration);
    else if (strcmp(a, "--size") == 0) ok = size_given = tool_size(v, MOVIE_MAX_SIZE, &o->width, &o->height);
    else if (strcmp(a, "--layout") == 0) ok = parse_layout(v, &o->layout);
    else if (strcmp(a, "--fit") == 0) ok = parse_fit(v, &o->fit);
    else if (strcmp(a, "--levels") == 0) ok = tool_integer(a, v, 1, 255, &o->levels);
    else return tool_fail("import: unknown option %s", a) == 0;
    if (!ok) return false;
    i++;
  }
  if (o->input == nullptr || o->output == nullptr) return tool_fail("import needs INPUT and OUT") == 0;
  if (size_given && o->layout >= 0) return tool_fail("give --size or --layout, not both") == 0;
  // A layout fixes the movie's size. Without it and without --size, width and height stay 0, which
  // tells scale_filter and on_log_line to go by the input's size.
  if (o->layout >= 0) {
    o->width = LAYOUT_COLUMNS;
    o->height = layout_rows((RoomLayout)o->layout);
  }
  return true;
}

// The largest value written, and checks of --levels against the format.
bool levels_for(const ImportOptions& o, MovieFileFormat format, int* max_value) {
  const int levels = (int)o.levels;
  switch (format) {
    case MOVIE_FORMAT_FLM:
      if (levels > 1) return tool_fail("--levels %d: a .flm movie holds 0 and 1 only (--levels 1)", levels) == 0;
      *max_value = 1;
      return true;
    case MOVIE_FORMAT_FML:
      // 0 means that --levels was not given, and leads to 255. Any other number passes only if
      // movie_format_max_value hands it back unchanged.
      if (levels != 0 && movie_format_max_value(format, levels) != levels) {
        return tool_fail("--levels %d: a .fml movie holds 2^bits - 1 levels (1, 3, 7, 15, 31, 63, 127 or 255)",
                         levels) == 0;
      }
      *max_value = levels ? levels : 255;
      return true;
    default:
      *max_value = levels ? levels : 255;
      return true;
  }
}

std::string scale_filter(const ImportOptions& o) {
  char f[512];
  // min() keeps small pictures from being enlarged, and "decrease" keeps the shape: 1920 x 1080
  // becomes 1024 x 576, while 320 x 240 stays. The inner quotes stop the commas of min() from
  // ending the filter.
  if (o.width == 0) {
    // The input's own size, made to fit the movie library's 1024 x 1024.
    snprintf(f, sizeof f, "scale=w='min(%d,iw)':h='min(%d,ih)':force_original_aspect_ratio=decrease,format=gray",
             MOVIE_MAX_SIZE, MOVIE_MAX_SIZE);
  } else if (o.fit == FIT_STRETCH) {
    snprintf(f, sizeof f, "scale=%d:%d,format=gray", o.width, o.height);
  } else if (o.fit == FIT_CROP) {
    // Scaled until it covers the target, then cut: 1920 x 1080 for a 64 x 64 movie becomes 114 x
    // 64 and loses its sides.
    snprintf(f, sizeof f, "scale=%d:%d:force_original_aspect_ratio=increase,format=gray,crop=%d:%d", o.width,
             o.height, o.width, o.height);
  } else {
    // Padded here, not by ffmpeg: its black would be video black (16).
    snprintf(f, sizeof f, "scale=%d:%d:force_original_aspect_ratio=decrease,format=gray", o.width, o.height);
  }
  // The order matters: showinfo has to be last, because frame_size_from_log takes the scaled size
  // from its lines and the timestamps must be those left after fps and trim.
  std::string chain;
  if (o.fps > 0) chain = "fps=" + std::to_string(o.fps) + ",";
  // In the filters, so that every frame showinfo logs is a frame written.
  if (o.duration > 0) chain += "trim=duration=" + std::to_string(o.duration) + ",";
  return chain + f + ",showinfo";
}

std::vector<std::string> ffmpeg_args(const std::string& ffmpeg, const ImportOptions& o) {
  // The level must be info, since showinfo logs at that level. -nostats keeps progress lines out
  // of the text that on_log takes apart.
  std::vector<std::string> a = {ffmpeg, "-hide_banner", "-nostdin", "-nostats", "-loglevel", "info"};
  if (o.start > 0) a.insert(a.end(), {"-ss", std::to_string(o.start)});
  // A name that starts with "-" would read as an option.
  const std::string input = o.input[0] == '-' ? std::string("./") + o.input : std::string(o.input);
  a.insert(a.end(), {"-i", input, "-map", "0:v:0", "-an", "-sn", "-dn"});
  // passthrough stops ffmpeg from repeating or dropping frames after the filters; otherwise the
  // n-th logged timestamp would no longer belong to the n-th frame on the pipe.
  a.insert(a.end(), {"-vf", scale_filter(o), "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "gray",
                     "pipe:1"});
  return a;
}

// The size ffmpeg's scale filter settles on when the input's own size is kept:
// read from the showinfo line of the first frame ("s:WxH").
bool frame_size_from_log(const char* line, size_t n, int* width, int* height) {
  const std::string s(line, n);
  // The leading blank is needed: a showinfo line also holds "pts:", which ends in the same two
  // characters.
  const size_t at = s.find(" s:");
  if (at == std::string::npos || s.find("showinfo") == std::string::npos) return false;
  int w = 0, h = 0;
  if (sscanf(s.c_str() + at + 3, "%dx%d", &w, &h) != 2 || w < 1 || h < 1) return false;
  *width = w;
  *height = h;
  return true;
}

// State shared by the log side and the frame side. written counts the frames given to the writer
// and is also the index in times.pts of pending.front(), so the two must advance together.
// source_width stays 0 until the first frame's log line has been read.
struct Import {
  ImportOptions opt;
  MovieWriter writer;
  bool writer_open;
  int max_value;
  bool posterize;             // .fmm with --levels: fewer levels, still 0..255
  FrameTimes times;
  std::string log_line;       // a partial line of ffmpeg's log
  std::vector<unsigned char> frame;  // the frame being read
  size_t frame_fill;
  std::deque<std::vector<unsigned char>> pending;  // frames waiting for a duration
  long written;
  int width, height;          // the movie's
  int source_width, source_height;  // the frames ffmpeg sends
  std::vector<unsigned char> padded;
  bool failed;
};

// Prints only the first failure, as later ones may just follow from it, and returns -1 so that
// callers can pass it on. The flag also ends the loop in pump.
int import_fail(Import* im, const char* message) {
  if (!im->failed) tool_fail("%s", message);
  im->failed = true;
  return -1;
}

int open_writer(Import* im) {
  if (movie_writer_open(&im->writer, im->opt.output, im->height, im->width, 1, im->max_value) != 0) {
    return import_fail(im, im->writer.error.c_str());
  }
  // Set only once the writer is open; tool_import goes by this flag when it decides whether to
  // abort the writer.
  im->writer_open = true;
  movie_writer_info(&im->writer, "creator", "velora-movie");
  return 0;
}

// A frame of the fitted size, centred into the movie's size on black.
void centre(Import* im, std::vector<unsigned char>* values) {
  const int sw = im->source_width, sh = im->source_height;
  if (sw == im->width && sh == im->height) return;
  im->padded.assign((size_t)im->width * im->height, 0);
  // A 64 x 36 frame in a 64 x 64 movie gets y0 = 14 and fills rows 14 to 49. If a frame is larger
  // than the movie, the offsets turn negative and the range tests below cut it on both sides.
  const int x0 = (im->width - sw) / 2, y0 = (im->height - sh) / 2;
  for (int y = 0; y < sh && y + y0 < im->height; y++) {
    if (y + y0 < 0) continue;
    for (int x = 0; x < sw && x + x0 < im->width; x++) {
      if (x + x0 >= 0) im->padded[(size_t)(y + y0) * im->width + x + x0] = (*values)[(size_t)y * sw + x];
    }
  }
  values->swap(im->padded);
}

int write_frame(Import* im, std::vector<unsigned char>* values, int duration) {
  if (!im->writer_open && open_writer(im) != 0) return -1;
  centre(im, values);
  const unsigned M = (unsigned)im->max_value;
  for (unsigned char& v : *values) {
    // Maps 0 to 255 onto 0 to M, rounded to the nearest step. With M = 1, 127 gives 254 / 255 = 0
    // and 128 gives 255 / 255 = 1; with M = 255 every value stays as it is.
    unsigned q = (v * M + 127u) / 255u;
    // Spreads the steps over 0 to 255 again: with M = 3, a value of 100 becomes step 1 and then
    // (255 + 1) / 3 = 85.
    if (im->posterize) q = (q * 255u + M / 2u) / M;
    v = (unsigned char)q;
  }
  if (movie_writer_frame(&im->writer, values->data(), duration) != 0) {
    // Cleared so that tool_import does not call movie_writer_abort after a failed
    // movie_writer_frame.
    im->writer_open = false;
    return import_fail(im, im->writer.error.c_str());
  }
  im->written++;
  return 0;
}

// Writes every waiting frame whose successor's timestamp is known.
int flush_ready(Import* im) {
  // A frame lasts until the next one begins, so frame k needs pts[k + 1]; with nothing written
  // yet, two timestamps must be there. The newest frame therefore waits until another is logged,
  // and the very last is left to finish.
  while (!im->pending.empty() && im->times.pts.size() > (size_t)im->written + 1) {
    const int ms = timestamps_duration_ms(&im->times, (size_t)im->written, 0);
    if (write_frame(im, &im->pending.front(), ms) != 0) return -1;
    im->pending.pop_front();
  }
  // The timestamps come before the frames; a long queue means they do not come.
  if (im->pending.size() > 64) return import_fail(im, "ffmpeg gave no frame timestamps (showinfo)");
  return 0;
}

int on_log_line(Import* im, const char* line, size_t n) {
  const TimestampLine kind = timestamps_feed_line(&im->times, line, n);
  if (kind == TIMESTAMP_FRAME && im->source_width == 0) {
    if (!frame_size_from_log(line, n, &im->source_width, &im->source_height)) {
      return import_fail(im, "cannot tell the frame size from ffmpeg's log");
    }
    if (im->width == 0) {
      im->width = im->source_width;
      im->height = im->source_height;
    }
  }
  // Reached with a closed writer when the input's own size is kept: the movie's size was unknown
  // until this line, so tool_import could not open the writer earlier.
  if (kind == TIMESTAMP_FRAME && !im->writer_open && im->written == 0 && open_writer(im) != 0) return -1;
  if (kind == TIMESTAMP_FRAME) return flush_ready(im);
  return 0;
}

int on_log(Import* im, const char* data, size_t n) {
  for (size_t i = 0; i < n; i++) {
    // A chunk can end in the middle of a line, so log_line carries the start over to the next
    // call. "\r\n" counts as one line end because empty lines are skipped. Characters past 4096
    // are dropped until the line ends.
    if (data[i] == '\n' || data[i] == '\r') {
      if (!im->log_line.empty() && on_log_line(im, im->log_line.data(), im->log_line.size()) != 0) return -1;
      im->log_line.clear();
    } else if (im->log_line.size() < 4096) {
      im->log_line += data[i];
    }
  }
  return 0;
}

int on_frames(Import* im, const unsigned char* data, size_t n) {
  while (n > 0) {
    if (im->source_width == 0) return import_fail(im, "ffmpeg sent frames before their timestamps");
    const size_t size = (size_t)im->source_width * im->source_height;
    if (im->frame.size() != size) im->frame.assign(size, 0);
    // Chunks do not follow frame borders: with frames of 4096 bytes and 4000 already in place, a
    // chunk of 1000 gives 96 to this frame and 904 to the next.
    const size_t take = std::min(n, size - im->frame_fill);
    memcpy(im->frame.data() + im->frame_fill, data, take);
    im->frame_fill += take;
    data += take;
    n -= take;
    if (im->frame_fill == size) {
      im->pending.push_back(im->frame);
      im->frame_fill = 0;
      if (flush_ready(im) != 0) return -1;
    }
  }
  return 0;
}

// Reads both pipes until ffmpeg closes them.
int pump(Import* im, ChildProcess* child) {
  std::vector<unsigned char> buf(1 << 16);
  bool out_open = true, err_open = true;
  while ((out_open || err_open) && !im->failed) {
    pollfd fds[2] = {{child->stdout_fd, POLLIN, 0}, {child->stderr_fd, POLLIN, 0}};
    // poll ignores a negative descriptor and sets its revents to 0, so a pipe that has ended does
    // not wake the loop over and over.
    if (!out_open) fds[0].fd = -1;
    if (!err_open) fds[1].fd = -1;
    if (interrupted) return import_fail(im, "interrupted; nothing was written");
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return import_fail(im, "cannot read from ffmpeg");
    }
    // The log first: a frame's timestamp is logged before the frame is written.
    if (err_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t got = read(child->stderr_fd, buf.data(), buf.size());
      if (got <= 0 && !(got < 0 && errno == EINTR)) err_open = false;
      if (got > 0 && on_log(im, (const char*)buf.data(), (size_t)got) != 0) return -1;
      // Polling again before stdout is read lets waiting log text go first; on_frames fails if it
      // gets data while the frame size is still unknown.
      continue;
    }
    if (out_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t got = read(child->stdout_fd, buf.data(), buf.size());
      if (got <= 0 && !(got < 0 && errno == EINTR)) out_open = false;
      if (got > 0 && on_frames(im, buf.data(), (size_t)got) != 0) return -1;
    }
  }
  // The log may end without a line break, and this last line can still hold a timestamp or a
  // message. A failure in it shows through im->failed.
  if (!im->log_line.empty()) on_log_line(im, im->log_line.data(), im->log_line.size());
  return im->failed ? -1 : 0;
}

// Called after both pipes have ended. A nonzero status rejects the whole import, even if frames
// were already written, and the last message kept from the log is added to the error.
int finish(Import* im, int status) {
  const std::string why = im->times.message.empty() ? "" : ": " + im->times.message;
  if (status != 0) {
    return import_fail(im, (std::string(im->opt.input) + ": ffmpeg could not decode it" + why).c_str());
  }
  if (im->pending.empty() && im->written == 0) {
    return import_fail(im, (std::string(im->opt.input) + ": no video frames" + why).c_str());
  }
  if (im->times.pts.size() < (size_t)im->written + im->pending.size()) {
    return import_fail(im, "ffmpeg gave fewer timestamps than frames");
  }
  while (!im->pending.empty()) {
    int ms = 0;
    // The last frame has no successor to measure against, so timestamps_last_ms settles its
    // length; end is -1 when no --duration sets a limit.
    if (im->pending.size() == 1) {
      const double end = im->opt.duration > 0 && !im->times.pts.empty() ? im->opt.duration - im->times.pts[0] : -1;
      ms = timestamps_last_ms(&im->times, end);
    } else {
      ms = timestamps_duration_ms(&im->times, (size_t)im->written, 0);
    }
    if (write_frame(im, &im->pending.front(), ms) != 0) return -1;
    im->pending.pop_front();
  }
  if (movie_writer_finish(&im->writer) != 0) {
    im->writer_open = false;
    return import_fail(im, im->writer.error.c_str());
  }
  im->writer_open = false;
  printf("%s: %ld frames of %d x %d, %.3f s\n", im->opt.output, im->written, im->width, im->height,
         im->writer.total_ms / 1000.0);
  return 0;
}

bool input_readable(const char* input) {
  // A numbered pattern (frames/%04d.png) names no single file.
  if (strchr(input, '%') != nullptr) return true;
  struct stat st;
  if (stat(input, &st) != 0) return tool_fail("%s: %s", input, strerror(errno)) == 0;
  if (S_ISDIR(st.st_mode)) return tool_fail("%s: is a folder, not a video or picture", input) == 0;
  if (access(input, R_OK) != 0) return tool_fail("%s: %s", input, strerror(errno)) == 0;
  return true;
}

}  // namespace

int tool_import(int argc, char** argv) {
  // The parentheses matter: they zero the plain members, so that writer_open, failed, written,
  // frame_fill and source_width start as false or 0.
  Import* im = new Import();
  int result = 1;
  // These are declared before the first goto, because a jump may not pass over the initialisation
  // of a variable that is still in scope at the label.
  ChildProcess child = {0, -1, -1, -1};
  std::string ffmpeg;
  MovieFileFormat format;
  if (!parse_import(argc, argv, &im->opt)) goto done;
  format = movie_format_of(im->opt.output);
  if (format == MOVIE_FORMAT_NONE) {
    tool_fail("%s: the movie's name must end in .bfm, .flm, .fmm or .fml", im->opt.output);
    goto done;
  }
  if (!levels_for(im->opt, format, &im->max_value) || !input_readable(im->opt.input)) goto done;
  im->posterize = format == MOVIE_FORMAT_FMM && im->opt.levels > 0;
  if (im->posterize) im->max_value = (int)im->opt.levels;
  im->width = im->opt.width;
  im->height = im->opt.height;
  // A target that cannot be written fails before anything is decoded.
  if (im->width > 0 && open_writer(im) != 0) goto done;
  ffmpeg = platform_find_program("ffmpeg");
  if (ffmpeg.empty()) {
    tool_fail("ffmpeg is not installed (Debian package ffmpeg) or not on PATH");
    goto done;
  }
  catch_signals();
  if (platform_spawn(ffmpeg_args(ffmpeg, im->opt), false, true, true, -1, &child) != 0) {
    tool_fail("cannot start ffmpeg: %s", strerror(errno));
    goto done;
  }
  if (pump(im, &child) != 0) {
    // A negative number signals the process group with that id, so this relies on the child
    // leading its own group. The wait then collects the ended process.
    kill(-child.pid, SIGTERM);
    platform_wait(&child);
  } else if (finish(im, platform_wait(&child)) == 0) {
    result = 0;
  }
done:
  // Still open here means that some step after open_writer failed; finish clears the flag once the
  // movie is complete.
  if (im->writer_open) movie_writer_abort(&im->writer);
  delete im;
  return result;
}
