// The movie library: movies as ordered lists of frames of one format (height,
// width, channels, maximum value) with name/value info texts, the frame format
// conversion, and the four file readers (.flm, .fmm, .fml, .bfm). Plain owned
// records, no globals: the movie slots and any tool may load and convert movies.
// Results: none (null) when a movie or frame cannot be made, 0 or -1 otherwise.
#pragma once
#include <cstddef>
#include <cstdint>

const int MOVIE_MAX_SIZE = 1024;
const int MOVIE_MAX_CHANNELS = 16;
const int MOVIE_MAX_VALUE = 255;
const int MOVIE_MAX_DURATION = 65535;

// Frame values a movie may hold in all: this much plus FRAME_BYTES_PER_FILE_BYTE
// for every byte of its file read so far. A small file cannot ask for gigabytes.
const long long MOVIE_FRAME_BYTES_BASE = 64LL << 20;
const long long MOVIE_FRAME_BYTES_PER_FILE_BYTE = 64;

struct MovieFrame {
  int height, width, channels, max_value;
  int duration;           // milliseconds, 1..65535
  unsigned char* values;  // height * width * channels, row by row, pixel by pixel
};

struct MovieInfo {
  char* name;
  char* value;
};

struct Movie {
  int height, width, channels, max_value;
  MovieInfo* info;
  int info_count, info_capacity;
  MovieFrame** frames;
  int frame_count, frame_capacity;
  long long frame_bytes;  // values held by all frames, for the size bound
};

Movie* movie_new(int height, int width, int channels, int max_value);
void movie_free(Movie* movie);
int movie_get_height(const Movie* movie);
int movie_get_width(const Movie* movie);
int movie_get_channels(const Movie* movie);
int movie_get_max_value(const Movie* movie);
int movie_get_frame_count(const Movie* movie);
// Index clamped to 0..count-1; none for a missing movie or one without frames.
MovieFrame* movie_get_frame(const Movie* movie, int index);
int movie_get_info_count(const Movie* movie);
// The entry at index, or null when there is none.
const MovieInfo* movie_get_info(const Movie* movie, int index);
void movie_insert_info(Movie* movie, int index, const char* name, const char* value);
void movie_append_info(Movie* movie, const char* name, const char* value);
// 0 when the movie took the frame over (converted to its format), -1 otherwise.
int movie_insert_frame(Movie* movie, int index, MovieFrame* frame);
int movie_append_frame(Movie* movie, MovieFrame* frame);
void movie_resize(Movie* movie, int height, int width, int channels, int max_value);
// True when a frame of this format still fits the movie's bound after
// file_bytes_read bytes of its file (the readers treat false as a failed frame).
bool movie_frame_fits(const Movie* movie, int height, int width, int channels, long long file_bytes_read);

MovieFrame* frame_new(int height, int width, int channels, int max_value, int duration);
void frame_free(MovieFrame* frame);
void frame_clear(MovieFrame* frame);
int frame_get_duration(const MovieFrame* frame);
unsigned char frame_get_value(const MovieFrame* frame, int row, int column, int channel);
void frame_set_value(MovieFrame* frame, int row, int column, int channel, unsigned char value);
void frame_resize(MovieFrame* frame, int height, int width, int channels, int max_value);

// The reader chosen by the name's last four characters (".flm", ".fmm", ".fml",
// ".bfm", case-sensitive); none for other names, unreadable or broken files.
Movie* movie_load(const char* name);
Movie* movie_load_lights(const char* name);  // .flm, one bit per pixel
Movie* movie_load_mini(const char* name);    // .fmm, one byte per pixel
Movie* movie_load_xml(const char* name);     // .fml
Movie* movie_load_binary(const char* name);  // .bfm
