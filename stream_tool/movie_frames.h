// Movie frames for velora-stream send: where a movie goes in the 112 x 368
// stream frame (at its own size, stretched, or scaled keeping its aspect;
// centred or at a given corner) and each frame turned into the frame's grey
// pixels when it is sent, so memory stays what the loaded movie holds.
#pragma once
#include <cstdint>

#include "movie/movie.h"

enum MovieFit {
  MOVIE_FIT_NONE = 0,  // the movie's own size, cut at the frame's edges
  MOVIE_FIT_STRETCH,   // scaled to fill the area
  MOVIE_FIT_ASPECT,    // scaled to the largest size of its own aspect that fits the area
};

struct MoviePlacement {
  MovieFit fit;
  bool at_given;  // false: centred in the frame
  int row, column;  // with at_given: the movie's top-left corner
};

// The fit for "none", "stretch" or "aspect"; -1 for another word.
int movie_fit_by_name(const char* name);
// "ROW,COL" inside the frame (0..111, 0..367); false otherwise.
bool movie_parse_at(const char* text, MoviePlacement* place);
// The 41216 pixel bytes (rows top first) of one frame of the movie, placed as
// asked, in one grey channel of 0 to 255 (channels folded into their rounded
// mean, values scaled from the frame's maximum as the movie slots convert them);
// pixels outside the movie are 0.
void movie_frame_pixels(const MovieFrame* frame, const MoviePlacement* place, uint8_t* pixels);
