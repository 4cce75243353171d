#include "console/console_display.h"

#include <cstring>

#include "console/console.h"
#include "room/font.h"

static unsigned char image[CONSOLE_IMAGE_SIZE * CONSOLE_IMAGE_SIZE * 3];
// The character each visible cell currently shows in the image.
static unsigned char glyph_cache[CONSOLE_VIEW_ROWS][CONSOLE_VIEW_COLUMNS];
static int cursor_cell_column = 0;
static int cursor_cell_row = 0;
static int cells_drawn = 0;
static unsigned long image_version = 0;

// An underline in the last two of the 15 pixel rows.
static const unsigned char CURSOR_MARK[FONT_HEIGHT] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

struct Bgr {
  unsigned char b, g, r;
};
static const Bgr FRAME_GREY = {192, 192, 192};
static const Bgr GLYPH_YELLOW = {0, 255, 255};
static const Bgr CURSOR_MAGENTA = {255, 0, 255};
static const Bgr BLACK = {0, 0, 0};

static void put_texel(int column, int row, Bgr c) {
  unsigned char* p = image + ((size_t)row * CONSOLE_IMAGE_SIZE + column) * 3;
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
}

// Cell (c, r), counted from the top left, spans texel columns 6+8c..13+8c and
// texel rows 250-15r down to 236-15r (texel row 0 is the bottom edge).
static void draw_cell(int c, int r, const unsigned char* bits, Bgr on) {
  for (int i = 0; i < FONT_HEIGHT; i++) {
    int row = 250 - 15 * r - i;
    for (int j = 0; j < FONT_WIDTH; j++) {
      bool set = (bits[i] >> (7 - j)) & 1;
      put_texel(6 + 8 * c + j, row, set ? on : BLACK);
    }
  }
  cells_drawn++;
}

static bool cell_in_window(int c, int r) {
  return c >= 0 && c < CONSOLE_VIEW_COLUMNS && r >= 0 && r < CONSOLE_VIEW_ROWS;
}

void console_init() {
  for (int y = 0; y < CONSOLE_IMAGE_SIZE; y++) {
    for (int x = 0; x < CONSOLE_IMAGE_SIZE; x++) {
      bool frame = x < 2 || x >= CONSOLE_IMAGE_SIZE - 2 || y < 2 || y >= CONSOLE_IMAGE_SIZE - 2;
      put_texel(x, y, frame ? FRAME_GREY : BLACK);
    }
  }
  console_clear();
  memset(glyph_cache, 0, sizeof glyph_cache);
  cursor_cell_column = 0;
  cursor_cell_row = 0;
  draw_cell(0, 0, CURSOR_MARK, CURSOR_MAGENTA);
  image_version++;
  console_dirty = true;
}

void console_render() {
  if (!console_dirty) return;
  cells_drawn = 0;
  console_clamp_indexes();
  const ConsoleBuffer& b = console_buffer;
  bool changed = false;

  for (int r = 0; r < CONSOLE_VIEW_ROWS; r++) {
    for (int c = 0; c < CONSOLE_VIEW_COLUMNS; c++) {
      unsigned char ch = b.rows[b.first_row + r][b.first_column + c];
      if (ch != glyph_cache[r][c]) {
        glyph_cache[r][c] = ch;
        draw_cell(c, r, FONT_GLYPHS[ch], GLYPH_YELLOW);
        changed = true;
      }
    }
  }

  // Put back the character under the old cursor mark, then draw the new one.
  if (cell_in_window(cursor_cell_column, cursor_cell_row)) {
    unsigned char ch = glyph_cache[cursor_cell_row][cursor_cell_column];
    draw_cell(cursor_cell_column, cursor_cell_row, FONT_GLYPHS[ch], GLYPH_YELLOW);
  }
  const int old_column = cursor_cell_column, old_row = cursor_cell_row;
  cursor_cell_column = b.cursor_column - b.first_column;
  cursor_cell_row = b.input_row - b.first_row;
  // The mark redrawn where it stood leaves the texels as they were.
  if (cursor_cell_column != old_column || cursor_cell_row != old_row) changed = true;
  if (cell_in_window(cursor_cell_column, cursor_cell_row)) {
    draw_cell(cursor_cell_column, cursor_cell_row, CURSOR_MARK, CURSOR_MAGENTA);
  }

  if (changed) image_version++;
  console_dirty = false;
}

const unsigned char* console_image() { return image; }

int console_cells_drawn() { return cells_drawn; }

unsigned long console_image_version() { return image_version; }
