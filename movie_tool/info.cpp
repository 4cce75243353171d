// velora-movie info: what a movie file holds, what it takes in memory, and the
// first thing the reader had to pass over or could not read.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "movie/movie_write.h"
#include "movie_tool/tool.h"
#include "platform/load_reason.h"

namespace {

const char* format_text(MovieFileFormat f) {
  switch (f) {
    case MOVIE_FORMAT_FLM: return ".flm (text, one bit per pixel)";
    case MOVIE_FORMAT_FMM: return ".fmm (text, one number per pixel)";
    case MOVIE_FORMAT_FML: return ".fml (XML, hexadecimal values)";
    case MOVIE_FORMAT_BFM: return ".bfm (binary)";
    default: return "unknown";
  }
}

unsigned be16(const unsigned char* p) { return ((unsigned)p[0] << 8) | p[1]; }

// Why a file could not be read at all.
std::string load_failure(const char* name, MovieFileFormat format) {
  struct stat st;
  if (format == MOVIE_FORMAT_NONE) {
    return "the name must end in .flm, .fmm, .fml or .bfm (matched case-sensitively)";
  }
  if (stat(name, &st) != 0) return strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (access(name, R_OK) != 0) return strerror(errno);
  return "not a movie of this format (its header does not match)";
}

// A .bfm file's records against what was loaded: a partial record at the end,
// or records the reader stopped before.
std::string bfm_problem(const char* name, const Movie* movie) {
  FILE* f = fopen(name, "rb");
  if (f == nullptr) return "";
  unsigned char h[24];
  std::string problem;
  struct stat st;
  if (fread(h, 1, 24, f) == 24 && fstat(fileno(f), &st) == 0) {
    const long long values = (long long)be16(h + 4) * be16(h + 6) * be16(h + 8);
    const long long data = ((long long)h[20] << 24 | (long long)h[21] << 16 | h[22] << 8 | h[23]) + 4;
    const long long record = 2 + values;
    const long long records = st.st_size > data ? (st.st_size - data) / record : 0;
    const long long rest = st.st_size > data ? (st.st_size - data) % record : 0;
    char line[256];
    if (records > movie_get_frame_count(movie)) {
      snprintf(line, sizeof line, "frame %d at offset %lld and after were not loaded (the memory bound)",
               movie_get_frame_count(movie) + 1, data + (long long)movie_get_frame_count(movie) * record);
      problem = line;
    } else if (rest != 0) {
      snprintf(line, sizeof line, "%lld bytes at offset %lld are not a whole frame record (%lld bytes) and were ignored",
               rest, data + records * record, record);
      problem = line;
    }
  }
  fclose(f);
  return problem;
}

// Values of a pixel row of a text movie: a run of 0 and 1 (.flm) or blank-
// separated numbers (.fmm).
int row_values(const std::string& line, bool lights) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  if (lights) {
    const size_t end = line.find_first_not_of("01", i);
    return (int)((end == std::string::npos ? line.size() : end) - i);
  }
  int n = 0;
  while (i < line.size()) {
    const size_t end = line.find_first_of(" \t", i);
    n++;
    if (end == std::string::npos) break;
    i = line.find_first_not_of(" \t", end);
    if (i == std::string::npos) break;
  }
  return n;
}

// The first line of a .flm or .fmm file that the reader passes over or cuts:
// a row outside the movie's size, a row before any frame, an unknown line.
std::string text_problem(const char* name, const Movie* movie, bool lights) {
  FILE* f = fopen(name, "r");
  if (f == nullptr) return "";
  char buf[8192];
  std::string problem;
  int line_no = 0, rows = -1, frame = 0;
  const int width = movie_get_width(movie), height = movie_get_height(movie);
  while (problem.empty() && fgets(buf, sizeof buf, f) != nullptr) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (++line_no == 1) continue;  // the header
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    char text[200];
    if (line[first] == '@') {
      rows = 0;
      frame++;
      continue;
    }
    const int n = row_values(line, lights);
    if (n == 0) {
      snprintf(text, sizeof text, "line %d: not a frame, row or info line (skipped)", line_no);
    } else if (rows < 0) {
      snprintf(text, sizeof text, "line %d: a row before the first frame (ignored)", line_no);
    } else if (++rows > height) {
      snprintf(text, sizeof text, "line %d: frame %d has more than %d rows (the rest are ignored)", line_no, frame,
               height);
    } else if (n > width) {
      snprintf(text, sizeof text, "line %d: a row of %d pixels in a movie %d wide (the rest are ignored)", line_no,
               n, width);
    } else {
      continue;
    }
    problem = text;
  }
  fclose(f);
  return problem;
}

}  // namespace

int tool_info(int argc, char** argv) {
  if (argc != 1) return tool_fail("info takes one MOVIE");
  const char* name = argv[0];
  const MovieFileFormat format = movie_format_of(name);
  Movie* movie = movie_load(name);
  if (movie == nullptr) {
    // The reader's own reason where it gave one; the checks here otherwise.
    const std::string why = load_reason()[0] != '\0' ? load_reason() : load_failure(name, format);
    return tool_fail("%s: cannot be loaded: %s", name, why.c_str());
  }
  long long total = 0;
  for (int i = 0; i < movie_get_frame_count(movie); i++) total += frame_get_duration(movie_get_frame(movie, i));
  const long long slot = (long long)movie_get_height(movie) * movie_get_width(movie) * movie_get_frame_count(movie);
  std::string problem;
  if (format == MOVIE_FORMAT_BFM) problem = bfm_problem(name, movie);
  if (format == MOVIE_FORMAT_FLM || format == MOVIE_FORMAT_FMM) {
    problem = text_problem(name, movie, format == MOVIE_FORMAT_FLM);
  }
  if (problem.empty() && movie_get_frame_count(movie) == 0) problem = "no frames";
  printf("file: %s\n", name);
  printf("format: %s\n", format_text(format));
  printf("size: %d x %d\n", movie_get_width(movie), movie_get_height(movie));
  printf("channels: %d\n", movie_get_channels(movie));
  printf("maximum value: %d\n", movie_get_max_value(movie));
  printf("frames: %d\n", movie_get_frame_count(movie));
  printf("duration: %lld ms (%.3f s)\n", total, total / 1000.0);
  printf("memory: %lld bytes as read, %lld bytes in a movie slot\n", movie->frame_bytes, slot);
  for (int i = 0; i < movie_get_info_count(movie); i++) {
    printf("info: %s = %s\n", movie_get_info(movie, i)->name, movie_get_info(movie, i)->value);
  }
  printf("problem: %s\n", problem.empty() ? "none" : problem.c_str());
  movie_free(movie);
  return 0;
}
