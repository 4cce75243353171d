// The net view: the six surfaces flat in the stream frame's layout, each lamp a
// square, fitted to the window (render/net_layout.h), outlined and named. One
// textured quad per piece, from the same grey textures and pixel texture as
// the room view. GL context required; called by view_display.
#pragma once

// Sets its own projection, draws the lamps, the outlines, names and (with the
// guides on) the grid.
void view_net_draw();
