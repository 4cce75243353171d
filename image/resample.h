// Bringing pictures to a fixed size by area averaging, and cutting them into
// equal tiles. Works on the readers' blue-green-red layout whatever the file
// type; the reader is passed in. Used by the texture loaders in render/.
#pragma once
#include "image/image.h"

// Fills *target with a new target_width x target_height block whose pixels are
// the exact area-weighted means of the source pixels they cover (each byte
// truncated). *target is null when either picture has no pixels or the block
// cannot be allocated. The source is not released.
void image_resample(int source_width, int source_height, const unsigned char* source, int target_width,
                    int target_height, unsigned char** target);
// Reads name with reader and brings it to the target size; a picture that
// already has it is handed out unchanged. 1 on success; 0 (and *pixels null)
// when the file cannot be read, has no pixels, or memory runs out.
int image_load_scaled(const char* name, int width, int height, unsigned char** pixels, ImageReader reader);
// Reads name scaled to (tile_width * columns) x (tile_height * rows) and cuts it
// into tiles, row by row from the top left: tile (g, k) goes to
// tiles[g * columns + k]. 1 on success; 0 with nothing allocated otherwise.
int image_load_tiles(const char* name, int tile_width, int tile_height, int columns, int rows,
                     unsigned char** tiles, ImageReader reader);
