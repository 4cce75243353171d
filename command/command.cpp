// The command interpreter: ignored lines, the keyword table in matching order and
// the dispatch to the handlers of the command groups.
#include "command/command.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command/command_handlers.h"
#include "command/report.h"
#include "console/console.h"

namespace {

// Maps the start of a line to a handler and tells the caller whether to go on or yield.
// command_execute drops ignored lines, walks the table from the top, and hands the first match a
// cursor into the same line buffer. Handlers return nothing, so the yield decision is fixed per
// entry and a command that fails inside its handler gives the same result as one that succeeds.
// Handlers format their answers through command_printf, which passes finished text to the console.
struct CommandEntry {
  const char* keyword;     // lower case, matched as a prefix of the line
  CommandHandler handler;  // null: keyword reserved for a command not built in
  int result;              // 0 go on, 1 yield; the same on every path
};

// Matching order matters: the first keyword that prefixes the line wins.
const CommandEntry COMMAND_TABLE[] = {
    {"help", cmd_help, 1},
    {"exit", cmd_exit, 1},
    {"quit", cmd_exit, 1},
    {"start", cmd_start, 0},
    {"pos", cmd_pos, 0},
    {"front", cmd_front, 0},
    {"camptshow", cmd_campt_show, 0},
    {"camptclr", cmd_campt_clr, 0},
    {"camptset", cmd_campt_set, 0},
    {"camptins", cmd_campt_ins, 0},
    {"camptdel", cmd_campt_del, 0},
    {"camptspeed", cmd_campt_speed, 0},
    {"camptreftime", cmd_campt_ref_time, 0},
    {"cammove", cmd_cam_move, 0},
    {"console", cmd_console, 0},
    {"backgr", cmd_back_gr, 0},
    {"antialias", cmd_anti_alias, 0},
    {"backloadbmp", cmd_back_load_bmp, 1},
    {"backloadjpg", cmd_back_load_jpg, 1},
    {"backunload", cmd_back_unload, 1},
    {"pixtexloadbmp", cmd_pix_tex_load_bmp, 1},
    {"pixtexloadjpg", cmd_pix_tex_load_jpg, 1},
    {"pixtexunload", cmd_pix_tex_unload, 1},
    {"time", cmd_time, 0},
    {"scriptload", cmd_script_load, 1},
    {"scriptreplace", cmd_script_replace, 1},
    {"scriptunload", cmd_script_unload, 1},
    {"scriptstart", cmd_script_start, 1},
    {"scriptstop", cmd_script_stop, 1},
    {"scriptwaitabs", cmd_script_wait_abs, 1},
    {"scriptwaitrel", cmd_script_wait_rel, 1},
    {"pixel", cmd_pixel, 0},
    {"line", cmd_line, 0},
    {"rect", cmd_rect, 0},
    {"imagebmp", cmd_image_bmp, 1},
    {"imagejpg", cmd_image_jpg, 1},
    {"colorset", cmd_color_set, 0},
    {"colorrandom", cmd_color_random, 0},
    {"textwrite", cmd_text_write, 0},
    {"animstart", cmd_anim_start, 1},
    {"animstop", cmd_anim_stop, 1},
    {"lifestep", cmd_life_step, 1},
    {"lifestart", cmd_life_start, 1},
    {"lifestop", cmd_life_stop, 1},
    {"wormstart", cmd_worm_start, 1},
    {"wormstop", cmd_worm_stop, 1},
    {"streamrecvstart", cmd_stream_recv_start, 1},
    {"streamrecvstop", cmd_stream_recv_stop, 1},
    {"moviestat", cmd_movie_stat, 0},
    {"moviefile", cmd_movie_file, 0},
    {"moviepos", cmd_movie_pos, 0},
    {"tickerstat", cmd_ticker_stat, 0},
    {"tickertext", cmd_ticker_text, 0},
    {"tickerpos", cmd_ticker_pos, 0},
    {"tickercolor", cmd_ticker_color, 0},
    {"tickerreftime", cmd_ticker_ref_time, 0},
    {"tickerspeed", cmd_ticker_speed, 0},
    {"trackingstart", cmd_tracking_start, 1},
    {"trackingstop", cmd_tracking_stop, 1},
};

// Ties the table to the shared keyword count, so adding a command without updating both fails the
// build.
static_assert(sizeof(COMMAND_TABLE) / sizeof(COMMAND_TABLE[0]) == COMMAND_KEYWORD_COUNT,
              "one table entry per keyword");

// Shared by reserved keywords and lines that match nothing, so the user cannot tell them apart;
// both yield.
int command_unknown() {
  command_report_failure("  unknown command (type \"help\" for list of commands)");
  return 1;
}

}  // namespace

void command_printf(const char* format, ...) {
  char small[512];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(small, sizeof small, format, ap);
  va_end(ap);
  if (n < 0) return;
  // vsnprintf returns the full length without the NUL, so 511 characters still fit and 512 need
  // the larger block.
  if (static_cast<size_t>(n) < sizeof small) {
    console_print(small);
    return;
  }
  // Long file names and texts: format again into a block of the full size.
  char* big = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
  // Without memory the first 511 characters are printed rather than nothing.
  if (big == nullptr) {
    console_print(small);
    return;
  }
  // The first pass used up the argument list, so it has to be started again before the second.
  va_start(ap, format);
  std::vsnprintf(big, static_cast<size_t>(n) + 1, format, ap);
  va_end(ap);
  console_print(big);
  std::free(big);
}

int command_execute(char* line) {
  if (line == nullptr) return 0;
  char first = line[0];
  // Only the first character is tested, so a single leading blank is enough to disable a line.
  if (first == '\0' || first == ' ' || first == ';' || first == '#') return 0;
  for (const CommandEntry& e : COMMAND_TABLE) {
    size_t n = std::strlen(e.keyword);
    // No word boundary is required: "consoleoff" matches "console" with n = 7 and leaves "off" as
    // the argument, just as "console off" does.
    if (!args_prefix_match(line, e.keyword, n)) continue;
    if (e.handler == nullptr) return command_unknown();
    ArgCursor args = args_begin(line, n);
    e.handler(&args);
    return e.result;
  }
  return command_unknown();
}
