#include "app/render_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/render_movie.h"
#include "image/png_write.h"
#include "platform/program.h"
#include "app/png_frames.h"
#include "platform/write.h"

enum RenderTargetKind { TARGET_NONE, TARGET_FOLDER, TARGET_VIDEO, TARGET_MOVIE };

struct RenderOutput {
  RenderTargetKind kind;
  std::string target;     // the folder (ending in '/') or the final video name
  std::string temporary;  // the video while ffmpeg writes it
  int width, height;
  long frames;
  pid_t ffmpeg;           // 0 when not running
  int pipe_fd;            // raw frames to ffmpeg
  FILE* ffmpeg_messages;  // ffmpeg's standard error, kept for the error line
  std::string error;
};

static RenderOutput out = {TARGET_NONE, "", "", 0, 0, 0, 0, -1, nullptr, ""};

long render_frame_limit(bool seconds_given, double seconds, int fps) {
  const double s = seconds_given ? seconds : 60.0;
  // The small allowance keeps 2.0 s at 25 fps at 50 frames despite rounding.
  const long frames = (long)std::ceil(s * fps - 1e-6);
  return frames < 1 ? 1 : frames;
}

static int render_fail(const char* format, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  out.error = line;
  return -1;
}

const char* render_output_error() { return out.error.c_str(); }
long render_output_frames() { return out.frames; }
const char* render_output_target() { return out.target.c_str(); }

static bool ends_with(const std::string& s, const char* tail) {
  const size_t n = strlen(tail);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

static bool is_folder(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p: every missing folder along the path; an existing one is fine.
static int make_folders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      return render_fail("cannot create folder %s: %s", part.c_str(), strerror(errno));
    }
  }
  if (!is_folder(path.c_str())) return render_fail("cannot create folder %s: %s", path.c_str(), strerror(ENOTDIR));
  return 0;
}

static int write_all(int fd, const unsigned char* data, size_t size) { return platform_write_all(fd, data, size); }

// ---- numbered PNG files, encoded and written by app/png_frames.cpp

static int folder_frame(const unsigned char* rgb) {
  if (png_frames_submit(rgb) != 0) return render_fail("%s", png_frames_error());
  return 0;
}

// ---- video through ffmpeg

// The last non-empty line ffmpeg wrote to its standard error.
static std::string ffmpeg_last_message() {
  std::string last;
  if (!out.ffmpeg_messages) return last;
  rewind(out.ffmpeg_messages);
  char line[512];
  while (fgets(line, sizeof line, out.ffmpeg_messages)) {
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    if (n > 0) last = line;
  }
  return last;
}

static void video_close_messages() {
  if (out.ffmpeg_messages) fclose(out.ffmpeg_messages);
  out.ffmpeg_messages = nullptr;
}

// Closes the pipe and waits for ffmpeg; returns its exit status, or -1 when it
// did not exit normally.
static int video_wait() {
  if (out.pipe_fd >= 0) close(out.pipe_fd);
  out.pipe_fd = -1;
  int status = 0;
  while (waitpid(out.ffmpeg, &status, 0) < 0 && errno == EINTR) {
  }
  out.ffmpeg = 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static int video_failed(const char* what) {
  const std::string message = ffmpeg_last_message();
  if (out.ffmpeg) {
    kill(out.ffmpeg, SIGTERM);
    video_wait();
  }
  video_close_messages();
  unlink(out.temporary.c_str());
  if (message.empty()) return render_fail("ffmpeg %s writing %s", what, out.target.c_str());
  return render_fail("ffmpeg %s writing %s: %s", what, out.target.c_str(), message.c_str());
}

static int video_open(int fps) {
  const std::string ffmpeg = platform_find_program("ffmpeg");
  if (ffmpeg.empty()) {
    return render_fail("cannot write %s: ffmpeg is not installed (Debian package ffmpeg) or not on PATH",
                       out.target.c_str());
  }
  const bool mp4 = ends_with(out.target, ".mp4");
  // Same folder, so the final rename cannot cross file systems; the format is
  // named explicitly because the temporary name has no video extension.
  const size_t slash = out.target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : out.target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? out.target : out.target.substr(slash + 1);
  out.temporary = folder + "." + base + ".part";
  if (!folder.empty() && make_folders(folder.substr(0, folder.size() - 1)) != 0) return -1;

  char size[32], rate[16];
  snprintf(size, sizeof size, "%dx%d", out.width, out.height);
  snprintf(rate, sizeof rate, "%d", fps);
  std::vector<const char*> args = {ffmpeg.c_str(), "-hide_banner", "-loglevel", "error", "-y",
                                   "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size,
                                   "-framerate", rate, "-i", "pipe:0", "-an",
                                   // 4:2:0 video needs even sides; pad with one black line.
                                   "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-pix_fmt", "yuv420p",
                                   "-fflags", "+bitexact", "-map_metadata", "-1"};
  if (mp4) {
    for (const char* a : {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-f", "mp4"}) args.push_back(a);
  } else {
    for (const char* a : {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-crf", "8", "-b:v",
                          "20M", "-f", "webm"}) {
      args.push_back(a);
    }
  }
  // "file:" keeps ffmpeg from reading the name as an option ("-x/...") or a
  // network address ("http://..."): the target is always a local file.
  const std::string output = "file:" + out.temporary;
  args.push_back(output.c_str());
  args.push_back(nullptr);

  out.ffmpeg_messages = tmpfile();
  int fds[2];
  if (!out.ffmpeg_messages || pipe2(fds, O_CLOEXEC) != 0) {
    video_close_messages();
    return render_fail("cannot start ffmpeg: %s", strerror(errno));
  }
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    video_close_messages();
    return render_fail("cannot start ffmpeg: %s", strerror(errno));
  }
  if (pid == 0) {
    // A group of its own: Ctrl-C at the terminal reaches only the renderer,
    // which then ends the video properly.
    setpgid(0, 0);
    dup2(fds[0], 0);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, 1);
    dup2(fileno(out.ffmpeg_messages), 2);
    execv(args[0], (char* const*)args.data());
    _exit(127);
  }
  close(fds[0]);
  out.ffmpeg = pid;
  out.pipe_fd = fds[1];
  return 0;
}

static int video_frame(const unsigned char* rgb) {
  if (write_all(out.pipe_fd, rgb, (size_t)out.width * out.height * 3) != 0) return video_failed("failed");
  return 0;
}

static int video_finish() {
  const int status = video_wait();
  if (status != 0) return video_failed(status < 0 ? "was killed" : "failed");
  video_close_messages();
  if (rename(out.temporary.c_str(), out.target.c_str()) != 0) {
    const int saved = errno;
    unlink(out.temporary.c_str());
    return render_fail("cannot write %s: %s", out.target.c_str(), strerror(saved));
  }
  return 0;
}

// ---- the interface

int render_output_open(const char* path, int width, int height, int fps) {
  out.kind = TARGET_NONE;
  out.width = width;
  out.height = height;
  out.frames = 0;
  out.target = path ? path : "";
  if (out.target.empty()) return render_fail("render= needs a folder or a .mp4 or .webm file name");
  if (render_movie_wanted(path)) {
    if (render_movie_open(path, fps) != 0) return render_fail("%s", render_movie_error());
    out.kind = TARGET_MOVIE;
    return 0;
  }
  if (ends_with(out.target, ".mp4") || ends_with(out.target, ".webm")) {
    if (is_folder(out.target.c_str())) return render_fail("cannot write %s: it is a folder", path);
    // Raw frames go down a pipe; a failed ffmpeg must show as an error, not kill us.
    signal(SIGPIPE, SIG_IGN);
    if (video_open(fps) != 0) return -1;
    out.kind = TARGET_VIDEO;
    return 0;
  }
  if (out.target.back() != '/' && !is_folder(path)) {
    return render_fail("render=%s: give a folder (ending in /) or a file name ending in .mp4, .webm or .bfm", path);
  }
  if (out.target.back() != '/') out.target += '/';
  if (make_folders(out.target.substr(0, out.target.size() - 1)) != 0) return -1;
  png_frames_start(out.target.c_str(), width, height, 0);
  out.kind = TARGET_FOLDER;
  return 0;
}

bool render_output_needs_picture() { return out.kind != TARGET_MOVIE; }

int render_output_frame(const unsigned char* rgb) {
  if (out.kind == TARGET_MOVIE) {
    if (render_movie_frame() != 0) return render_fail("%s", render_movie_error());
    out.frames++;
    return 0;
  }
  const int result = out.kind == TARGET_VIDEO ? video_frame(rgb) : folder_frame(rgb);
  if (result == 0) out.frames++;
  return result;
}

int render_output_finish() {
  const RenderTargetKind kind = out.kind;
  if (kind == TARGET_FOLDER && png_frames_finish() != 0) {
    out.kind = TARGET_NONE;
    return render_fail("%s", png_frames_error());
  }
  out.kind = TARGET_NONE;
  if (kind == TARGET_MOVIE) return render_movie_finish() == 0 ? 0 : render_fail("%s", render_movie_error());
  return kind == TARGET_VIDEO ? video_finish() : 0;
}

void render_output_abort() {
  if (out.kind == TARGET_MOVIE) render_movie_abort();
  if (out.kind == TARGET_VIDEO) {
    if (out.ffmpeg) {
      kill(out.ffmpeg, SIGTERM);
      video_wait();
    }
    video_close_messages();
    unlink(out.temporary.c_str());
  }
  // Frames already handed over count as written, as each one is a file of its
  // own: the workers finish them (after a failed frame they write no more).
  if (out.kind == TARGET_FOLDER) (void)png_frames_finish();
  out.kind = TARGET_NONE;
}
