// The headless renderer's movie target ("render=show.bfm"): the lamps shown
// (room_display) of every frame, in the stream layout (368 x 112), each frame
// 1/fps long in whole milliseconds that add up to the program time. Written
// through the movie writer (temporary name, renamed when complete). Needs no
// picture of the 3-D view. Called by render_output.cpp.
#pragma once

// True for a name the movie writer takes (.bfm, .fmm, .fml, .flm).
bool render_movie_wanted(const char* path);
int render_movie_open(const char* path, int fps);
int render_movie_frame();
int render_movie_finish();
void render_movie_abort();
const char* render_movie_error();
