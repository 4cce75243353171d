// Loading the view's textures from picture files: the background as twelve
// 256 x 256 tiles of a picture scaled to 1024 x 768 (names 1 to 12) and the
// pixel texture of 64 x 64 laid on every lamp (name 14). Images are built in
// memory and handed over through texture_upload; a failed load changes no
// texture. Called by the texture commands.
#pragma once
#include "image/image.h"

const int BACKGROUND_TILE_COLUMNS = 4;
const int BACKGROUND_TILE_ROWS = 3;
const int BACKGROUND_TILE_SIZE = 256;
const int PIXEL_TEXTURE_SIZE = 64;

// One black texel under the name.
void texture_clear(unsigned name);
// The picture scaled to width x height under the name; 1 or 0.
int texture_load_image(const char* name, unsigned texture, int width, int height, ImageReader reader);
// The picture cut into columns x rows tiles under first, first + 1, ... row by
// row from the top left; 1, or 0 with no texture changed.
int texture_load_tiles(const char* name, unsigned first, int columns, int rows, int tile_width,
                       int tile_height, ImageReader reader);

int background_load(const char* name, ImageReader reader);
// Every tile becomes one black texel.
void background_unload();
int pixel_texture_load(const char* name, ImageReader reader);
// The lamps show their plain grey again, as before any pixel texture: one white
// texel, which the lamp colour multiplies unchanged.
void pixel_texture_unload();
