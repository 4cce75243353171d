// velora-movie: turns videos and pictures into room movies (import), movies
// into videos or PNG files (export), describes a movie (info) and draws the
// room layouts to paint on (template).
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "movie_tool/tool.h"

static const char USAGE[] =
    "usage: velora-movie import INPUT OUT [--fps N] [--start S] [--duration S]\n"
    "                           [--size WxH | --layout stream|slot] [--fit crop|pad|stretch] [--levels MAXVAL]\n"
    "       velora-movie export MOVIE OUT [--scale N] [--layout stream|slot]\n"
    "       velora-movie info MOVIE\n"
    "       velora-movie template --layout stream|slot OUT.png [--scale N]\n"
    "INPUT: any video or picture ffmpeg reads, or a numbered pattern such as frames/%04d.png\n"
    "OUT of import: .bfm, .flm, .fmm or .fml; OUT of export: .mp4, .webm, .gif or a folder/\n";

// The returned 1 is also the exit status, so main can end with return tool_fail(...) for an
// unknown command. Messages over 1023 characters are cut by vsnprintf.
int tool_fail(const char* format, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  fprintf(stderr, "velora-movie: %s\n", line);
  return 1;
}

bool tool_number(const char* name, const char* text, double lo, double hi, double* value) {
  if (text == nullptr) {
    tool_fail("%s needs a value", name);
    return false;
  }
  char* end = nullptr;
  errno = 0;
  const double v = strtod(text, &end);
  // The whole text must be used up: "25fps" stops at the f and is refused. strtod also accepts
  // "nan" and "inf", and a NaN would pass both range comparisons, so isfinite has to stay.
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(v) || v < lo || v > hi) {
    tool_fail("%s %s: give a number from %g to %g", name, text, lo, hi);
    return false;
  }
  *value = v;
  return true;
}

bool tool_integer(const char* name, const char* text, long lo, long hi, long* value) {
  if (text == nullptr) {
    tool_fail("%s needs a value", name);
    return false;
  }
  char* end = nullptr;
  errno = 0;
  const long v = strtol(text, &end, 10);
  // On overflow strtol returns LONG_MAX or LONG_MIN, which may lie inside lo..hi, so errno
  // decides. Base 10 reads "010" as ten, while "0x10" stops at the x and fails.
  if (end == text || *end != '\0' || errno != 0 || v < lo || v > hi) {
    tool_fail("%s %s: give a whole number from %ld to %ld", name, text, lo, hi);
    return false;
  }
  *value = v;
  return true;
}

bool tool_size(const char* text, int max, int* width, int* height) {
  if (text == nullptr) {
    tool_fail("--size needs a value such as 368x112");
    return false;
  }
  char* end = nullptr;
  const long w = strtol(text, &end, 10);
  long h = 0;
  // For "368x112" the first strtol leaves end on the x and the second starts just behind it; a
  // missing number on either side leaves end where that read began.
  bool ok = end != text && *end == 'x';
  if (ok) {
    const char* rest = end + 1;
    h = strtol(rest, &end, 10);
    ok = end != rest && *end == '\0';
  }
  if (!ok || w < 1 || w > max || h < 1 || h > max) {
    tool_fail("--size %s: give WIDTHxHEIGHT, each from 1 to %d", text, max);
    return false;
  }
  *width = (int)w;
  *height = (int)h;
  return true;
}

bool tool_is_folder(const char* path) {
  struct stat st;
  // stat follows symbolic links, so a link to a folder counts as one; a path that can't be looked
  // up gives false.
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string tool_temporary_name(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // "out/clip.mp4" becomes "out/.clip.mp4.part". The folder part keeps its slash, and a target
  // without one stays in the current folder.
  return folder + "." + base + ".part";
}

int main(int argc, char** argv) {
  // A helper that dies must show as an error, not end us.
  signal(SIGPIPE, SIG_IGN);
  // argc is tested first because argv[1] is null when no command was given. Help that was asked
  // for goes to standard output with status 0, a missing command to standard error with status 1.
  if (argc < 2 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
    fputs(USAGE, argc < 2 ? stderr : stdout);
    return argc < 2 ? 1 : 0;
  }
  const char* command = argv[1];
  // Each command gets only the arguments behind its own name. The null that ends argv still
  // follows them, and the option readers above report a null text as a missing value.
  if (strcmp(command, "import") == 0) return tool_import(argc - 2, argv + 2);
  if (strcmp(command, "export") == 0) return tool_export(argc - 2, argv + 2);
  if (strcmp(command, "info") == 0) return tool_info(argc - 2, argv + 2);
  if (strcmp(command, "template") == 0) return tool_template(argc - 2, argv + 2);
  return tool_fail("unknown command %s (import, export, info or template; --help shows the usage)", command);
}
