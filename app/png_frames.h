// Numbered PNG frames written by worker threads: the headless renderer hands
// over each frame and draws the next while workers (as many as cores, fewer
// when frames are huge) encode earlier ones. A bounded ring of frame slots
// keeps memory in check: handing over waits while every slot is in use.
// Files are written strictly in frame order, each under a hidden temporary
// name and renamed when complete, so the folder always holds frames 1 to n and
// nothing half-written; after a failed frame no later one is written.
// Called by the render output (app/render_output.cpp) only.
#pragma once

// Starts the workers for frames of width x height into folder (ending in
// '/'); workers 0 means as many as the machine has cores. Returns 0 or -1.
int png_frames_start(const char* folder, int width, int height, int workers);
// Copies the frame (width * height red, green, blue bytes, rows top first)
// and queues it as the next frame. Returns 0, or -1 when an earlier frame
// failed (png_frames_error says which and why).
int png_frames_submit(const unsigned char* rgb);
// Writes every queued frame and stops the workers. Returns 0 or -1.
int png_frames_finish();
// Stops the workers; frames not yet written are dropped.
void png_frames_abort();
// Frames written to their final names so far.
long png_frames_written();
// The first failure: "cannot encode NAME" or "cannot write NAME: REASON".
const char* png_frames_error();
// The number of workers and frame slots of the running (or last) pool.
int png_frames_workers();
int png_frames_slots();
