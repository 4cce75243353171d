// Drawing commands on room_content: Pixel, Line, Rect, ImageBmp, ImageJpg,
// ColorSet, ColorRandom and TextWrite. Each reports one console line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command/command_handlers.h"
#include "command/report.h"
#include "image/image.h"
#include "room/draw.h"
#include "room/text.h"

namespace {

// A start pixel and a direction, the first two words of most drawing commands;
// the cursor ends on the word after the direction.
struct Placement {
  // Both names are formatted once while the arguments are read, so the closing report can quote
  // the place without formatting it again.
  PixelRef start;
  Direction dir;
  char start_name[16];
  char dir_name[16];
};

// Each value is read first and the cursor steps over it afterwards, so the order of these calls is
// the order of the words on the line. Callers go on reading at the third word.
Placement read_placement(ArgCursor* args) {
  Placement p;
  p.start = args_pixel(args);
  args_next_word(args);
  p.dir = args_direction(args);
  args_next_word(args);
  pixel_format(p.start, p.start_name);
  direction_format(p.dir, p.dir_name);
  return p;
}

// Shared body of the BMP and JPEG commands, which differ only in the reader passed in. The file
// name is the rest of the line, so it has to be the last argument. A failed read draws nothing.
void draw_image_file(ArgCursor* args, ImageReader reader) {
  Placement at = read_placement(args);
  const char* name = args_rest(args);
  int width = 0;
  int height = 0;
  unsigned char* pixels = nullptr;
  if (!reader(name, &width, &height, &pixels)) {
    // The fixed text around the name takes 30 characters and the NUL one more, so 40 covers both;
    // a name of 5 characters gets 45 bytes and uses 36.
    const size_t size = std::strlen(name) + 40;
    char* message = static_cast<char*>(std::malloc(size));
    if (message != nullptr) std::snprintf(message, size, "  image \"%s\" could not be loaded", name);
    // When the allocation failed, a constant message without the name stands in, so the failure is
    // reported either way; free accepts the null pointer.
    command_report_load_failure(message != nullptr ? message : "  image could not be loaded", name);
    std::free(message);
    return;
  }
  // Once the reader succeeds the pixel block belongs to this function, which frees it as soon as
  // the drawing call returns.
  room_draw_image(at.start, at.dir, width, height, pixels);
  std::free(pixels);
  command_printf("  image \"%s\" drawn from pixel %s into direction %s (%ldx%ld pixels)", name, at.start_name,
                 at.dir_name, static_cast<long>(width), static_cast<long>(height));
}

}  // namespace

void cmd_pixel(ArgCursor* args) {
  PixelRef p = args_pixel(args);
  args_next_word(args);
  // Without a second word the pixel stays as it is and the command only reports its color. The
  // report reads the color back from the room instead of echoing the argument.
  if (!args_at_end(args)) room_set_pixel(p, static_cast<Shade>(args_int(args, 0, 255)));
  char name[16];
  pixel_format(p, name);
  command_printf("  pixel %s has now got color %d", name, room_get_pixel(p));
}

void cmd_line(ArgCursor* args) {
  Placement at = read_placement(args);
  // The lower bound of 0 matters for the cast further down: a negative length turned unsigned
  // would become a huge one.
  int length = args_int(args, 0, 10000);
  args_next_word(args);
  int color = args_int(args, 0, 255);
  room_draw_line(at.start, at.dir, static_cast<unsigned>(length), static_cast<Shade>(color));
  command_printf("  line drawn from pixel %s into direction %s (%d pixels) in color %d", at.start_name, at.dir_name,
                 length, color);
}

void cmd_rect(ArgCursor* args) {
  Placement at = read_placement(args);
  int width = args_int(args, 0, 500);
  args_next_word(args);
  int height = args_int(args, 0, 500);
  args_next_word(args);
  int color = args_int(args, 0, 255);
  room_draw_rect(at.start, at.dir, static_cast<unsigned>(width), static_cast<unsigned>(height),
                 static_cast<Shade>(color));
  command_printf("  filled rectangle drawn from pixel %s into direction %s (%dx%d pixels) in color %d", at.start_name,
                 at.dir_name, width, height, color);
}

void cmd_image_bmp(ArgCursor* args) { draw_image_file(args, image_read_bmp); }

void cmd_image_jpg(ArgCursor* args) { draw_image_file(args, image_read_jpeg); }

void cmd_color_set(ArgCursor* args) {
  int color = args_int(args, 0, 255);
  room_fill(static_cast<Shade>(color));
  command_printf("  walls painted in color %d", color);
}

void cmd_color_random(ArgCursor* args) {
  // Both bounds are optional: no argument gives 0 to 255, and a single 100 gives 100 to 255.
  int lo = args_at_end(args) ? 0 : args_int(args, 0, 255);
  args_next_word(args);
  int hi = args_at_end(args) ? 255 : args_int(args, 0, 255);
  room_fill_random(static_cast<Shade>(lo), static_cast<Shade>(hi));
  command_printf("  walls painted in random colors from %d to %d", lo, hi);
}

void cmd_text_write(ArgCursor* args) {
  Placement at = read_placement(args);
  // The upper bound is COLOR_TRANSPARENT, not 255 as in the other drawing commands, so either
  // color of the text may be given as transparent.
  int fg = args_int(args, 0, COLOR_TRANSPARENT);
  args_next_word(args);
  int bg = args_int(args, 0, COLOR_TRANSPARENT);
  args_next_word(args);
  const char* text = args_rest(args);
  text_draw(text, at.start, at.dir, static_cast<uint16_t>(fg), static_cast<uint16_t>(bg), DRAW_CONTENT);
  command_printf("  wrote %d characters to %s in direction %s in color %d on color %d",
                 static_cast<int>(std::strlen(text)), at.start_name, at.dir_name, fg, bg);
}
