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
// Uploads room_display into the six surfaces' grey textures (once per frame).
void view_room_textures_update();
unsigned room_texture_name(SurfaceId s);
// Texels per column of a surface's grey texture is 128; its height in texels.
int room_texture_height(SurfaceId s);
const int ROOM_TEXTURE_WIDTH_TEXELS = 128;
// Texture unit 1 with the pixel texture, on or off (unit 0 stays active).
void view_pixel_texture_unit(bool on);
// The room point at column edge u and row edge v of a surface (u = 0 .. columns,
// v = 0 .. rows, row 0's outer edge at v = 0).
Vec3 view_surface_point(SurfaceId surface, double u, double v);
// The real uploader for texture_upload (render/texture_gl.cpp).
void texture_upload_gl(const unsigned char* pixels, int width, int height, unsigned name);
