// Pictures of movie frames and of the room layouts for velora-movie: a frame
// as grey squares of scale x scale pixels, optionally with the layout's
// surfaces outlined and named; and the layout template to paint on.
#pragma once
#include <vector>

#include "movie/movie.h"
#include "room/layout.h"

struct Picture {
  int width, height;
  std::vector<unsigned char> rgb;  // rows top first, 3 bytes per pixel
};

// One frame of one channel (values 0..255), each lamp scale x scale pixels;
// layout < 0 draws no outlines.
void picture_of_frame(const MovieFrame* frame, int scale, int layout, Picture* out);
// The layout at lamp resolution times scale: each surface in its own shade,
// row 0 and column 0 marked, outlines and names; places of the slot layout
// that a later column covers are hatched.
void picture_template(RoomLayout layout, int scale, Picture* out);
