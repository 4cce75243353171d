// velora-movie export and template: movies to PNG files (a folder, each file
// under a temporary name until complete) or, through PNG frames and ffmpeg's
// concat list with each frame's own duration, to .mp4, .webm or .gif.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/png_write.h"
#include "movie_tool/picture.h"
#include "movie_tool/tool.h"
#include "platform/load_reason.h"
#include "platform/program.h"

namespace {

// Case matters, so "A.MP4" does not count as ".mp4". The length test comes first because s.size()
// - n would wrap round to a huge position for a shorter s.
bool ends_with(const std::string& s, const char* tail) {
  const size_t n = strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Writes the PNG under a temporary name in folder and renames it to name.
int write_png(const Picture& p, const std::string& name, std::string* error) {
  std::vector<unsigned char> png;
  if (!png_encode_rgb(p.rgb.data(), p.width, p.height, &png)) {
    *error = "cannot encode " + name;
    return -1;
  }
  const std::string temp = tool_temporary_name(name);
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = "cannot write " + name + ": " + strerror(errno);
    return -1;
  }
  size_t done = 0;
  // write may take only part of the buffer, so done moves on until it reaches png.size(). EINTR is
  // tried again; another error or a zero return leaves done short, which counts as a failure
  // below.
  while (done < png.size()) {
    const ssize_t n = write(fd, png.data() + done, png.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += (size_t)n;
  }
  int saved = done == png.size() ? 0 : (errno ? errno : EIO);
  // close can still report a write error that was held back, so it has to succeed before the
  // rename. saved keeps the first error, since later calls may change errno.
  if (close(fd) != 0 && saved == 0) saved = errno;
  if (saved == 0 && rename(temp.c_str(), name.c_str()) != 0) saved = errno;
  if (saved != 0) {
    unlink(temp.c_str());
    *error = "cannot write " + name + ": " + strerror(saved);
    return -1;
  }
  return 0;
}

// Makes each leading part in turn: for "a/b/c" that is "a", "a/b" and "a/b/c". The scan starts at
// 1 so that the slash of an absolute path is not taken as an empty part.
bool make_folder(const std::string& path, std::string* error) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      *error = "cannot create folder " + part + ": " + strerror(errno);
      return false;
    }
  }
  // mkdir also gives EEXIST when a plain file has that name, so only this check shows that the
  // path is a folder.
  if (!tool_is_folder(path.c_str())) {
    *error = "cannot create folder " + path + ": " + strerror(ENOTDIR);
    return false;
  }
  return true;
}

// Removes the files directly inside and then the folder. It does not descend, and a folder that
// still holds something stays, because rmdir fails. Errors are ignored, so a folder that was never
// made is no problem.
void remove_folder(const std::string& path) {
  DIR* d = opendir(path.c_str());
  if (d != nullptr) {
    while (dirent* e = readdir(d)) {
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) unlink((path + "/" + e->d_name).c_str());
    }
    closedir(d);
  }
  rmdir(path.c_str());
}

// folder must end in a slash, or be empty for the bare name that the concat list uses. Numbers
// start at 1: i = 0 gives frame-000001.png.
std::string frame_name(const std::string& folder, int i) {
  char name[32];
  snprintf(name, sizeof name, "frame-%06d.png", i + 1);
  return folder + name;
}

int write_frames(const Movie* movie, const std::string& folder, int scale, int layout, std::string* error) {
  Picture p;
  for (int i = 0; i < movie_get_frame_count(movie); i++) {
    picture_of_frame(movie_get_frame(movie, i), scale, layout, &p);
    if (write_png(p, frame_name(folder, i), error) != 0) return -1;
  }
  return 0;
}

// ffmpeg reads the frames through a concat list that gives every frame its
// duration; each picture is read at 1000 frames/s so that the timestamps keep
// whole milliseconds. A video file keeps no duration for its last frame.
int encode_video(const Movie* movie, const std::string& frames, const std::string& target, std::string* error) {
  // The list lies beside the frames because ffmpeg looks up a relative name in it from the list's
  // own location.
  const std::string list = frames + "list.ffconcat";
  FILE* f = fopen(list.c_str(), "w");
  if (f == nullptr) {
    *error = "cannot write " + list + ": " + strerror(errno);
    return -1;
  }
  fprintf(f, "ffconcat version 1.0\n");
  const int n = movie_get_frame_count(movie);
  for (int i = 0; i < n; i++) {
    // The list wants seconds, so a duration of 40 ms is written as 0.040.
    fprintf(f, "file '%s'\noption framerate 1000\nduration %.3f\n", frame_name("", i).c_str(),
            frame_get_duration(movie_get_frame(movie, i)) / 1000.0);
  }
  fclose(f);
  const std::string ffmpeg = platform_find_program("ffmpeg");
  const std::string temp = tool_temporary_name(target);
  std::vector<std::string> args = {ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                                   "-f", "concat", "-safe", "0", "-i", list, "-an", "-fps_mode", "vfr"};
  if (ends_with(target, ".gif")) {
    args.insert(args.end(), {"-f", "gif"});
  } else if (ends_with(target, ".mp4")) {
    // yuv420p stores colour at half the width and height, so both sides are padded to even
    // numbers: a width of 75 becomes ceil(37.5) * 2 = 76.
    args.insert(args.end(), {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-pix_fmt", "yuv420p", "-c:v", "libx264",
                             "-preset", "veryfast", "-crf", "12", "-f", "mp4"});
  } else {
    args.insert(args.end(), {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-pix_fmt", "yuv420p", "-c:v", "libvpx",
                             "-crf", "4", "-b:v", "20M", "-f", "webm"});
  }
  // The file: prefix keeps a colon in the name from being read as the end of a protocol name.
  args.push_back("file:" + temp);
  // With a file instead of a pipe, ffmpeg can be waited for first and its messages read
  // afterwards; it cannot block on a full pipe.
  FILE* messages = tmpfile();
  ChildProcess child = {0, -1, -1, -1};
  if (messages == nullptr || platform_spawn(args, false, false, false, fileno(messages), &child) != 0) {
    *error = std::string("cannot start ffmpeg: ") + strerror(errno);
    if (messages) fclose(messages);
    return -1;
  }
  const int status = platform_wait(&child);
  char line[512] = "";
  rewind(messages);
  for (char buf[512]; fgets(buf, sizeof buf, messages);) {
    if (buf[0] != '\n') snprintf(line, sizeof line, "%s", buf);
  }
  fclose(messages);
  line[strcspn(line, "\r\n")] = '\0';
  // The rename is tried only after exit status 0, so an existing target survives a failed run.
  if (status != 0 || rename(temp.c_str(), target.c_str()) != 0) {
    unlink(temp.c_str());
    *error = "ffmpeg failed writing " + target + (line[0] ? std::string(": ") + line : std::string());
    return -1;
  }
  return 0;
}

// Shared by export and template. Names and options may be mixed; the first name goes to *movie and
// the second to *out, whatever the caller uses them for. tool_fail's result serves as an exit
// status, so == 0 turns a failure into false.
bool export_options(int argc, char** argv, const char** movie, const char** out, long* scale, int* layout) {
  for (int i = 0; i < argc; i++) {
    const char* a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (strncmp(a, "--", 2) != 0) {
      if (*movie == nullptr) *movie = a;
      else if (*out == nullptr) *out = a;
      else return tool_fail("one argument too many: %s", a) == 0;
      continue;
    }
    if (strcmp(a, "--scale") == 0) {
      if (!tool_integer(a, v, 1, 64, scale)) return false;
    } else if (strcmp(a, "--layout") == 0) {
      *layout = layout_by_name(v);
      if (*layout < 0) return tool_fail("--layout %s: give stream or slot", v ? v : "(nothing)") == 0;
    } else {
      return tool_fail("unknown option %s", a) == 0;
    }
    i++;
  }
  return true;
}

}  // namespace

int tool_export(int argc, char** argv) {
  const char* name = nullptr;
  const char* out = nullptr;
  long scale = 4;
  int layout = -1;
  if (!export_options(argc, argv, &name, &out, &scale, &layout)) return 1;
  if (name == nullptr || out == nullptr) return tool_fail("export needs MOVIE and OUT");
  std::string target = out;
  // "clips.mp4/" ends in a slash and so means a folder, while "clips.mp4" means a video even if a
  // folder has that name, which is then refused below.
  const bool video = ends_with(target, ".mp4") || ends_with(target, ".webm") || ends_with(target, ".gif");
  if (!video && target.back() != '/' && !tool_is_folder(out)) {
    return tool_fail("%s: give a folder (ending in /) or a name ending in .mp4, .webm or .gif", out);
  }
  if (video && tool_is_folder(out)) return tool_fail("cannot write %s: it is a folder", out);
  if (video && platform_find_program("ffmpeg").empty()) {
    return tool_fail("ffmpeg is not installed (Debian package ffmpeg) or not on PATH");
  }
  Movie* movie = movie_load(name);
  if (movie == nullptr) return tool_fail("%s: cannot be loaded: %s", name, load_reason());
  // As a movie slot shows it: one grey channel of 0 to 255.
  movie_resize(movie, movie_get_height(movie), movie_get_width(movie), 1, 255);
  int result = 0;
  std::string error;
  // From here on a failure goes into result instead of returning at once, so that movie_free is
  // reached on every path.
  if (movie_get_frame_count(movie) == 0) {
    result = tool_fail("%s: the movie has no frames", name);
  } else if (layout >= 0 && (movie_get_width(movie) != LAYOUT_COLUMNS ||
                             movie_get_height(movie) != layout_rows((RoomLayout)layout))) {
    result = tool_fail("--layout %s needs a movie of %d x %d; this one is %d x %d", layout_name((RoomLayout)layout),
                       LAYOUT_COLUMNS, layout_rows((RoomLayout)layout), movie_get_width(movie),
                       movie_get_height(movie));
  } else if (!video) {
    // frame_name only joins strings, so the slash has to be there; make_folder gets the path
    // without it.
    if (target.back() != '/') target += '/';
    if (!make_folder(target.substr(0, target.size() - 1), &error) ||
        write_frames(movie, target, (int)scale, layout, &error) != 0) {
      result = tool_fail("%s", error.c_str());
    }
  } else {
    const std::string frames = tool_temporary_name(target) + ".frames/";
    if (!make_folder(frames.substr(0, frames.size() - 1), &error) ||
        write_frames(movie, frames, (int)scale, layout, &error) != 0 ||
        encode_video(movie, frames, target, &error) != 0) {
      result = tool_fail("%s: %s", out, error.c_str());
    }
    // Done after success and failure alike, as the frames are of no use once encode_video has
    // returned.
    remove_folder(frames.substr(0, frames.size() - 1));
  }
  if (result == 0) printf("%s: %d frames of %d x %d pixels\n", out, movie_get_frame_count(movie),
                          movie_get_width(movie) * (int)scale, movie_get_height(movie) * (int)scale);
  movie_free(movie);
  return result;
}

int tool_template(int argc, char** argv) {
  const char* out = nullptr;
  const char* extra = nullptr;
  long scale = 1;
  int layout = -1;
  // The places for the movie and the output take OUT.png and a surplus name here, which is how a
  // second name is noticed.
  if (!export_options(argc, argv, &out, &extra, &scale, &layout)) return 1;
  if (extra != nullptr) return tool_fail("template takes one OUT.png; %s is one too many", extra);
  if (layout < 0) return tool_fail("template needs --layout stream or --layout slot");
  if (out == nullptr || !ends_with(out, ".png")) return tool_fail("template needs OUT.png");
  Picture p;
  picture_template((RoomLayout)layout, (int)scale, &p);
  std::string error;
  if (write_png(p, out, &error) != 0) return tool_fail("%s", error.c_str());
  return 0;
}
