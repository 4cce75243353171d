// The ".bfm" reader: a big-endian binary header (magic, format, frame data
// offset), tagged subheaders of which "info" records are used, then "frms" and
// fixed-size frame records of a 2-byte duration and one byte per value.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "movie/movie.h"
#include "platform/file.h"
#include "platform/load_reason.h"

namespace {

const uint32_t BFM_MAGIC = 0x23542666u;
const int BFM_HEADER = 24;

uint32_t be32(const unsigned char* p) {
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

unsigned be16(const unsigned char* p) { return ((unsigned)p[0] << 8) | p[1]; }

long long file_size(FILE* f) {
  struct stat st;
  if (fstat(fileno(f), &st) != 0) return -1;
  return (long long)st.st_size;
}

// An "info" record's data: a name and a value, each ended by a zero byte.
void add_info(Movie* movie, const unsigned char* data, size_t n) {
  const unsigned char* z1 = (const unsigned char*)memchr(data, 0, n);
  if (z1 == nullptr) return;
  const unsigned char* z2 = (const unsigned char*)memchr(z1 + 1, 0, n - (size_t)(z1 + 1 - data));
  if (z2 == nullptr) return;
  movie_append_info(movie, (const char*)data, (const char*)z1 + 1);
}

// The subheaders up to the frame data offset; false when the load fails.
bool read_subheaders(FILE* f, Movie* movie, long long data_offset) {
  long long pos = BFM_HEADER;
  while (pos + 6 <= data_offset) {
    unsigned char head[6];
    if (fread(head, 1, 6, f) != 6) {
      load_reason_set("at offset %lld: the file ends inside a subheader (the frame data offset is %lld)", pos,
                      data_offset);
      return false;
    }
    pos += 6;
    long long length = be16(head + 4);
    if (length < 6) continue;
    long long body = length - 6;
    if (pos + body > data_offset) continue;
    if (memcmp(head, "info", 4) == 0) {
      unsigned char* data = (unsigned char*)malloc(body > 0 ? (size_t)body : 1);
      if (data == nullptr) {
        load_reason_set("out of memory");
        return false;
      }
      bool ok = fread(data, 1, (size_t)body, f) == (size_t)body;
      if (ok) add_info(movie, data, (size_t)body);
      free(data);
      if (!ok) {
        load_reason_set("at offset %lld: the file ends inside an \"info\" subheader", pos);
        return false;
      }
    } else if (fseek(f, (long)body, SEEK_CUR) != 0) {
      load_reason_set("at offset %lld: a subheader cannot be skipped", pos);
      return false;
    }
    pos += body;
  }
  return true;
}

struct RecordShape {
  unsigned height, width, channels;  // the header's own numbers
  int max_value;
  size_t values;                     // height * width * channels
};

// Copies a record's values into a frame of the clamped format; values beyond it
// are skipped, values above the maximum stored as the maximum.
void fill_frame(MovieFrame* fr, const RecordShape& r, const unsigned char* v) {
  unsigned char max = (unsigned char)fr->max_value;
  if (r.values == 0) {
    frame_clear(fr);
    return;
  }
  size_t rows = r.height < (unsigned)fr->height ? r.height : (unsigned)fr->height;
  size_t cols = r.width < (unsigned)fr->width ? r.width : (unsigned)fr->width;
  size_t chans = r.channels < (unsigned)fr->channels ? r.channels : (unsigned)fr->channels;
  if (cols == r.width && chans == r.channels) {
    size_t n = rows * cols * chans;
    unsigned char* out = fr->values;
    for (size_t i = 0; i < n; i++) out[i] = v[i] > max ? max : v[i];
    return;
  }
  for (size_t y = 0; y < rows; y++) {
    for (size_t x = 0; x < cols; x++) {
      const unsigned char* src = v + (y * r.width + x) * r.channels;
      unsigned char* dst = fr->values + (y * (size_t)fr->width + x) * (size_t)fr->channels;
      for (size_t c = 0; c < chans; c++) dst[c] = src[c] > max ? max : src[c];
    }
  }
}

// False when the record buffer cannot be had: the load fails.
bool read_frames(FILE* f, Movie* movie, const RecordShape& shape, long long pos, long long size) {
  size_t record = 2 + shape.values;
  // A record longer than the rest of the file cannot be read: no frames, and
  // no block of the header's (possibly enormous) size.
  if (size >= 0 && (long long)record > size - pos) return true;
  unsigned char* buf = (unsigned char*)malloc(record);
  if (buf == nullptr) return false;
  while (fread(buf, 1, record, f) == record) {
    pos += (long long)record;
    if (!movie_frame_fits(movie, (int)shape.height, (int)shape.width, (int)shape.channels, pos)) break;
    MovieFrame* fr = frame_new((int)shape.height, (int)shape.width, (int)shape.channels, shape.max_value,
                               (int)be16(buf));
    if (fr == nullptr) break;
    fill_frame(fr, shape, buf + 2);
    if (movie_append_frame(movie, fr) != 0) frame_free(fr);
  }
  free(buf);
  return true;
}

}  // namespace

Movie* movie_load_binary(const char* name) {
  load_reason_clear();
  if (name == nullptr) return nullptr;
  FILE* f = platform_open_regular(name, "rb");
  if (f == nullptr) return nullptr;
  unsigned char header[BFM_HEADER];
  Movie* movie = nullptr;
  RecordShape shape;
  long long data_offset = 0;
  unsigned char marker[4];
  size_t got = fread(header, 1, BFM_HEADER, f);
  if (got >= 4 && be32(header) != BFM_MAGIC) {
    load_reason_set("at offset 0: the magic is %02X %02X %02X %02X, not 23 54 26 66: not a .bfm movie", header[0],
                    header[1], header[2], header[3]);
    goto fail;
  }
  if (got != (size_t)BFM_HEADER) {
    load_reason_set("at offset %zu: the file ends inside the 24-byte header", got);
    goto fail;
  }
  shape.height = be16(header + 4);
  shape.width = be16(header + 6);
  shape.channels = be16(header + 8);
  shape.max_value = (int)be16(header + 10);
  shape.values = (size_t)shape.height * shape.width * shape.channels;
  data_offset = be32(header + 20);
  movie = movie_new((int)shape.height, (int)shape.width, (int)shape.channels, shape.max_value);
  if (movie == nullptr) {
    load_reason_set("out of memory");
    goto fail;
  }
  if (!read_subheaders(f, movie, data_offset)) goto fail;
  if (fseek(f, (long)data_offset, SEEK_SET) != 0 || fread(marker, 1, 4, f) != 4) {
    load_reason_set("at offset %lld (the frame data offset): the file ends before the \"frms\" marker", data_offset);
    goto fail;
  }
  if (memcmp(marker, "frms", 4) != 0) {
    load_reason_set("at offset %lld (the frame data offset): %02X %02X %02X %02X instead of the \"frms\" marker",
                    data_offset, marker[0], marker[1], marker[2], marker[3]);
    goto fail;
  }
  if (!read_frames(f, movie, shape, data_offset + 4, file_size(f))) {
    load_reason_set("out of memory for one frame record");
    goto fail;
  }
  fclose(f);
  return movie;
fail:
  movie_free(movie);
  fclose(f);
  return nullptr;
}
