// Recording room_display as a movie in the stream layout.
#include "app/render_movie.h"

#include <cstdint>
#include <vector>

#include "movie/movie_write.h"
#include "room/layout.h"
#include "room/room.h"

static MovieWriter writer;
static int movie_fps = 25;
static long movie_frames = 0;
static std::vector<uint8_t> movie_frame;

bool render_movie_wanted(const char* path) { return movie_format_of(path) != MOVIE_FORMAT_NONE; }

int render_movie_open(const char* path, int fps) {
  // frame_ms divides by this rate, so anything below 1 becomes 1.
  movie_fps = fps < 1 ? 1 : fps;
  movie_frames = 0;
  // Sized once here; render_movie_frame fills it through a bare pointer, so opening must come
  // first.
  movie_frame.assign((size_t)LAYOUT_STREAM_ROWS * LAYOUT_COLUMNS, 0);
  if (movie_writer_open(&writer, path, LAYOUT_STREAM_ROWS, LAYOUT_COLUMNS, 1, 255) != 0) return -1;
  movie_writer_info(&writer, "creator", "VeloraPreview render");
  return 0;
}

// Frame n (from 1) ends at program time n/fps, rounded down to whole ms.
static int frame_ms(long n) {
  // Subtracting two rounded-down end times keeps rounding errors from adding up: at 30 fps the
  // first three frames last 33, 33 and 34 ms, 100 ms together.
  return (int)(n * 1000 / movie_fps - (n - 1) * 1000 / movie_fps);
}

int render_movie_frame() {
  layout_stream_from_room(&room_display, movie_frame.data());
  if (movie_writer_frame(&writer, movie_frame.data(), frame_ms(movie_frames + 1)) != 0) return -1;
  // Counted only after a successful write, so the next frame's length follows from the frames
  // written.
  movie_frames++;
  return 0;
}

int render_movie_finish() { return movie_writer_finish(&writer); }

void render_movie_abort() { movie_writer_abort(&writer); }

const char* render_movie_error() { return writer.error.c_str(); }
