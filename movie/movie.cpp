// Movies and frames in memory: owned records, clamped formats, value access and
// the format conversion (centring, value scaling with rounding, channel folding).
#include "movie/movie.h"

#include <cstdlib>
#include <cstring>

// Builds, edits and converts movies kept in memory as malloc'd records. Sizes, channel counts and
// maxima pass through format_clamped before they are stored, so each is at least 1, and the
// divisions and allocations below rely on that. A frame is made on its own with frame_new, then
// handed to movie_insert_frame, which converts it to the movie's format through frame_resize and
// takes ownership; movie_free releases it with the rest. The movie also keeps a running total of
// frame bytes, which inserting and resizing update and movie_frame_fits compares with its bound.
static int clamp_range(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

struct MovieFormat {
  int height, width, channels, max_value;
};

static MovieFormat format_clamped(int height, int width, int channels, int max_value) {
  MovieFormat f;
  f.height = clamp_range(height, 1, MOVIE_MAX_SIZE);
  f.width = clamp_range(width, 1, MOVIE_MAX_SIZE);
  f.channels = clamp_range(channels, 1, MOVIE_MAX_CHANNELS);
  f.max_value = clamp_range(max_value, 1, MOVIE_MAX_VALUE);
  return f;
}

// At the format limits this is 1024 * 1024 * 16 = 16777216 bytes, one per value.
static size_t frame_size(const MovieFrame* f) {
  return (size_t)f->height * (size_t)f->width * (size_t)f->channels;
}

static char* copy_text(const char* text) {
  size_t n = strlen(text);
  char* c = (char*)malloc(n + 1);
  if (c != nullptr) memcpy(c, text, n + 1);
  return c;
}

// Makes room for one more element; the lists grow geometrically so that long
// movies load in linear time.
static bool grow_list(void** list, int* capacity, int count, size_t element) {
  if (count < *capacity) return true;
  int wanted = *capacity < 8 ? 8 : *capacity * 2;
  if (wanted < *capacity) return false;
  // The result goes into its own variable because a failed realloc leaves the old block valid and
  // still owned by the movie; writing null over *list would lose it.
  void* bigger = realloc(*list, (size_t)wanted * element);
  if (bigger == nullptr) return false;
  *list = bigger;
  *capacity = wanted;
  return true;
}

Movie* movie_new(int height, int width, int channels, int max_value) {
  // Zeroed memory is a valid empty movie: null lists with count and capacity 0, which grow_list
  // can pass straight to realloc.
  Movie* m = (Movie*)calloc(1, sizeof(Movie));
  if (m == nullptr) return nullptr;
  MovieFormat f = format_clamped(height, width, channels, max_value);
  m->height = f.height;
  m->width = f.width;
  m->channels = f.channels;
  m->max_value = f.max_value;
  return m;
}

void movie_free(Movie* movie) {
  if (movie == nullptr) return;
  for (int i = 0; i < movie->info_count; i++) {
    free(movie->info[i].name);
    free(movie->info[i].value);
  }
  free(movie->info);
  for (int i = 0; i < movie->frame_count; i++) frame_free(movie->frames[i]);
  free(movie->frames);
  free(movie);
}

int movie_get_height(const Movie* movie) { return movie ? movie->height : 0; }
int movie_get_width(const Movie* movie) { return movie ? movie->width : 0; }
int movie_get_channels(const Movie* movie) { return movie ? movie->channels : 0; }
int movie_get_max_value(const Movie* movie) { return movie ? movie->max_value : 0; }
int movie_get_frame_count(const Movie* movie) { return movie ? movie->frame_count : 0; }
int movie_get_info_count(const Movie* movie) { return movie ? movie->info_count : 0; }

MovieFrame* movie_get_frame(const Movie* movie, int index) {
  if (movie == nullptr || movie->frame_count <= 0) return nullptr;
  return movie->frames[clamp_range(index, 0, movie->frame_count - 1)];
}

const MovieInfo* movie_get_info(const Movie* movie, int index) {
  if (movie == nullptr || index < 0 || index >= movie->info_count) return nullptr;
  return &movie->info[index];
}

// Both texts are copied, so the caller keeps its own. An index equal to info_count appends. The
// copies and the room are obtained before any entry moves, so a failure leaves the entries as they
// were.
void movie_insert_info(Movie* movie, int index, const char* name, const char* value) {
  if (movie == nullptr || name == nullptr || value == nullptr) return;
  if (index < 0 || index > movie->info_count) return;
  char* n = copy_text(name);
  char* v = copy_text(value);
  if (n == nullptr || v == nullptr ||
      !grow_list((void**)&movie->info, &movie->info_capacity, movie->info_count, sizeof(MovieInfo))) {
    free(n);
    free(v);
    return;
  }
  // Source and destination overlap, hence memmove. Inserting at 1 in a list of 3 moves entries 1
  // and 2 to places 2 and 3.
  memmove(movie->info + index + 1, movie->info + index, (size_t)(movie->info_count - index) * sizeof(MovieInfo));
  movie->info[index].name = n;
  movie->info[index].value = v;
  movie->info_count++;
}

void movie_append_info(Movie* movie, const char* name, const char* value) {
  if (movie == nullptr) return;
  movie_insert_info(movie, movie->info_count, name, value);
}

// After 0 the movie owns the frame; after -1 the caller still does and must free it. Room is made
// before the conversion, so a rejected frame keeps its own format.
int movie_insert_frame(Movie* movie, int index, MovieFrame* frame) {
  if (movie == nullptr || frame == nullptr) return -1;
  if (index < 0 || index > movie->frame_count) return -1;
  if (!grow_list((void**)&movie->frames, &movie->frame_capacity, movie->frame_count, sizeof(MovieFrame*))) {
    return -1;
  }
  frame_resize(frame, movie->height, movie->width, movie->channels, movie->max_value);
  memmove(movie->frames + index + 1, movie->frames + index,
          (size_t)(movie->frame_count - index) * sizeof(MovieFrame*));
  movie->frames[index] = frame;
  movie->frame_count++;
  // Counted after frame_resize, since the conversion can change the frame's size.
  movie->frame_bytes += (long long)frame_size(frame);
  return 0;
}

int movie_append_frame(Movie* movie, MovieFrame* frame) {
  if (movie == nullptr) return -1;
  return movie_insert_frame(movie, movie->frame_count, frame);
}

void movie_resize(Movie* movie, int height, int width, int channels, int max_value) {
  if (movie == nullptr) return;
  MovieFormat f = format_clamped(height, width, channels, max_value);
  movie->height = f.height;
  movie->width = f.width;
  movie->channels = f.channels;
  movie->max_value = f.max_value;
  // The total is rebuilt from each frame's own size, so it stays right even for a frame that
  // frame_resize left unchanged for lack of memory.
  movie->frame_bytes = 0;
  for (int i = 0; i < movie->frame_count; i++) {
    frame_resize(movie->frames[i], f.height, f.width, f.channels, f.max_value);
    movie->frame_bytes += (long long)frame_size(movie->frames[i]);
  }
}

bool movie_frame_fits(const Movie* movie, int height, int width, int channels, long long file_bytes_read) {
  if (movie == nullptr) return false;
  // The maximum value has no effect on the size, so 1 will do.
  MovieFormat f = format_clamped(height, width, channels, 1);
  long long wanted = movie->frame_bytes + (long long)f.height * f.width * f.channels;
  if (file_bytes_read < 0) file_bytes_read = 0;
  // Four 1024 x 1024 frames of 16 channels hold 67108864 bytes, exactly the base, and fit with
  // nothing read. A fifth needs 16777216 more, which takes 262144 bytes of file at 64 each.
  return wanted <= MOVIE_FRAME_BYTES_BASE + MOVIE_FRAME_BYTES_PER_FILE_BYTE * file_bytes_read;
}

// The values are left uninitialised: the caller has to fill them or call frame_clear. A duration
// of 0 becomes 1.
MovieFrame* frame_new(int height, int width, int channels, int max_value, int duration) {
  MovieFrame* fr = (MovieFrame*)malloc(sizeof(MovieFrame));
  if (fr == nullptr) return nullptr;
  MovieFormat f = format_clamped(height, width, channels, max_value);
  fr->height = f.height;
  fr->width = f.width;
  fr->channels = f.channels;
  fr->max_value = f.max_value;
  fr->duration = clamp_range(duration, 1, MOVIE_MAX_DURATION);
  fr->values = (unsigned char*)malloc(frame_size(fr));
  if (fr->values == nullptr) {
    free(fr);
    return nullptr;
  }
  return fr;
}

void frame_free(MovieFrame* frame) {
  if (frame == nullptr) return;
  free(frame->values);
  free(frame);
}

void frame_clear(MovieFrame* frame) {
  if (frame != nullptr) memset(frame->values, 0, frame_size(frame));
}

int frame_get_duration(const MovieFrame* frame) { return frame ? frame->duration : 0; }

static bool frame_index_ok(const MovieFrame* f, int row, int column, int channel) {
  return row >= 0 && row < f->height && column >= 0 && column < f->width && channel >= 0 && channel < f->channels;
}

unsigned char frame_get_value(const MovieFrame* frame, int row, int column, int channel) {
  if (frame == nullptr || !frame_index_ok(frame, row, column, channel)) return 0;
  // In a frame 10 wide with 3 channels, row 2, column 3, channel 1 is at (2 * 10 + 3) * 3 + 1 =
  // 70.
  return frame->values[((size_t)row * frame->width + column) * frame->channels + channel];
}

void frame_set_value(MovieFrame* frame, int row, int column, int channel, unsigned char value) {
  if (frame == nullptr || !frame_index_ok(frame, row, column, channel)) return;
  // Keeps stored values within 0..max_value, the range that the scaling in frame_resize maps onto
  // the new maximum.
  if (value > frame->max_value) value = (unsigned char)frame->max_value;
  frame->values[((size_t)row * frame->width + column) * frame->channels + channel] = value;
}

// Where old row/column 0 lands and how many are copied when a dimension of
// old_n becomes new_n: centred, the odd one out at the bottom or right.
static void centre_span(int old_n, int new_n, int* old_first, int* new_first, int* count) {
  // From 5 to 8, old row 0 lands on new row 1, leaving one empty row above and two below. From 8
  // to 5, copying starts at old row 1, dropping one above and two below.
  if (new_n > old_n) {
    *old_first = 0;
    *new_first = (new_n - old_n) / 2;
    *count = old_n;
  } else {
    *old_first = (old_n - new_n) / 2;
    *new_first = 0;
    *count = new_n;
  }
}

// One pixel from c0 channels of maximum m0 to C channels of maximum M, rounding
// to nearest; surplus old channels fold into the last new one as their mean.
static void convert_pixel(const unsigned char* s, int c0, int m0, unsigned char* d, int C, int M,
                          const unsigned char* scale) {
  if (C >= c0) {
    for (int k = 0; k < c0; k++) d[k] = scale[s[k]];
    // Extra channels repeat the last converted one, so a single grey channel becomes three equal
    // ones.
    for (int k = c0; k < C; k++) d[k] = d[c0 - 1];
    return;
  }
  for (int k = 0; k < C - 1; k++) d[k] = scale[s[k]];
  unsigned sum = 0;
  for (int k = C - 1; k < c0; k++) sum += s[k];
  unsigned L = (unsigned)(c0 - C + 1) * (unsigned)m0;
  // Scaling and averaging share one division, so rounding happens once. Folding values 100 and 201
  // with both maxima 255 gives L = 510 and (301 * 255 + 255) / 510 = 151, the mean 150.5 rounded
  // up.
  d[C - 1] = (unsigned char)((sum * (unsigned)M + L / 2) / L);
}

// Crops or centres the picture, and rescales its values, in a fresh block; the duration is kept.
// Pointers into the old values are invalid after a conversion.
void frame_resize(MovieFrame* frame, int height, int width, int channels, int max_value) {
  if (frame == nullptr) return;
  MovieFormat f = format_clamped(height, width, channels, max_value);
  if (f.height == frame->height && f.width == frame->width && f.channels == frame->channels &&
      f.max_value == frame->max_value) {
    return;
  }
  size_t n = (size_t)f.height * f.width * f.channels;
  // Zeroed because the loops below write only the overlapping area; the border of an enlarged
  // picture stays 0.
  unsigned char* values = (unsigned char*)calloc(n, 1);
  if (values == nullptr) return;

  // Every stored value is at most m0, but a frame that was never cleared may hold
  // anything: the table covers every byte.
  unsigned char scale[256];
  unsigned m0 = (unsigned)frame->max_value;
  for (unsigned s = 0; s < 256; s++) {
    // Adding half the divisor rounds to nearest. From maximum 255 to 1, 127 gives 254 / 255 = 0
    // and 128 gives 255 / 255 = 1. The divisor is not 0, as stored maxima start at 1.
    unsigned v = (s * (unsigned)f.max_value + m0 / 2) / m0;
    scale[s] = (unsigned char)(v > 255 ? 255 : v);
  }
  int old_row, new_row, rows, old_col, new_col, cols;
  centre_span(frame->height, f.height, &old_row, &new_row, &rows);
  centre_span(frame->width, f.width, &old_col, &new_col, &cols);
  int c0 = frame->channels;
  for (int r = 0; r < rows; r++) {
    const unsigned char* src = frame->values + ((size_t)(old_row + r) * frame->width + old_col) * c0;
    unsigned char* dst = values + ((size_t)(new_row + r) * f.width + new_col) * f.channels;
    if (c0 == 1 && f.channels == 1) {
      for (int c = 0; c < cols; c++) dst[c] = scale[src[c]];
      continue;
    }
    for (int c = 0; c < cols; c++) {
      convert_pixel(src + (size_t)c * c0, c0, frame->max_value, dst + (size_t)c * f.channels, f.channels,
                    f.max_value, scale);
    }
  }
  // The old block is needed as the source until here. Block and format change together, since
  // frame_size and the index arithmetic derive the block's layout from these fields.
  free(frame->values);
  frame->values = values;
  frame->height = f.height;
  frame->width = f.width;
  frame->channels = f.channels;
  frame->max_value = f.max_value;
}
