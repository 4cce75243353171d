// The movie commands: MovieStat (enable, disable, toggle), MovieFile (load a
// movie into a slot) and MoviePos (place and direction). Slot numbers clamp
// into 0..15; each command reports one console line.
#include "command/command_handlers.h"
#include "command/report.h"

#include <cstdio>
#include "effects/movie_slots.h"

// Steps past the number as well, so each movie command continues at its own first argument. The
// lower bound of 0 keeps the cast from wrapping.
static unsigned read_slot(ArgCursor* args) {
  unsigned n = (unsigned)args_int(args, 0, MOVIE_SLOT_COUNT - 1);
  args_next_word(args);
  return n;
}

void cmd_movie_stat(ArgCursor* args) {
  unsigned n = read_slot(args);
  switch (args_switch(args)) {
    case ARG_SWITCH_ON: movie_slot_set_enabled(n, 1); break;
    case ARG_SWITCH_OFF: movie_slot_set_enabled(n, 0); break;
    // A result that is neither on nor off toggles the slot.
    default: movie_slot_set_enabled(n, movie_slot_get_enabled(n) == 0 ? 1 : 0); break;
  }
  command_printf(movie_slot_get_enabled(n) ? "  movie %u is now enabled" : "  movie %u is now disabled", n);
}

void cmd_movie_file(ArgCursor* args) {
  unsigned n = read_slot(args);
  // Zero means success here, unlike the image readers, which return true.
  if (movie_slot_load(n, args_rest(args)) == 0) {
    command_printf("  movie %u loaded successfully", n);
  } else {
    // The longest text, for slot 15, has 30 characters, so 64 bytes are enough. The file name is
    // left out because the failure report adds it on its second line.
    char message[64];
    std::snprintf(message, sizeof message, "  movie %u could not be loaded", n);
    command_report_load_failure(message, args_rest(args));
  }
}

void cmd_movie_pos(ArgCursor* args) {
  unsigned n = read_slot(args);
  // Pixel and direction are set as a pair; with only a slot number the command just reports the
  // stored position.
  if (!args_at_end(args)) {
    PixelRef pixel = args_pixel(args);
    args_next_word(args);
    movie_slot_set_position(n, pixel, args_direction(args));
  }
  PixelRef pixel = PIXEL_NONE;
  Direction dir = DIR_NONE;
  movie_slot_get_position(n, &pixel, &dir);
  char pixel_name[16];
  char dir_name[16];
  pixel_format(pixel, pixel_name);
  direction_format(dir, dir_name);
  command_printf("  movie %u is at %s in direction %s", n, pixel_name, dir_name);
}
