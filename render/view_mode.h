// How the view draws the lamps: one textured quad per surface (the fast way) or
// one quad per lamp (needed while AntiAlias smooths the lamps' own edges, and
// selectable at start-up as a test hook so screenshots of both can be compared).
// Read by the view each frame; the hook is read once by the window start-up.
#pragma once

// Test hook: the environment variable VELORA_LAMP_QUADS set to anything but ""
// or "0" at start-up makes every frame draw the lamps one quad each.
extern bool view_lamp_quads_forced;

// Reads VELORA_LAMP_QUADS into view_lamp_quads_forced.
void view_mode_read_environment();
// True when this frame draws every lamp as its own quad.
bool view_draws_lamp_quads();
