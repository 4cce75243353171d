// Writing movies in the four file formats (.flm, .fmm, .fml, .bfm, chosen by
// the name's last four characters as the readers choose), frame by frame, so a
// long movie never has to be held in memory. The file is written under a
// hidden temporary name beside the target and renamed when complete: nothing
// half-written is ever left under the final name. Used by velora-movie and the
// headless renderer's movie target.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "movie/movie.h"

enum MovieFileFormat { MOVIE_FORMAT_NONE = 0, MOVIE_FORMAT_FLM, MOVIE_FORMAT_FMM, MOVIE_FORMAT_FML, MOVIE_FORMAT_BFM };

struct MovieWriter {
  MovieFileFormat format;
  FILE* file;                // the temporary file while writing; null otherwise
  std::string target;        // the final name
  std::string temporary;     // ".NAME.part" in the target's folder
  int height, width, channels, max_value;  // as written into the file
  int bits;                  // .fml: bits per value
  long long file_bytes;      // written so far
  long long frame_bytes;     // what the frames take when the movie is loaded
  long frames;
  long long total_ms;
  std::vector<unsigned char> subheaders;  // .bfm info, written with the header
  std::string error;         // one line, set when a call fails
};

// The format a name asks for (case-sensitive, like movie_load), or NONE.
MovieFileFormat movie_format_of(const char* name);
// The largest value a format can hold: 1 (.flm), 255 (.fmm), 2^bits - 1 (.fml),
// 255 (.bfm). For .fml, max_value is rounded up to the next 2^bits - 1.
int movie_format_max_value(MovieFileFormat format, int max_value);

// Starts a movie of this format (clamped like movie_new; .flm keeps one
// channel of maximum 1, .fmm one channel of maximum 255). Returns 0, or -1
// with w->error set (unknown extension, a target that cannot be written).
int movie_writer_open(MovieWriter* w, const char* name, int height, int width, int channels, int max_value);
// An info entry; only before the first frame. .flm/.fmm write it as a
// "# name = value" line (names of letters and digits only), .fml as one of its
// header elements, .bfm as an "info" subheader. Others are left out.
void movie_writer_info(MovieWriter* w, const char* name, const char* value);
// One frame of height * width * channels values in the written format (values
// above the maximum are stored as the maximum), shown for duration ms (clamped
// to 1..65535). Returns 0, or -1 with w->error set: a write error, or a frame
// that would take the movie beyond what movie_load will hold of such a file.
int movie_writer_frame(MovieWriter* w, const unsigned char* values, int duration);
// Completes the file and renames it to the target. 0, or -1 (nothing is left).
int movie_writer_finish(MovieWriter* w);
// Gives up: removes the temporary file.
void movie_writer_abort(MovieWriter* w);

// A whole movie in the format its name asks for, converted to what the format
// holds. 0, or -1 with *error set.
int movie_save(const Movie* movie, const char* name, std::string* error);
