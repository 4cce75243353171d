// The texture seam and the loaders of the background and the pixel texture.
#include "render/texture.h"

#include <cstdlib>

#include "image/resample.h"
#include "render/view.h"
#include "platform/load_reason.h"

bool background_enabled = false;
bool antialias_enabled = false;

// Null until gl_state_set installs the OpenGL uploader.
static TextureUploader texture_uploader = nullptr;

void texture_set_uploader(TextureUploader fn) { texture_uploader = fn; }

void texture_upload(const unsigned char* pixels, int width, int height, unsigned name) {
  // A dropped upload is not reported, so the loaders below still return 1 without an uploader.
  if (!texture_uploader || !pixels) return;
  texture_uploader(pixels, width, height, name);
}

// A 1 x 1 texel, padded to the 4-byte row of the upload layout.
static void texture_store_texel(unsigned name, unsigned char value) {
  const unsigned char texel[4] = {value, value, value, 0};
  texture_upload(texel, 1, 1, name);
}

void texture_clear(unsigned name) { texture_store_texel(name, 0); }

int texture_load_image(const char* name, unsigned texture, int width, int height, ImageReader reader) {
  unsigned char* block = nullptr;
  if (!image_load_scaled(name, width, height, &block, reader)) return 0;
  texture_upload(block, width, height, texture);
  // Freeing right after the upload relies on the uploader having copied the texels, as
  // glTexImage2D does.
  free(block);
  return 1;
}

int texture_load_tiles(const char* name, unsigned first, int columns, int rows, int tile_width,
                       int tile_height, ImageReader reader) {
  const int count = columns * rows;
  unsigned char** tiles = static_cast<unsigned char**>(calloc((size_t)count, sizeof(unsigned char*)));
  if (tiles == nullptr) {
    load_reason_clear();
    load_reason_set("out of memory");
    return 0;
  }
  // All tiles are read before the first upload, so a failure cannot leave old and new tiles mixed.
  if (!image_load_tiles(name, tile_width, tile_height, columns, rows, tiles, reader)) {
    free(tiles);
    return 0;
  }
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      // Tiles are numbered row by row: with 4 columns, row 1, column 2 gives k = 6, which for the
      // background (first = 1) is texture name 7.
      const int k = i * columns + j;
      texture_upload(tiles[k], tile_width, tile_height, first + (unsigned)k);
      free(tiles[k]);
    }
  }
  free(tiles);
  return 1;
}

int background_load(const char* name, ImageReader reader) {
  return texture_load_tiles(name, BACKGROUND_TEXTURE_FIRST, BACKGROUND_TILE_COLUMNS, BACKGROUND_TILE_ROWS,
                            BACKGROUND_TILE_SIZE, BACKGROUND_TILE_SIZE, reader);
}

// Leaves background_enabled alone: while it is on, the view goes on drawing the twelve tiles, now
// black.
void background_unload() {
  for (int k = 0; k < BACKGROUND_TILE_COLUMNS * BACKGROUND_TILE_ROWS; ++k) {
    texture_clear(BACKGROUND_TEXTURE_FIRST + (unsigned)k);
  }
}

int pixel_texture_load(const char* name, ImageReader reader) {
  return texture_load_image(name, PIXEL_TEXTURE, PIXEL_TEXTURE_SIZE, PIXEL_TEXTURE_SIZE, reader);
}

// White is the neutral value here; texture_clear's black texel would multiply every lamp down to
// black.
void pixel_texture_unload() { texture_store_texel(PIXEL_TEXTURE, 255); }
