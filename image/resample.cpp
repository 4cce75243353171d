// Area-averaging resampler and tile cutter.
#include "image/resample.h"

#include "platform/load_reason.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The source pixels under one target span [lo, hi) and their overlaps with it.
struct Span {
  int first;  // first source index with a weight above 0
  int last;   // last one
  double lo, hi;
};

// Overlap of source cell [i, i + 1) with [lo, hi), for first <= i <= last.
double span_weight(const Span& s, int i) {
  double w = 1.0;
  if (i == (int)std::trunc(s.lo)) w -= s.lo - std::trunc(s.lo);
  if (i == (int)std::trunc(s.hi)) w -= 1.0 - (s.hi - std::trunc(s.hi));
  return w;
}

// Span k of a target of `count` cells over a source of `size` cells. The last
// cell index is kept inside the source: hi may land a rounding step above size.
Span span_make(double scale, int k, int size) {
  Span s;
  s.lo = scale * k;
  s.hi = scale * (k + 1);
  s.first = (int)std::trunc(s.lo);
  s.last = (int)std::trunc(s.hi);
  if (s.last >= size) s.last = size - 1;
  if (s.first > s.last) s.first = s.last;
  return s;
}

// The spans of every target column (or row) and their weights, made once per
// resample: weights[offset[c] + (j - spans[c].first)] is the overlap of source
// column j with target column c.
struct SpanTable {
  Span* spans;
  long* offset;
  double* weights;
};

bool span_table_make(SpanTable* t, int source_size, int target_size) {
  const double scale = (double)source_size / (double)target_size;
  t->spans = static_cast<Span*>(malloc(sizeof(Span) * (size_t)target_size));
  t->offset = static_cast<long*>(malloc(sizeof(long) * (size_t)target_size));
  long total = 0;
  if (t->spans != nullptr && t->offset != nullptr) {
    for (int c = 0; c < target_size; ++c) {
      t->spans[c] = span_make(scale, c, source_size);
      t->offset[c] = total;
      total += t->spans[c].last - t->spans[c].first + 1;
    }
  }
  t->weights = static_cast<double*>(malloc(sizeof(double) * (size_t)(total > 0 ? total : 1)));
  if (t->spans == nullptr || t->offset == nullptr || t->weights == nullptr) return false;
  for (int c = 0; c < target_size; ++c) {
    const Span& s = t->spans[c];
    for (int j = s.first; j <= s.last; ++j) t->weights[t->offset[c] + (j - s.first)] = span_weight(s, j);
  }
  return true;
}

void span_table_free(SpanTable* t) {
  free(t->spans);
  free(t->offset);
  free(t->weights);
}

// Target row r: for each pixel the weighted sums over the source rows and
// columns of its spans, divided by the span's area.
void resample_row(const unsigned char* source, long source_stride, const SpanTable& rows, int r,
                  const SpanTable& columns, int target_width, unsigned char* out) {
  const Span& ys = rows.spans[r];
  const double* wys = rows.weights + rows.offset[r];
  const double height = ys.hi - ys.lo;
  for (int c = 0; c < target_width; ++c) {
    const Span& xs = columns.spans[c];
    const double* wx = columns.weights + columns.offset[c];
    double sum[3] = {0.0, 0.0, 0.0};
    for (int i = ys.first; i <= ys.last; ++i) {
      const double wy = wys[i - ys.first];
      if (wy <= 0.0) continue;
      const unsigned char* p = source + i * source_stride + 3L * xs.first;
      for (int j = 0; j <= xs.last - xs.first; ++j, p += 3) {
        if (wx[j] <= 0.0) continue;
        const double w = wy * wx[j];
        sum[0] += w * p[0];
        sum[1] += w * p[1];
        sum[2] += w * p[2];
      }
    }
    const double area = height * (xs.hi - xs.lo);
    for (int b = 0; b < 3; ++b) {
      double v = std::trunc(sum[b] / area);
      out[3 * c + b] = (unsigned char)(v < 0.0 ? 0.0 : v > 255.0 ? 255.0 : v);
    }
  }
}

}  // namespace

void image_resample(int source_width, int source_height, const unsigned char* source, int target_width,
                    int target_height, unsigned char** target) {
  *target = nullptr;
  if (source == nullptr || source_width <= 0 || source_height <= 0 || target_width <= 0 || target_height <= 0)
    return;
  if ((long long)target_width * target_height > IMAGE_MAX_PIXELS) return;
  const long source_stride = image_stride(source_width);
  const long target_stride = image_stride(target_width);
  unsigned char* block = static_cast<unsigned char*>(malloc((size_t)(target_stride * target_height)));
  SpanTable columns = {nullptr, nullptr, nullptr};
  SpanTable rows = {nullptr, nullptr, nullptr};
  const bool ready = block != nullptr && span_table_make(&columns, source_width, target_width) &&
                     span_table_make(&rows, source_height, target_height);
  if (ready) {
    for (int r = 0; r < target_height; ++r) {
      resample_row(source, source_stride, rows, r, columns, target_width, block + r * target_stride);
    }
    *target = block;
  } else {
    free(block);
  }
  span_table_free(&columns);
  span_table_free(&rows);
}

int image_load_scaled(const char* name, int width, int height, unsigned char** pixels, ImageReader reader) {
  *pixels = nullptr;
  int w = 0, h = 0;
  unsigned char* block = nullptr;
  if (!reader(name, &w, &h, &block)) return 0;
  if (w == width && h == height) {
    *pixels = block;
    return 1;
  }
  // A picture without pixels has nothing to average: the load fails.
  image_resample(w, h, block, width, height, pixels);
  free(block);
  if (*pixels == nullptr) {
    if (w > 0 && h > 0) load_reason_set("out of memory");
    else load_reason_set("the picture has no pixels (%d x %d)", w, h);
  }
  return *pixels != nullptr;
}

int image_load_tiles(const char* name, int tile_width, int tile_height, int columns, int rows,
                     unsigned char** tiles, ImageReader reader) {
  const int count = columns * rows;
  for (int k = 0; k < count; ++k) tiles[k] = nullptr;
  unsigned char* picture = nullptr;
  if (!image_load_scaled(name, tile_width * columns, tile_height * rows, &picture, reader)) return 0;
  const long stride = image_stride(tile_width * columns);
  const long tile_stride = image_stride(tile_width);
  const size_t row_bytes = 3 * (size_t)tile_width;
  for (int g = 0; g < rows; ++g) {
    for (int k = 0; k < columns; ++k) {
      unsigned char* tile = static_cast<unsigned char*>(malloc((size_t)(tile_stride * tile_height)));
      if (tile == nullptr) {
        // Out of memory: give back every tile made so far, so the caller
        // changes nothing.
        load_reason_set("out of memory");
        for (int t = 0; t < count; ++t) {
          free(tiles[t]);
          tiles[t] = nullptr;
        }
        free(picture);
        return 0;
      }
      for (int t = 0; t < tile_height; ++t) {
        const unsigned char* from = picture + (long)(g * tile_height + t) * stride + (long)row_bytes * k;
        memcpy(tile + t * tile_stride, from, row_bytes);
      }
      tiles[g * columns + k] = tile;
    }
  }
  free(picture);
  return 1;
}
