// Lines drawn over the lamps: the outline of every surface and, with the guides
// on, a faint line every GUIDE_SPACING lamps, in the room and outside views (in
// 3-D) and in the net view (flat, with the surface names). They stay behind
// the console square. GL context required; called by the view.
#pragma once

// In the room's current projection, for every surface not in `hidden` (bit
// 1 << (s - 1) per surface).
void guides_draw_room(unsigned hidden);
// The net's outlines and names always, its grid lines when view_guides is on;
// the projection maps net pixels (x right, y down) onto the window.
void guides_draw_net();
