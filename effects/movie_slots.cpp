// Movie slots: loading with the conversion to shades, enabling, clock-driven
// frame selection that skips frames across a long pause, and drawing along the
// slot's direction with room_step, later slots over earlier ones.
#include "effects/movie_slots.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "room/step.h"

static MovieSlot slots[MOVIE_SLOT_COUNT];

static void slot_release(MovieSlot* s) {
  movie_free(s->movie);
  free(s->walk_lamp);
  free(s->walk_value);
  s->movie = nullptr;
  s->walk_lamp = nullptr;
  s->walk_value = nullptr;
  s->walk_count = 0;
  s->walk_ready = false;
  s->width = s->height = s->frame_count = s->frame_index = s->time_in_frame = 0;
  s->total_duration = 0;
}

void movie_slots_init() { memset(slots, 0, sizeof slots); }

void movie_slots_free() {
  for (MovieSlot& s : slots) slot_release(&s);
}

const MovieSlot* movie_slot_state(unsigned slot) { return slot < (unsigned)MOVIE_SLOT_COUNT ? &slots[slot] : nullptr; }

int movie_slot_get_enabled(unsigned slot) { return slot < (unsigned)MOVIE_SLOT_COUNT ? slots[slot].enabled : 0; }

void movie_slot_set_enabled(unsigned slot, int flag) {
  if (slot >= (unsigned)MOVIE_SLOT_COUNT) return;
  MovieSlot* s = &slots[slot];
  s->enabled = flag;
  s->frame_index = 0;
  s->time_in_frame = 0;
  s->carry_ms = 0.0;
  s->last_update = clock_now();
}

int movie_slot_load(unsigned slot, const char* name) {
  if (slot >= (unsigned)MOVIE_SLOT_COUNT) return -1;
  MovieSlot* s = &slots[slot];
  slot_release(s);
  Movie* m = movie_load(name);
  if (m == nullptr) return -1;
  s->movie = m;
  s->width = movie_get_width(m);
  s->height = movie_get_height(m);
  movie_resize(m, s->height, s->width, 1, 255);
  s->frame_count = movie_get_frame_count(m);
  for (int i = 0; i < s->frame_count; i++) s->total_duration += frame_get_duration(movie_get_frame(m, i));
  // A walk touches each lamp at most once after overlaps are resolved.
  long long cells = (long long)s->width * s->height;
  size_t capacity = (size_t)(cells < ROOM_LAMP_COUNT ? cells : ROOM_LAMP_COUNT);
  s->walk_lamp = (uint16_t*)malloc(capacity * sizeof(uint16_t));
  s->walk_value = (uint32_t*)malloc(capacity * sizeof(uint32_t));
  s->frame_index = 0;
  s->time_in_frame = 0;
  s->carry_ms = 0.0;
  s->last_update = clock_now();
  return 0;
}

void movie_slot_get_position(unsigned slot, PixelRef* position, Direction* direction) {
  if (slot >= (unsigned)MOVIE_SLOT_COUNT) return;
  *position = slots[slot].position;
  *direction = slots[slot].direction;
}

void movie_slot_set_position(unsigned slot, PixelRef position, Direction direction) {
  if (slot >= (unsigned)MOVIE_SLOT_COUNT) return;
  slots[slot].position = position;
  slots[slot].direction = direction;
}

// Index of a lamp in room_display taken as one array of all six surfaces.
static int lamp_index(PixelRef p) {
  static const size_t OFFSET[7] = {0, offsetof(RoomBuffer, w1), offsetof(RoomBuffer, w2), offsetof(RoomBuffer, w3),
                                   offsetof(RoomBuffer, w4), offsetof(RoomBuffer, d), offsetof(RoomBuffer, b)};
  return (int)OFFSET[p.surface] + p.y * surface_columns(p.surface) + p.x;
}

static bool same_pixel(PixelRef a, PixelRef b) { return a.surface == b.surface && a.x == b.x && a.y == b.y; }

// Walks the slot's rectangle as drawing does: columns along the direction, rows
// a quarter turn clockwise from it; a lamp reached twice keeps the later pixel.
static void walk_build(MovieSlot* s) {
  static uint32_t owner[ROOM_LAMP_COUNT];  // frame offset + 1 of the last pixel drawn there
  memset(owner, 0, sizeof owner);
  PixelRef column = s->position;
  Direction column_dir = s->direction;
  for (int x = 0; x < s->width && column.surface != SURFACE_NONE; x++) {
    PixelRef cursor = column;
    Direction dir = direction_rotate(column_dir, 2);
    for (int y = 0; y < s->height && cursor.surface != SURFACE_NONE; y++) {
      if (pixel_valid(cursor)) owner[lamp_index(cursor)] = (uint32_t)(y * s->width + x) + 1;
      room_step(cursor, dir, &cursor, &dir);
    }
    room_step(column, column_dir, &column, &column_dir);
  }
  int n = 0;
  for (int lamp = 0; lamp < ROOM_LAMP_COUNT; lamp++) {
    if (owner[lamp] == 0) continue;
    s->walk_lamp[n] = (uint16_t)lamp;
    s->walk_value[n] = owner[lamp] - 1;
    n++;
  }
  s->walk_count = n;
  s->walk_ready = true;
  s->walk_position = s->position;
  s->walk_direction = s->direction;
}

// Drawing pixel by pixel with room_step, for a slot whose walk could not be kept.
static void draw_walking(const MovieSlot* s, const MovieFrame* frame) {
  PixelRef column = s->position;
  Direction column_dir = s->direction;
  for (int x = 0; x < s->width; x++) {
    PixelRef cursor = column;
    Direction dir = direction_rotate(column_dir, 2);
    for (int y = 0; y < s->height; y++) {
      room_set_display_pixel(cursor, frame_get_value(frame, y, x, 0));
      room_step(cursor, dir, &cursor, &dir);
    }
    room_step(column, column_dir, &column, &column_dir);
  }
}

static void draw_frame(MovieSlot* s, const MovieFrame* frame) {
  if (s->walk_lamp == nullptr || s->walk_value == nullptr) {
    draw_walking(s, frame);
    return;
  }
  if (!s->walk_ready || !same_pixel(s->walk_position, s->position) || s->walk_direction != s->direction) {
    walk_build(s);
  }
  Shade* display = reinterpret_cast<Shade*>(&room_display);
  const uint16_t* lamp = s->walk_lamp;
  const uint32_t* value = s->walk_value;
  int n = s->walk_count;
  if (frame->channels == 1 && frame->width == s->width && frame->height == s->height) {
    const unsigned char* v = frame->values;
    for (int i = 0; i < n; i++) display[lamp[i]] = v[value[i]];
    return;
  }
  // A frame whose conversion failed keeps its own format.
  for (int i = 0; i < n; i++) {
    int y = (int)(value[i] / (uint32_t)s->width);
    int x = (int)(value[i] % (uint32_t)s->width);
    display[lamp[i]] = frame_get_value(frame, y, x, 0);
  }
}

// Whole milliseconds since the last step. The clock's own milliseconds, read
// back through a double, land a hair below a whole number as often as not, and
// a fixed step of 1/30 s is no whole number at all: what truncation leaves is
// carried into the next step, so the movie keeps time at any pass rate.
static long long elapsed_ms(MovieSlot* s, double now) {
  const double ROUNDING = 1e-4;  // far below any real step, far above the doubles' error
  double elapsed = (now - s->last_update) * 1000.0;
  s->last_update = now;
  if (!(elapsed > 0)) return 0;  // the clock was set back (or did not move)
  if (elapsed >= 2e9) {
    s->carry_ms = 0.0;
    return 2000000000LL;
  }
  double total = elapsed + s->carry_ms;
  long long ms = (long long)(total + ROUNDING);
  s->carry_ms = total - (double)ms;
  if (s->carry_ms < 0.0) s->carry_ms = 0.0;
  return ms;
}

void movie_slot_play(unsigned slot, double now) {
  if (slot >= (unsigned)MOVIE_SLOT_COUNT) return;
  MovieSlot* s = &slots[slot];
  if (s->enabled == 0 || s->frame_count <= 0) return;
  long long ms = elapsed_ms(s, now);
  long long t = (long long)s->time_in_frame + ms;
  // Whole rounds of the movie end where they began: only the rest counts.
  if (s->total_duration > 0 && t >= s->total_duration) t %= s->total_duration;
  const MovieFrame* frame = nullptr;
  for (;;) {
    if (s->frame_index >= s->frame_count || s->frame_index < 0) s->frame_index = 0;
    frame = movie_get_frame(s->movie, s->frame_index);
    if (frame == nullptr) {
      s->time_in_frame = (int)t;
      return;
    }
    if (t < frame_get_duration(frame)) break;
    t -= frame_get_duration(frame);
    s->frame_index++;
  }
  s->time_in_frame = (int)t;
  draw_frame(s, frame);
}

void movie_slots_play() {
  double now = clock_now();
  for (unsigned i = 0; i < (unsigned)MOVIE_SLOT_COUNT; i++) movie_slot_play(i, now);
}
