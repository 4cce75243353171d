// The movie writers: one header and one frame encoder per format, written
// through a temporary file that is renamed into place when complete.
#include "movie/movie_write.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// Carries a movie from open through info entries and frames to finish, with MovieWriter holding
// the state between calls. Open clamps the sizes to what the format holds and creates the
// temporary file, and finish syncs, closes and renames it. Output passes through put, whose byte
// count also tells whether the .bfm header is out and how much frame data is allowed. A failed
// frame or finish closes and removes the temporary file, so later calls report "not open".
// movie_save drives the same sequence for a movie in memory.
static int clamp_to(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

MovieFileFormat movie_format_of(const char* name) {
  if (name == nullptr) return MOVIE_FORMAT_NONE;
  const size_t n = strlen(name);
  // The name needs at least one character before the extension, so a bare ".flm" has no format.
  if (n <= 4) return MOVIE_FORMAT_NONE;
  const char* tail = name + n - 4;
  if (strcmp(tail, ".flm") == 0) return MOVIE_FORMAT_FLM;
  if (strcmp(tail, ".fmm") == 0) return MOVIE_FORMAT_FMM;
  if (strcmp(tail, ".fml") == 0) return MOVIE_FORMAT_FML;
  if (strcmp(tail, ".bfm") == 0) return MOVIE_FORMAT_BFM;
  return MOVIE_FORMAT_NONE;
}

// Finds the smallest bit count, from 1 to 8, whose largest value reaches max_value: 100 gives 7,
// since 63 is too small and 127 is enough.
static int fml_bits(int max_value) {
  int bits = 1;
  while (bits < 8 && (1 << bits) - 1 < max_value) bits++;
  return bits;
}

int movie_format_max_value(MovieFileFormat format, int max_value) {
  switch (format) {
    case MOVIE_FORMAT_FLM: return 1;
    case MOVIE_FORMAT_FMM: return 255;
    case MOVIE_FORMAT_FML: return (1 << fml_bits(clamp_to(max_value, 1, MOVIE_MAX_VALUE))) - 1;
    default: return clamp_to(max_value, 1, MOVIE_MAX_VALUE);
  }
}

static int writer_fail(MovieWriter* w, const std::string& why) {
  w->error = "cannot write " + w->target + ": " + why;
  return -1;
}

static bool put(MovieWriter* w, const void* data, size_t n) {
  if (fwrite(data, 1, n, w->file) != n) return false;
  w->file_bytes += (long long)n;
  return true;
}

static bool put_text(MovieWriter* w, const std::string& s) { return put(w, s.data(), s.size()); }

static void put_be16(std::vector<unsigned char>* out, unsigned v) {
  out->push_back((unsigned char)(v >> 8));
  out->push_back((unsigned char)v);
}

static void put_be32(std::vector<unsigned char>* out, uint32_t v) {
  put_be16(out, v >> 16);
  put_be16(out, v & 0xFFFF);
}

// .bfm keeps its info subheaders in front of the frame data, so its header is
// written with the first frame (or at the end when there is none).
static std::vector<unsigned char> bfm_header(const MovieWriter* w, const std::vector<unsigned char>& subheaders) {
  std::vector<unsigned char> h;
  put_be32(&h, 0x23542666u);
  put_be16(&h, (unsigned)w->height);
  put_be16(&h, (unsigned)w->width);
  put_be16(&h, (unsigned)w->channels);
  put_be16(&h, (unsigned)w->max_value);
  for (int i = 0; i < 8; i++) h.push_back(0);
  // The 24 bytes are 4 + 4 * 2 + 8 + 4, this field included, so the number is the offset of
  // "frms"; with 15 bytes of info it is 39.
  put_be32(&h, (uint32_t)(24 + subheaders.size()));
  h.insert(h.end(), subheaders.begin(), subheaders.end());
  h.insert(h.end(), {'f', 'r', 'm', 's'});
  return h;
}

static bool write_bfm_header_once(MovieWriter* w) {
  // Nothing else is written to a .bfm file before its header, so a nonzero count means that the
  // header is out.
  if (w->file_bytes > 0) return true;
  const std::vector<unsigned char> h = bfm_header(w, w->subheaders);
  return put(w, h.data(), h.size());
}

static bool write_text_header(MovieWriter* w) {
  char line[160];
  switch (w->format) {
    case MOVIE_FORMAT_FLM:
      snprintf(line, sizeof line, "# FlarionLights Movie %dx%d\n", w->width, w->height);
      break;
    case MOVIE_FORMAT_FMM:
      snprintf(line, sizeof line, "# FlarionMini Movie %dx%d\n", w->width, w->height);
      break;
    case MOVIE_FORMAT_FML:
      snprintf(line, sizeof line, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
               "<flm width=\"%d\" height=\"%d\" channels=\"%d\" bits=\"%d\" version=\"1.0\">\n",
               w->width, w->height, w->channels, w->bits);
      break;
    default:
      return true;
  }
  return put_text(w, line);
}

int movie_writer_open(MovieWriter* w, const char* name, int height, int width, int channels, int max_value) {
  *w = MovieWriter();
  w->target = name ? name : "";
  w->format = movie_format_of(name);
  if (w->format == MOVIE_FORMAT_NONE) {
    return writer_fail(w, "the name must end in .flm, .fmm, .fml or .bfm");
  }
  w->height = clamp_to(height, 1, MOVIE_MAX_SIZE);
  w->width = clamp_to(width, 1, MOVIE_MAX_SIZE);
  w->channels = clamp_to(channels, 1, MOVIE_MAX_CHANNELS);
  w->max_value = movie_format_max_value(w->format, max_value);
  w->bits = fml_bits(w->max_value);
  if (w->format == MOVIE_FORMAT_FLM || w->format == MOVIE_FORMAT_FMM) w->channels = 1;
  const size_t slash = w->target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : w->target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? w->target : w->target.substr(slash + 1);
  // "out/a.flm" becomes "out/.a.flm.part"; staying in the target's folder lets rename replace the
  // target in one step.
  w->temporary = folder + "." + base + ".part";
  w->file = fopen(w->temporary.c_str(), "wb");
  if (w->file == nullptr) return writer_fail(w, strerror(errno));
  if (!write_text_header(w)) {
    // fclose and unlink in the abort may change errno, so the cause is kept first.
    const int saved = errno;
    movie_writer_abort(w);
    return writer_fail(w, strerror(saved));
  }
  return 0;
}

// Allows the same characters and the same 255 limit as the name part of a description pair in the
// .fml reader.
static bool info_name_ok(const char* name) {
  if (*name == '\0' || strlen(name) > 255) return false;
  for (const char* p = name; *p; p++) {
    const char c = *p;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

static bool info_value_ok(const char* value) {
  return *value != '\0' && strlen(value) < 1024 && strpbrk(value, "\n\r<") == nullptr;
}

void movie_writer_info(MovieWriter* w, const char* name, const char* value) {
  // After the first frame an entry is dropped without an error; the .bfm header with its
  // subheaders is already in the file by then.
  if (w->file == nullptr || w->frames > 0 || name == nullptr || value == nullptr) return;
  if (!info_name_ok(name) || !info_value_ok(value)) return;
  if (w->format == MOVIE_FORMAT_BFM) {
    const size_t n = strlen(name) + strlen(value) + 2;
    if (n + 6 > 0xFFFF) return;
    std::vector<unsigned char>* subs = &w->subheaders;
    if (subs->size() + n + 6 > 60000) return;
    subs->insert(subs->end(), {'i', 'n', 'f', 'o'});
    // The length covers the tag, itself and both strings with their zeros: "title" with "Hi" gives
    // 6 + 6 + 3 = 15.
    put_be16(subs, (unsigned)(n + 6));
    subs->insert(subs->end(), name, name + strlen(name) + 1);
    subs->insert(subs->end(), value, value + strlen(value) + 1);
    return;
  }
  if (w->format == MOVIE_FORMAT_FML) {
    static const char* const known[] = {"title", "description", "creator", "author", "email", "url"};
    for (const char* k : known) {
      if (strcmp(k, name) == 0) put_text(w, std::string("<") + k + ">" + value + "</" + k + ">\n");
    }
    return;
  }
  put_text(w, std::string("# ") + name + " = " + value + "\n");
}

static bool write_text_frame(MovieWriter* w, const unsigned char* v, int duration) {
  std::string s;
  const size_t row_values = (size_t)w->width * w->channels;
  if (w->format == MOVIE_FORMAT_FML) {
    s = "<frame duration=\"" + std::to_string(duration) + "\">\n";
    // Rounds up to whole hexadecimal digits as the reader does: 5 bits take 2 digits, so 26
    // becomes "1A". Values have no separator, so a different count here would shift the later
    // values of the row.
    const int digits = (w->bits + 3) / 4;
    static const char hex[] = "0123456789ABCDEF";
    for (int y = 0; y < w->height; y++) {
      s += "<row>";
      for (size_t i = 0; i < row_values; i++) {
        const unsigned value = v[(size_t)y * row_values + i];
        for (int d = digits - 1; d >= 0; d--) s += hex[(value >> (4 * d)) & 15];
      }
      s += "</row>\n";
    }
    s += "</frame>\n";
    return put_text(w, s);
  }
  s = "@ " + std::to_string(duration) + "\n";
  for (int y = 0; y < w->height; y++) {
    const unsigned char* row = v + (size_t)y * row_values;
    for (int x = 0; x < w->width; x++) {
      if (w->format == MOVIE_FORMAT_FLM) {
        s += row[x] ? '1' : '0';
      } else {
        if (x > 0) s += ' ';
        s += std::to_string(row[x]);
      }
    }
    s += '\n';
  }
  return put_text(w, s);
}

static bool write_bfm_frame(MovieWriter* w, const unsigned char* v, int duration) {
  if (!write_bfm_header_once(w)) return false;
  const size_t n = (size_t)w->height * w->width * w->channels;
  // High byte first: 300 ms is stored as 1, 44. The caller's clamp to 65535 makes two bytes
  // enough.
  unsigned char d[2] = {(unsigned char)(duration >> 8), (unsigned char)duration};
  return put(w, d, 2) && put(w, v, n);
}

int movie_writer_frame(MovieWriter* w, const unsigned char* values, int duration) {
  if (w->file == nullptr) return writer_fail(w, "not open");
  const long long size = (long long)w->height * w->width * w->channels;
  // What movie_load will hold of this file when it reaches this frame.
  const long long bound = MOVIE_FRAME_BYTES_BASE + MOVIE_FRAME_BYTES_PER_FILE_BYTE * w->file_bytes;
  // Tested before any of this frame is written, while file_bytes still excludes it. A refused
  // frame gives up the whole movie, not just that frame.
  if (w->frame_bytes + size > bound) {
    movie_writer_abort(w);
    return writer_fail(w, "the movie would exceed the movie library's memory bound (" +
                              std::to_string(w->frame_bytes >> 20) + " MiB in " + std::to_string(w->frames) +
                              " frames)");
  }
  std::vector<unsigned char> clipped(values, values + size);
  for (unsigned char& c : clipped) {
    if (c > w->max_value) c = (unsigned char)w->max_value;
  }
  duration = clamp_to(duration, 1, MOVIE_MAX_DURATION);
  const bool ok = w->format == MOVIE_FORMAT_BFM ? write_bfm_frame(w, clipped.data(), duration)
                                                : write_text_frame(w, clipped.data(), duration);
  if (!ok) {
    const int saved = errno;
    movie_writer_abort(w);
    return writer_fail(w, strerror(saved ? saved : EIO));
  }
  w->frame_bytes += size;
  w->frames++;
  w->total_ms += duration;
  return 0;
}

int movie_writer_finish(MovieWriter* w) {
  if (w->file == nullptr) return writer_fail(w, "not open");
  bool ok = true;
  // A .bfm movie without frames has no header yet; with frames this call writes nothing.
  if (w->format == MOVIE_FORMAT_BFM) ok = write_bfm_header_once(w);
  if (w->format == MOVIE_FORMAT_FML) ok = put_text(w, "</flm>\n");
  // fflush hands the stdio buffer to the system and fsync waits for the disk; both must come
  // before the rename, or a crash could leave the final name on incomplete data.
  if (ok) ok = fflush(w->file) == 0 && fsync(fileno(w->file)) == 0;
  // Taken before fclose, which may overwrite it. fclose runs even after a failure to release the
  // handle, and its own error counts only when nothing failed earlier.
  int saved = errno;
  if (fclose(w->file) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  w->file = nullptr;
  if (ok && rename(w->temporary.c_str(), w->target.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    unlink(w->temporary.c_str());
    return writer_fail(w, strerror(saved ? saved : EIO));
  }
  return 0;
}

void movie_writer_abort(MovieWriter* w) {
  // With the file already closed this does nothing, so a second abort has no effect. The target
  // name stays set for the error message that callers build afterwards.
  if (w->file != nullptr) {
    fclose(w->file);
    w->file = nullptr;
    unlink(w->temporary.c_str());
  }
}

int movie_save(const Movie* movie, const char* name, std::string* error) {
  MovieWriter w;
  const int max_value = movie_get_max_value(movie);
  if (movie_writer_open(&w, name, movie_get_height(movie), movie_get_width(movie), movie_get_channels(movie),
                        max_value) != 0) {
    if (error) *error = w.error;
    return -1;
  }
  for (int i = 0; i < movie_get_info_count(movie); i++) {
    const MovieInfo* info = movie_get_info(movie, i);
    movie_writer_info(&w, info->name, info->value);
  }
  for (int i = 0; i < movie_get_frame_count(movie); i++) {
    MovieFrame* frame = movie_get_frame(movie, i);
    // A copy in the written format: channels and maximum as the file holds them.
    MovieFrame* copy = frame_new(frame->height, frame->width, frame->channels, frame->max_value, frame->duration);
    // The writer is still open here and needs an explicit abort; further down, a failed
    // movie_writer_frame has already removed the temporary file.
    if (copy == nullptr) {
      movie_writer_abort(&w);
      if (error) *error = "cannot write " + std::string(name) + ": out of memory";
      return -1;
    }
    memcpy(copy->values, frame->values, (size_t)frame->height * frame->width * frame->channels);
    // movie_writer_frame reads exactly w's height, width and channels, which open may have
    // changed, so the copy must have that shape first.
    frame_resize(copy, w.height, w.width, w.channels, w.max_value);
    const int result = movie_writer_frame(&w, copy->values, copy->duration);
    frame_free(copy);
    if (result != 0) {
      if (error) *error = w.error;
      return -1;
    }
  }
  if (movie_writer_finish(&w) != 0) {
    if (error) *error = w.error;
    return -1;
  }
  return 0;
}
