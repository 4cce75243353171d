// Where the headless renderer's frames go: numbered PNG files in a folder, or
// raw frames piped into ffmpeg for a .mp4 or .webm video. Nothing half-written
// is ever left under a final name: each PNG and the video are written under a
// temporary name and renamed when complete. Called by the headless renderer.
#pragma once

// The number of frames a render makes: seconds * fps rounded up (at least 1)
// when seconds were given, otherwise 60 seconds' worth (Exit may end it sooner).
long render_frame_limit(bool seconds_given, double seconds, int fps);

// Checks the target and prepares it: creates the folder (with its parents),
// or starts ffmpeg. Returns 0, or -1 with render_output_error() set.
int render_output_open(const char* path, int width, int height, int fps);
// One frame of width * height red, green, blue bytes, rows top first.
// Returns 0, or -1 with render_output_error() set.
int render_output_frame(const unsigned char* rgb);
// False for a movie of the lamps (a .bfm target), which needs no picture of
// the view: the frame passed to render_output_frame is then not read.
bool render_output_needs_picture();
// Completes the output (ends the video and moves it to its final name).
// Returns 0, or -1 with render_output_error() set; then nothing is left.
int render_output_finish();
// Gives up: stops ffmpeg and removes the temporary video; PNG frames already
// handed over are still written.
void render_output_abort();
// One line saying what went wrong (no trailing newline).
const char* render_output_error();
// Frames written so far and the name they went to (for the summary).
long render_output_frames();
const char* render_output_target();
