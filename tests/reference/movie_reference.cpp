// Reference movie readers on fscanf/sscanf with the formats' own patterns. The
// file is read as text: a CR directly before an LF is dropped (what text-mode
// reading does on the systems these files come from), then scanned from a
// memory stream.
#include "tests/reference/movie_reference.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file.h"

namespace {

// For a file with content, f reads straight out of text, so text must not change once open_text
// has opened f, and the struct has to outlive the scanning. The loaders close f themselves.
struct TextFile {
  FILE* f = nullptr;
  std::vector<char> text;
  std::vector<long> dropped;  // translated positions whose LF lost its CR
  // Bytes of the original file behind the first `consumed` characters.
  long long original_offset() const {
    long pos = ftell(f);
    long long n = pos;
    // A position equal to d still lies before the LF, so its CR is not counted yet. For "a\r\nb"
    // the text is "a\nb" and dropped holds 1: behind the a, ftell gives 1 and the result is 1;
    // behind the LF it gives 2 and the result is 3.
    for (long d : dropped) {
      if (d < pos) n++;
    }
    return n;
  }
};

bool open_text(const char* name, TextFile* t) {
  FILE* raw = platform_open_regular(name, "rb");
  if (raw == nullptr) return false;
  std::vector<unsigned char> bytes;
  int c;
  while ((c = getc(raw)) != EOF) bytes.push_back((unsigned char)c);
  fclose(raw);
  for (size_t i = 0; i < bytes.size(); i++) {
    // A CR without an LF right behind it stays, also at the end of the file; of CR CR LF only the
    // second CR goes.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      t->dropped.push_back((long)t->text.size());
      continue;
    }
    t->text.push_back((char)bytes[i]);
  }
  t->text.push_back('\0');  // fmemopen takes no empty block; the size excludes it
  // An empty file gets an empty temporary stream, so it still opens and the loaders meet the end
  // of file at once.
  t->f = t->text.size() > 1 ? fmemopen(t->text.data(), t->text.size() - 1, "r") : tmpfile();
  return t->f != nullptr;
}

// The movie owns the frame once movie_append_frame has returned 0; until then it is freed here.
// The loaders keep a null result as their current frame, so they pass over the rows that follow
// until a later frame succeeds.
MovieFrame* new_frame(Movie* m, int h, int w, int c, int max, int duration, long long offset) {
  if (!movie_frame_fits(m, h, w, c, offset)) return nullptr;
  MovieFrame* f = frame_new(h, w, c, max, duration);
  if (f == nullptr) return nullptr;
  frame_clear(f);
  if (movie_append_frame(m, f) != 0) {
    frame_free(f);
    return nullptr;
  }
  return f;
}

// Each pass drops what is left of the current line, then tries the info, frame and row patterns in
// that order on the next one. A failed fscanf does not give back what it matched: white space
// skipped by the info pattern is gone for the later ones, so an indented row is read although %[
// itself skips none.
Movie* load_lines(const char* name, bool mini) {
  if (name == nullptr) return nullptr;
  TextFile t;
  if (!open_text(name, &t)) return nullptr;
  FILE* f = t.f;
  unsigned width = 0, height = 0;
  const char* header = mini ? " # FlarionMini Movie %ux%u" : " # FlarionLights Movie %ux%u";
  if (fscanf(f, header, &width, &height) != 2) {
    fclose(f);
    return nullptr;
  }
  int max = mini ? 255 : 1;
  Movie* m = movie_new((int)height, (int)width, 1, max);
  MovieFrame* frame = nullptr;
  int row = 0;
  while (!feof(f)) {
    int c;
    while ((c = getc(f)) != EOF && c != '\n') {
    }
    char key[256], value[1024];
    if (fscanf(f, " # %255[A-Za-z0-9] %*[=:] %1023[^\n]", key, value) == 2) {
      movie_append_info(m, key, value);
      continue;
    }
    unsigned duration = 0;
    if (fscanf(f, " @ %u", &duration) == 1) {
      frame = new_frame(m, m->height, m->width, 1, max, (int)duration, t.original_offset());
      row = 0;
      continue;
    }
    if (!mini) {
      char bit[2];
      if (fscanf(f, "%1[01]", bit) == 1 && frame != nullptr) {
        int j = 0;
        do {
          frame_set_value(frame, row, j++, 0, bit[0] == '1' ? 1 : 0);
        } while (fscanf(f, "%1[01]", bit) == 1);
        row++;
      }
    } else {
      char token[8];
      if (fscanf(f, "%7[0-9A-FXa-fx]", token) == 1 && frame != nullptr) {
        for (int j = 0;; j++) {
          int v = 0;
          // %i takes the base from the prefix: 0x1F gives 31, 10 gives 10 and 010 gives 8. A token
          // such as FF has no prefix and ends the row.
          if (sscanf(token, "%i", &v) != 1) break;
          frame_set_value(frame, row, j, 0, (unsigned char)(v & 0xFF));
          if (fscanf(f, "%*[ \t]") == EOF) {
          }
          if (fscanf(f, "%7[0-9A-FXa-fx]", token) != 1) break;
        }
        row++;
      }
    }
  }
  fclose(f);
  return m;
}

unsigned attribute(const char* tag, const char* key, unsigned fallback) {
  const char* at = strstr(tag, key);
  unsigned v = 0;
  if (at == nullptr || sscanf(at + strlen(key), "%u", &v) != 1) return fallback;
  return v;
}

}  // namespace

Movie* reference_load_lights(const char* name) { return load_lines(name, false); }
Movie* reference_load_mini(const char* name) { return load_lines(name, true); }

Movie* reference_load_xml(const char* name) {
  if (name == nullptr) return nullptr;
  TextFile t;
  if (!open_text(name, &t)) return nullptr;
  FILE* f = t.f;
  // Room for "0x", the terminator and the longest run of digits the text can hold, so that even
  // the width of 0 which bits="0" puts into the pattern cannot carry a scan past the end.
  std::vector<char> digits_buf(t.text.size() + 8);
  static char text[2048];
  Movie* m = nullptr;
  MovieFrame* frame = nullptr;
  int row = 0;
  unsigned height = 0, width = 0, channels = 1, bits = 4;
  int max = 15;
  char pattern[32] = "%1[0-9A-Fa-f]";
  while (!feof(f)) {
    if (fscanf(f, "%*[^<]") == EOF) {
    }
    if (getc(f) != '<') break;
    if (m == nullptr) {
      if (fscanf(f, "flm%2047[^>]", text) == 1) {
        height = attribute(text, "height=\"", 0);
        width = attribute(text, "width=\"", 0);
        channels = attribute(text, "channels=\"", 1);
        bits = attribute(text, "bits=\"", 4);
        // The remainder keeps the shift within an unsigned: 4 bits give 15, 8 give 255, and 32
        // shifts by 0 and gives 0.
        max = (int)((1u << (bits % 32)) - 1u);
        // Hexadecimal digits per value, rounded up: 4 bits take 1, 5 to 8 take 2, and above 16
        // bits the count stays at 5.
        unsigned long long digits = ((unsigned long long)bits + 3) / 4;  // no wrap near 2^32
        if (digits > 4) digits = 5;
        snprintf(pattern, sizeof pattern, "%%%u[0-9A-Fa-f]", (unsigned)digits);
        m = movie_new((int)height, (int)width, (int)channels, max);
        if (m == nullptr) break;
      }
      continue;
    }
    // These names, "frame" and "row" all begin with different letters. A failed fscanf therefore
    // stops at the first letter and pushes it back, which leaves the tag whole for the next
    // attempt. A new element sharing a first letter with an earlier one would lose its beginning.
    static const char* const ELEMENTS[] = {"title", "description", "creator", "author", "email", "url"};
    bool matched = false;
    for (const char* e : ELEMENTS) {
      char p[64];
      snprintf(p, sizeof p, "%s>%%2047[^<]", e);
      if (fscanf(f, p, text) != 1) continue;
      char key[256], value[1024];
      // A description of the form "gamma: 2.2" becomes an entry named gamma with the value 2.2;
      // other descriptions are stored whole under the element's name.
      if (strcmp(e, "description") == 0 && sscanf(text, "%255[A-Za-z0-9] %*[=:] %1023[^\n]", key, value) == 2) {
        movie_append_info(m, key, value);
      } else {
        movie_append_info(m, e, text);
      }
      matched = true;
      break;
    }
    if (matched) continue;
    if (fscanf(f, "frame%2047[^>]", text) == 1) {
      unsigned duration = attribute(text, "duration=\"", 0);
      frame = new_frame(m, (int)height, (int)width, (int)channels, max, (int)duration, t.original_offset());
      row = 0;
      continue;
    }
    char c = 0;
    if (fscanf(f, "row%c", &c) == 1 && c == '>' && frame != nullptr) {
      char* value = digits_buf.data();
      // Without channels the inner loop reads nothing and could never set done, so the outer one
      // would spin through the whole width, which may be near 2^32.
      bool done = channels == 0;
      for (unsigned col = 0; col < width && !done; col++) {
        for (unsigned ch = 0; ch < channels; ch++) {
          value[0] = '0';
          value[1] = 'x';
          if (fscanf(f, pattern, value + 2) != 1) {
            done = true;
            break;
          }
          int v = 0;
          sscanf(value, "%i", &v);
          frame_set_value(frame, row, (int)col, (int)ch, (unsigned char)(v & 0xFF));
        }
      }
      row++;
    }
  }
  fclose(f);
  return m;
}

Movie* reference_load_binary(const char* name) {
  if (name == nullptr) return nullptr;
  FILE* f = platform_open_regular(name, "rb");
  if (f == nullptr) return nullptr;
  unsigned char h[24];
  if (fread(h, 1, 24, f) != 24 || !(h[0] == 0x23 && h[1] == 0x54 && h[2] == 0x26 && h[3] == 0x66)) {
    fclose(f);
    return nullptr;
  }
  unsigned height = (h[4] << 8) | h[5], width = (h[6] << 8) | h[7];
  unsigned channels = (h[8] << 8) | h[9], max = (h[10] << 8) | h[11];
  unsigned long offset = ((unsigned long)h[20] << 24) | (h[21] << 16) | (h[22] << 8) | h[23];
  Movie* m = movie_new((int)height, (int)width, (int)channels, (int)max);
  while ((unsigned long)ftell(f) + 6 <= offset) {
    unsigned char sub[6];
    if (fread(sub, 1, 6, f) != 6) goto fail;
    unsigned length = (sub[4] << 8) | sub[5];
    if (length < 6) continue;
    // The length counts its own 6 bytes. A block that would reach past the frame data's offset is
    // not skipped as a whole: the next header is read directly behind this one.
    if ((unsigned long)ftell(f) + (length - 6) > offset) continue;
    if (memcmp(sub, "info", 4) == 0) {
      std::vector<char> data(length - 6 + 1);
      if (fread(data.data(), 1, length - 6, f) != length - 6) goto fail;
      size_t n = length - 6;
      const char* z1 = (const char*)memchr(data.data(), 0, n);
      // Both name and value need their NUL inside the block. For "fps\0" "25\0" n is 7, the first
      // NUL is at 3, and the search for the second covers the 3 bytes from 4 on.
      if (z1 != nullptr && memchr(z1 + 1, 0, n - (size_t)(z1 + 1 - data.data())) != nullptr) {
        movie_append_info(m, data.data(), z1 + 1);
      }
    } else {
      fseek(f, (long)(length - 6), SEEK_CUR);
    }
  }
  {
    // The locals sit in a block of their own because goto fail may not jump forward into the scope
    // of initialised variables.
    char marker[4];
    if (fseek(f, (long)offset, SEEK_SET) != 0 || fread(marker, 1, 4, f) != 4 || memcmp(marker, "frms", 4) != 0) {
      goto fail;
    }
    unsigned long long record = 2ull + (unsigned long long)height * width * channels;
    struct stat st;
    fstat(fileno(f), &st);
    // Checked before the buffer is allocated, since three 16-bit dimensions can ask for about 2^48
    // bytes. A file without one whole record yields a movie without frames.
    if ((long long)record <= (long long)st.st_size - ftell(f)) {
      std::vector<unsigned char> buf(record);
      while (fread(buf.data(), 1, record, f) == record) {
        if (!movie_frame_fits(m, (int)height, (int)width, (int)channels, ftell(f))) break;
        MovieFrame* fr = frame_new((int)height, (int)width, (int)channels, (int)max, (buf[0] << 8) | buf[1]);
        if (fr == nullptr) break;
        // A record without values (a dimension of 0) sets nothing; the frame is
        // cleared so that the comparison is defined.
        if (record == 2) frame_clear(fr);
        size_t i = 2;
        for (unsigned y = 0; y < height && record > 2; y++) {
          for (unsigned x = 0; x < width; x++) {
            for (unsigned c = 0; c < channels; c++) frame_set_value(fr, (int)y, (int)x, (int)c, buf[i++]);
          }
        }
        if (movie_append_frame(m, fr) != 0) frame_free(fr);
      }
    }
  }
  fclose(f);
  return m;
fail:
  movie_free(m);
  fclose(f);
  return nullptr;
}

// The order matters: the counts are compared before the loops, so one index serves both movies.
std::string reference_compare(const Movie* want, const Movie* got) {
  char msg[256];
  if ((want == nullptr) != (got == nullptr)) return want ? "reader gave none" : "reader gave a movie, want none";
  if (want == nullptr) return "";
  if (want->height != got->height || want->width != got->width || want->channels != got->channels ||
      want->max_value != got->max_value) {
    snprintf(msg, sizeof msg, "format %dx%dx%d/%d, want %dx%dx%d/%d", got->height, got->width, got->channels,
             got->max_value, want->height, want->width, want->channels, want->max_value);
    return msg;
  }
  if (want->info_count != got->info_count) {
    snprintf(msg, sizeof msg, "%d info entries, want %d", got->info_count, want->info_count);
    return msg;
  }
  for (int i = 0; i < want->info_count; i++) {
    if (strcmp(want->info[i].name, got->info[i].name) != 0 || strcmp(want->info[i].value, got->info[i].value) != 0) {
      return "info " + std::to_string(i) + " is " + got->info[i].name + "=" + got->info[i].value + ", want " +
             want->info[i].name + "=" + want->info[i].value;
    }
  }
  if (want->frame_count != got->frame_count) {
    snprintf(msg, sizeof msg, "%d frames, want %d", got->frame_count, want->frame_count);
    return msg;
  }
  for (int i = 0; i < want->frame_count; i++) {
    const MovieFrame* a = want->frames[i];
    const MovieFrame* b = got->frames[i];
    if (a->duration != b->duration) return "frame " + std::to_string(i) + " duration differs";
    size_t n = (size_t)a->height * a->width * a->channels;
    for (size_t k = 0; k < n; k++) {
      if (a->values[k] != b->values[k]) {
        snprintf(msg, sizeof msg, "frame %d value %zu is %d, want %d", i, k, b->values[k], a->values[k]);
        return msg;
      }
    }
  }
  return "";
}
