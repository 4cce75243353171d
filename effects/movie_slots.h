// The sixteen movie slots: each holds a loaded movie (converted to one channel of
// maximum 255), a place on the room and a play state, and draws its due frame
// into room_display on every idle pass, folding over the edges like every run.
// Start-up calls movie_slots_init, app_idle movie_slots_play right after
// room_publish, the exit handler movie_slots_free; the Movie commands set them.
#pragma once
#include <cstdint>

#include "movie/movie.h"
#include "room/room.h"

const int MOVIE_SLOT_COUNT = 16;

struct MovieSlot {
  int enabled;
  Movie* movie;
  int width, height;
  int frame_count;
  int frame_index;
  int time_in_frame;   // milliseconds the current frame has been shown
  double last_update;  // clock value at the latest play step or restart
  double carry_ms;     // the part of a millisecond not yet counted (0 <= carry < 1)
  PixelRef position;   // the movie's top-left pixel
  Direction direction; // the direction of the movie's rows
  long long total_duration;  // all frames once, milliseconds
  // The lamps of the slot's walk, worked out once per place and size: walk_lamp
  // is an index into room_display seen as one array, walk_value the frame value
  // that lands there (later pixels of the walk already win over earlier ones).
  uint16_t* walk_lamp;
  uint32_t* walk_value;
  int walk_count;
  bool walk_ready;
  PixelRef walk_position;
  Direction walk_direction;
};

void movie_slots_init();
void movie_slots_free();
int movie_slot_get_enabled(unsigned slot);
// Every call restarts the slot's movie at its first frame.
void movie_slot_set_enabled(unsigned slot, int flag);
// 0 when the file was loaded, -1 otherwise (the slot is then empty).
int movie_slot_load(unsigned slot, const char* name);
void movie_slot_get_position(unsigned slot, PixelRef* position, Direction* direction);
void movie_slot_set_position(unsigned slot, PixelRef position, Direction direction);
void movie_slots_play();
void movie_slot_play(unsigned slot, double now);
// Read-only view of a slot for tests and tools; null for 16 or more.
const MovieSlot* movie_slot_state(unsigned slot);
