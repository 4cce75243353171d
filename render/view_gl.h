// The OpenGL view: one frame of the room seen from inside, with the background
// tiles and the console square. The window's display callback and the headless
// renderer's frame; GL context required.
// view_draw_room and view_draw_lamp are the lamp-by-lamp drawing (render/view_mode.h).
#pragma once
#include "render/camera.h"
#include "room/room.h"

void view_display();
// What ends a frame: the window swaps its buffers (glutSwapBuffers); the
// headless renderer draws into one off-screen buffer and sets none.
typedef void (*ViewSwap)();
void view_set_swap(ViewSwap swap);
// Gives the six surfaces' grey textures their size and filtering; once the GL
// context exists, before the first frame.
void view_room_textures_init();
void view_draw_room();
void view_draw_lamp(Vec3 p, Vec3 c, Vec3 r, Shade v);
// The real uploader for texture_upload (render/texture_gl.cpp).
void texture_upload_gl(const unsigned char* pixels, int width, int height, unsigned name);
