// Effect commands: AnimStart, AnimStop, LifeStep, LifeStart, LifeStop,
// WormStart, WormStop, TrackingStart, TrackingStop and the six ticker commands.
// They only set the effects up; the effects run from the idle pass.
#include <climits>

#include "command/command_handlers.h"
#include "console/console.h"
#include "effects/anim.h"
#include "effects/life.h"
#include "effects/ticker.h"
#include "effects/tracking.h"
#include "effects/worms.h"

namespace {

// The ticker number that begins every ticker command, clamped to 0..15; the
// cursor moves on to the word after it.
unsigned read_ticker_number(ArgCursor* args) {
  // The result is at least 0, so the cast to unsigned keeps its value, and the ticker functions
  // get an index below TICKER_COUNT.
  int n = args_int(args, 0, static_cast<int>(TICKER_COUNT) - 1);
  args_next_word(args);
  return static_cast<unsigned>(n);
}

}  // namespace

// Takes four map numbers and then the interval. The loop leaves the cursor on the fifth word,
// where the interval is read.
void cmd_anim_start(ArgCursor* args) {
  int maps[4];
  for (int& m : maps) {
    // The full int range means that no limit is applied here; negative map numbers reach
    // anim_start as typed.
    m = args_int(args, INT_MIN, INT_MAX);
    args_next_word(args);
  }
  double interval = args_real(args, 0.1, 10.0);
  anim_start(maps[0], maps[1], maps[2], maps[3], interval);
  // The interval printed is the one the animation holds after the start, not the local value.
  command_printf("  animation started with interval %f", anim_interval());
  command_printf("    pixel map: %d, pre map: %d, no. map: %d, post map: %d", maps[0], maps[1], maps[2], maps[3]);
}

void cmd_anim_stop(ArgCursor*) {
  anim_stop();
  console_print("  animation stopped");
}

void cmd_life_step(ArgCursor*) {
  life_step();
  console_print("  GameOfLife step done");
}

void cmd_life_start(ArgCursor* args) {
  // The interval is limited before use, and the report shows the limited value, not the typed one.
  double interval = args_real(args, 0.1, 10.0);
  life_start(interval);
  command_printf("  GameOfLife started with interval %f", interval);
}

void cmd_life_stop(ArgCursor*) {
  life_stop();
  console_print("  GameOfLife stopped");
}

void cmd_worm_start(ArgCursor* args) {
  // The count must come first on the line, since the cursor only moves forward; the limits are
  // those of the worm effect itself.
  int count = args_int(args, WORMS_MIN, WORMS_MAX);
  args_next_word(args);
  double interval = args_real(args, 0.02, 2.0);
  worms_start(count, interval);
  command_printf("  %d worms started with interval %f", count, interval);
}

void cmd_worm_stop(ArgCursor*) {
  worms_stop();
  console_print("  worms stopped");
}

void cmd_tracking_start(ArgCursor* args) {
  // The three arguments are optional but positional: a lone 3 gives size 3 in color 255 on 0, and
  // setting the background requires the size and foreground before it.
  int size = args_at_end(args) ? 5 : args_int(args, 2, 10);
  args_next_word(args);
  int fg = args_at_end(args) ? 255 : args_int(args, 0, COLOR_TRANSPARENT);
  args_next_word(args);
  int bg = args_at_end(args) ? 0 : args_int(args, 0, COLOR_TRANSPARENT);
  tracking_start(size, fg, bg);
  command_printf("  tracking started in size %d in color %d on %d", size, fg, bg);
  console_print("  look down to your feet");
}

void cmd_tracking_stop(ArgCursor*) {
  tracking_stop();
  console_print("  tracking stopped");
}

void cmd_ticker_stat(ArgCursor* args) {
  unsigned n = read_ticker_number(args);
  ArgSwitch s = args_switch(args);
  if (s == ARG_SWITCH_ON) {
    ticker_set_enabled(n, 1);
  } else if (s == ARG_SWITCH_OFF) {
    ticker_set_enabled(n, 0);
  } else {
    // Whatever args_switch returns besides on and off lands here and toggles: a state of 0 becomes
    // 1, any other becomes 0.
    ticker_set_enabled(n, ticker_get_enabled(n) == 0 ? 1 : 0);
  }
  // The state is read back after the change to choose the text. Both formats take exactly one %u,
  // so n fits either.
  command_printf(ticker_get_enabled(n) ? "  ticker %u is now enabled" : "  ticker %u is now disabled", n);
}

void cmd_ticker_text(ArgCursor* args) {
  unsigned n = read_ticker_number(args);
  // The text is the rest of the line, and the length reported is the one the ticker holds
  // afterwards.
  ticker_set_text(n, args_rest(args));
  command_printf("  ticker %u text set (%d characters)", n, ticker_get_text_length(n));
}

// With only a ticker number this is a query. Any further word makes it set start, direction and
// width together; there is no way to change one and keep the others.
void cmd_ticker_pos(ArgCursor* args) {
  unsigned n = read_ticker_number(args);
  if (!args_at_end(args)) {
    PixelRef start = args_pixel(args);
    args_next_word(args);
    Direction dir = args_direction(args);
    args_next_word(args);
    int width = args_int(args, TICKER_WIDTH_MIN, TICKER_WIDTH_MAX);
    ticker_set_position(n, start, dir, width);
  }
  // These are separate from the variables of the block above. They are filled from the ticker, so
  // setting and querying share one report of the stored position.
  PixelRef start = PIXEL_NONE;
  Direction dir = DIR_NONE;
  int width = 0;
  ticker_get_position(n, &start, &dir, &width);
  char start_name[16];
  char dir_name[16];
  pixel_format(start, start_name);
  direction_format(dir, dir_name);
  command_printf("  ticker %u is at %s in direction %s with %d pixels in width", n, start_name, dir_name, width);
}

// Works like the position command: a word after the number sets both colors at once, none leaves
// them alone, and the report shows what the ticker holds.
void cmd_ticker_color(ArgCursor* args) {
  unsigned n = read_ticker_number(args);
  if (!args_at_end(args)) {
    int fg = args_int(args, 0, COLOR_TRANSPARENT);
    args_next_word(args);
    int bg = args_int(args, 0, COLOR_TRANSPARENT);
    ticker_set_colors(n, fg, bg);
  }
  int fg = 0;
  int bg = 0;
  ticker_get_colors(n, &fg, &bg);
  command_printf("  ticker %u is in color %d on %d", n, fg, bg);
}

void cmd_ticker_ref_time(ArgCursor* args) {
  unsigned n = read_ticker_number(args);
  // Without a time the stored reference time is kept and only printed.
  if (!args_at_end(args)) ticker_set_reftime(n, args_time(args));
  command_printf("  reference time of ticker %u is %f", n, ticker_get_reftime(n));
}

void cmd_ticker_speed(ArgCursor* args) {
  unsigned n = read_ticker_number(args);
  // The speed is limited to 1.0 to 100.0, so a ticker cannot be halted or reversed through this
  // command.
  if (!args_at_end(args)) ticker_set_speed(n, args_real(args, 1.0, 100.0));
  command_printf("  speed of ticker %u is %f pixels per second", n, ticker_get_speed(n));
}
