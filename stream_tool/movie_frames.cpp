// Placement and conversion of movie frames for velora-stream send.
#include "stream_tool/movie_frames.h"

#include <cstdlib>
#include <cstring>

#include "effects/stream.h"

namespace {

struct Area {
  int row, column, height, width;
};

// Where the movie's h x w pixels land, and at what size.
Area place_movie(int h, int w, const MoviePlacement* place) {
  int top = place->at_given ? place->row : 0;
  int left = place->at_given ? place->column : 0;
  int room_h = STREAM_FRAME_ROWS - top, room_w = STREAM_FRAME_COLUMNS - left;
  Area a = {top, left, h, w};
  if (place->fit == MOVIE_FIT_STRETCH) {
    a.height = room_h;
    a.width = room_w;
  } else if (place->fit == MOVIE_FIT_ASPECT) {
    if ((long)h * room_w <= (long)w * room_h) {  // the width decides
      a.width = room_w;
      a.height = (int)((long)h * room_w / w);
    } else {
      a.height = room_h;
      a.width = (int)((long)w * room_h / h);
    }
    if (a.height < 1) a.height = 1;
    if (a.width < 1) a.width = 1;
  }
  if (!place->at_given) {
    // Centred; C division truncates towards zero, so a larger movie loses
    // as many rows at the top as the frame conversion drops there.
    a.row = (STREAM_FRAME_ROWS - a.height) / 2;
    a.column = (STREAM_FRAME_COLUMNS - a.width) / 2;
  }
  return a;
}

// A pixel's channels folded into one grey value of 0..255, rounded.
uint8_t grey(const MovieFrame* f, int y, int x) {
  const unsigned char* v = f->values + ((size_t)y * f->width + x) * f->channels;
  unsigned long sum = 0;
  for (int c = 0; c < f->channels; ++c) sum += v[c];
  unsigned long whole = (unsigned long)f->channels * (unsigned long)f->max_value;
  return (uint8_t)((sum * 255 + whole / 2) / whole);
}

}  // namespace

int movie_fit_by_name(const char* name) {
  if (std::strcmp(name, "none") == 0) return MOVIE_FIT_NONE;
  if (std::strcmp(name, "stretch") == 0) return MOVIE_FIT_STRETCH;
  if (std::strcmp(name, "aspect") == 0) return MOVIE_FIT_ASPECT;
  return -1;
}

bool movie_parse_at(const char* text, MoviePlacement* place) {
  char* end = nullptr;
  long row = std::strtol(text, &end, 10);
  if (end == text || *end != ',') return false;
  const char* col_text = end + 1;
  long col = std::strtol(col_text, &end, 10);
  if (end == col_text || *end != '\0') return false;
  if (row < 0 || row >= STREAM_FRAME_ROWS || col < 0 || col >= STREAM_FRAME_COLUMNS) return false;
  place->at_given = true;
  place->row = (int)row;
  place->column = (int)col;
  return true;
}

void movie_frame_pixels(const MovieFrame* frame, const MoviePlacement* place, uint8_t* pixels) {
  std::memset(pixels, 0, STREAM_PIXEL_BYTES);
  if (frame == nullptr || frame->values == nullptr || frame->max_value < 1) return;
  const int h = frame->height, w = frame->width;
  Area a = place_movie(h, w, place);
  for (int dy = 0; dy < a.height; ++dy) {
    int fy = a.row + dy;
    if (fy < 0 || fy >= STREAM_FRAME_ROWS) continue;
    int sy = (int)((long)dy * h / a.height);  // nearest pixel of the movie
    uint8_t* out = pixels + (size_t)fy * STREAM_FRAME_COLUMNS;
    for (int dx = 0; dx < a.width; ++dx) {
      int fx = a.column + dx;
      if (fx < 0 || fx >= STREAM_FRAME_COLUMNS) continue;
      out[fx] = grey(frame, sy, (int)((long)dx * w / a.width));
    }
  }
}
