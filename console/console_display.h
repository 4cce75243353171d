// The console's on-screen image: 256 x 256 blue-green-red texels, bottom row
// first, with a grey frame, the visible 30 x 16 cells in yellow on black and a
// magenta cursor underline. Rebuilt cell by cell by the idle pass when the
// console store changed; the view uploads it as texture 13 when its version
// moved (render/console_texture.h), so at most once per frame drawn.
#pragma once

const int CONSOLE_IMAGE_SIZE = 256;
const unsigned CONSOLE_TEXTURE = 13;

void console_init();
void console_render();
// The current image: 256 * 256 * 3 bytes, row 0 the bottom edge.
const unsigned char* console_image();
// Cells (glyphs and cursor marks) drawn by the latest console_render that ran.
int console_cells_drawn();
// Moves on whenever the image's texels change: console_init, and every
// console_render that drew a changed character or moved the cursor mark.
unsigned long console_image_version();
