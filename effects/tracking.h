// The tracking mark: a diagonal cross with a border on the floor lamp straight
// below the camera, redrawn into room_display on every idle pass (never into
// room_content), so it follows the camera and vanishes when stopped. Owns the
// mark's size and shades; driven by TrackingStart and TrackingStop and by
// tracking_idle in the idle pass after the tickers.
#pragma once
#include "room/room.h"

// size is taken as a signed 8-bit value and clamped to 2..10; shades of 256 or
// more are not drawn. Draws the mark at once.
void tracking_start(int size, int foreground, int background);
void tracking_stop();
void tracking_idle();
void tracking_draw();

// The floor lamp under the camera.
PixelRef tracking_centre();
int tracking_size();  // 0 when off
