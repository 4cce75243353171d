// What the view shows besides the room: its two switches, the fixed texture names,
// and the one seam through which core code hands images to OpenGL. The window
// code installs the real uploader; without one, uploads are dropped.
#pragma once

const double LAMP_PITCH = 0.14;
const double ROOM_SIZE_X = 14.56;
const double ROOM_SIZE_Y = 11.2;
const double ROOM_SIZE_Z = 4.48;

const unsigned BACKGROUND_TEXTURE_FIRST = 1;
const unsigned PIXEL_TEXTURE = 14;
// 15 to 20: the grey images of the surfaces W1, W2, W3, W4, D and B.
const unsigned ROOM_TEXTURE_FIRST = 15;

extern bool background_enabled;
extern bool antialias_enabled;

// pixels: blue-green-red texels, rows padded to 4 bytes; null does nothing.
typedef void (*TextureUploader)(const unsigned char* pixels, int width, int height, unsigned name);
void texture_set_uploader(TextureUploader fn);
void texture_upload(const unsigned char* pixels, int width, int height, unsigned name);
