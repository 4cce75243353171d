// Why a load failed: every reader records its own reason, and each reason is
// provoked here by a real file (ImageMagick's default BMP, a JPEG given to the
// BMP reader, an upper-case movie extension, a folder, a missing or unreadable
// file, ...).
#include "command/script.h"
#include "image/image.h"
#include "movie/movie.h"
#include "platform/load_reason.h"
#include "picture_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// One temporary folder serves the whole suite: SetUpTestSuite creates and fills it, at() builds
// every path from it, and TearDownTestSuite removes it. The folder itself also stands in for a
// picture or a script in two failure cases.
std::string dir;

std::string at(const std::string& name) { return dir + "/" + name; }

// Writes by length, not up to a zero byte, so the binary movies with embedded zeros arrive whole.
// A failed assertion leaves only this function; the caller carries on.
void write_file(const std::string& name, const std::string& bytes) {
  FILE* f = fopen(at(name).c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

void run(const std::string& command) { ASSERT_EQ(system(command.c_str()), 0) << command; }

typedef std::function<bool(const char*)> Load;  // true when the load succeeded

// The pixel pointer starts null so that free() has a defined value even when the reader fails
// before setting it. The size is of no interest here, only whether the load succeeded.
bool load_bmp(const char* name) {
  int w, h;
  unsigned char* p = nullptr;
  int ok = image_read_bmp(name, &w, &h, &p);
  free(p);
  return ok != 0;
}

bool load_jpeg(const char* name) {
  int w, h;
  unsigned char* p = nullptr;
  int ok = image_read_jpeg(name, &w, &h, &p);
  free(p);
  return ok != 0;
}

// movie_free also gets the null pointer of a failed load, so both outcomes take the same path.
bool load_movie(const char* name) {
  Movie* m = movie_load(name);
  movie_free(m);
  return m != nullptr;
}

// Pending lines count towards the length limit, so they are cleared first and a row's result does
// not depend on earlier scripts. The test of the limit calls script_append_file directly, because
// there the lines must pile up.
bool load_script(const char* name) {
  script_clear_pending();
  return script_append_file(name) >= 0;
}

class LoadReason : public ::testing::Test {
 protected:
  // The order matters: every converted picture comes from g.png, photo.bmp is a copy of photo.jpg,
  // and cut.bmp is the head of good.bmp.
  static void SetUpTestSuite() {
    dir = picture_temp_dir();
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);  // so that only the file itself is unreadable
    run("convert -size 16x8 gradient:red-blue " + at("g.png"));
    run("convert " + at("g.png") + " " + at("default.bmp"));  // ImageMagick's default: 124-byte header
    run("convert " + at("g.png") + " BMP3:" + at("good.bmp"));
    run("convert " + at("g.png") + " -type palette -compress RLE BMP3:" + at("rle.bmp"));
    run("convert " + at("g.png") + " " + at("photo.jpg"));
    run("cp " + at("photo.jpg") + " " + at("photo.bmp"));
    // 100 bytes keep the 54 bytes of headers and leave 46 bytes of pixels, less than one 48-byte
    // row of 16 pixels at 24 bits. The headers stay valid, so only the missing pixels can be the
    // cause.
    run("head -c 100 " + at("good.bmp") + " > " + at("cut.bmp"));
    run("mkdir " + at("folder.fmm"));
    // The header is well formed here, which leaves the upper-case extension as the only reason to
    // refuse the file.
    write_file("clip.FMM", "# FlarionMini Movie 2x1\n@ 100\n1 2\n");
    write_file("clip.fmm", "\n# FlarionMini Movie 2 x1\n@ 100\n1 2\n");
    write_file("clip.fml", "<?xml version=\"1.0\"?>\n<film width=\"2\" height=\"1\"></film>\n");
    // The last letter differs from the "#T&f" of marker.bfm; the four characters are the bytes 23
    // 54 26 67 quoted in the expected reason.
    write_file("magic.bfm", "#T&g" + std::string(20, '\0'));
    // A whole header, frame data offset 24, and no "frms" there.
    write_file("marker.bfm", std::string("#T&f\0\1\0\1\0\1\0\xff", 12) + std::string(8, '\0') +
                                 std::string("\0\0\0\x18", 4) + "frmz");
    // A 24-bit BMP header that claims 10000 x 10000 pixels.
    Bytes big(54, 0);
    big[0] = 'B';
    big[1] = 'M';
    // Pixels would start at 54, after 14 + 40 bytes of headers, but the file ends there. The size
    // must therefore be refused before any pixel is read, or the reason would be a file cut short.
    picture_put32(big, 10, 54);
    picture_put32(big, 14, 40);
    picture_put32(big, 18, 10000);
    picture_put32(big, 22, 10000);
    big[26] = 1;
    big[28] = 24;
    write_file("huge.bmp", std::string(big.begin(), big.end()));
    write_file("locked.bmp", "BM");
    ASSERT_EQ(chmod(at("locked.bmp").c_str(), 0), 0);
  }
  static void TearDownTestSuite() {
    script_free();
    picture_remove_dir(dir);
  }
};

TEST_F(LoadReason, EveryFailureNamesItsCause) {
  const struct {
    const char* what;
    Load load;
    std::string name;
    const char* reason;  // the start of the recorded reason
    const char* detail;  // a part that must follow, or ""
  } cases[] = {
      {"JPEG given to the BMP reader", load_bmp, at("photo.bmp"), "not a BMP file (it is a JPEG file", "ImageJpg"},
      {"ImageMagick's default BMP", load_bmp, at("default.bmp"), "a 24-bit BMP with a 124-byte (version 5) info header",
       "ImageMagick writes the right kind with BMP3:"},
      {"RLE-compressed BMP", load_bmp, at("rle.bmp"), "a 8-bit RLE8-compressed BMP with a 40-byte info header", "BMP3:"},
      {"BMP cut short", load_bmp, at("cut.bmp"), "damaged BMP file (it ends inside its pixels)", ""},
      {"BMP over the size limit", load_bmp, at("huge.bmp"), "the picture's size, 10000 x 10000 pixels, is over the limit",
       ""},
      {"BMP given to the JPEG reader", load_jpeg, at("good.bmp"), "not a JPEG file, or a damaged one (libjpeg: ",
       "Not a JPEG file"},
      {"missing picture", load_bmp, at("nothing.bmp"), "no such file", ""},
      {"missing picture, relative name", load_jpeg, "nothing.jpg",
       "no such file (relative names are taken from the working directory /", ""},
      {"folder as a picture", load_jpeg, dir, "not a regular file (a folder)", ""},
      {"no name", load_bmp, "", "no file name given", ""},
      {"upper-case movie extension", load_movie, at("clip.FMM"), "unknown movie extension \".FMM\"",
       ".flm, .fmm, .fml and .bfm, in lower case"},
      {"folder as a movie", load_movie, at("folder.fmm"), "not a regular file (a folder)", ""},
      {"movie name of four characters", load_movie, ".fmm", "the name \".fmm\" is too short", ""},
      {"movie name of two characters", load_movie, "ab", "the name \"ab\" is too short", ""},
      {"movie header with a blank before the x", load_movie, at("clip.fmm"),
       "line 2 is not the header \"# FlarionMini Movie <width>x<height>\": \"# FlarionMini Movie 2 x1\"", ""},
      {"XML movie without its root", load_movie, at("clip.fml"), "no root tag <flm ...>", ""},
      {"binary movie with a wrong magic", load_movie, at("magic.bfm"), "at offset 0: the magic is 23 54 26 67", ""},
      {"binary movie without its marker", load_movie, at("marker.bfm"),
       "at offset 24 (the frame data offset): 66 72 6D 7A instead of the \"frms\" marker", ""},
      {"missing script", load_script, at("nothing.ini"), "no such file", ""},
      {"folder as a script", load_script, dir, "not a regular file (a folder)", ""},
  };
  for (const auto& c : cases) {
    // A reader that fails without recording anything would leave this text in place and miss the
    // expected start.
    load_reason_set("stale reason of an earlier load");
    EXPECT_FALSE(c.load(c.name.c_str())) << c.what;
    const std::string reason = load_reason();
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test.
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.what << ": " << reason;
    // The detail may stand anywhere in the reason; an empty one is found at position 0, so those
    // rows check the prefix alone.
    EXPECT_NE(reason.find(c.detail), std::string::npos) << c.what << ": " << reason;
  }
}

// A load that works must also wipe the reason of an earlier failure, or a caller would report a
// stale cause.
TEST_F(LoadReason, ASuccessfulLoadLeavesNoReason) {
  load_reason_set("stale");
  EXPECT_TRUE(load_bmp(at("good.bmp").c_str()));
  EXPECT_STREQ(load_reason(), "");
}

// Root reads every file whatever its mode, so the unreadable file is read by a
// child that has given up root; without root the test runs as it is.
TEST_F(LoadReason, UnreadableFileIsPermissionDenied) {
  // The reason is recorded in the child's own memory, which the parent does not see after fork, so
  // it travels back through a pipe.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    // The group goes first: once the user id is given up, the process no longer has the right to
    // change its group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    load_bmp(at("locked.bmp").c_str());
    const char* reason = load_reason();
    ssize_t n = write(fds[1], reason, strlen(reason));
    // _exit skips the exit handlers and the rest of the test run, so the child does not go on into
    // the suite's teardown and remove the shared folder.
    _exit(n < 0 ? 3 : 0);
  }
  // With the parent's copy of the write end closed, read returns 0 if the child exits without
  // writing; otherwise it would wait for ever.
  close(fds[1]);
  // Zero-filled and read one byte short, the buffer is a terminated string whatever read returns.
  char buf[256] = {0};
  ssize_t n = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not drop root";
  EXPECT_GT(n, 0);
  EXPECT_STREQ(buf, "permission denied");
}

TEST_F(LoadReason, ScriptBeyondTheLimitIsTooLong) {
  script_clear_pending();
  std::string big(1000, 'x');
  std::string text;
  // 1100 lines of 1001 bytes make 1,101,100 bytes. One copy still fits and a second, 2,202,200 in
  // all, does not, so the limit has to lie between the two for the test to hold.
  for (int i = 0; i < 1100; i++) text += big + "\n";
  write_file("big.ini", text);
  ASSERT_GE(script_append_file(at("big.ini").c_str()), 0);
  EXPECT_LT(script_append_file(at("big.ini").c_str()), 0);
  EXPECT_EQ(std::string(load_reason()).rfind("too long a script: the lines still to run already hold ", 0), 0u)
      << load_reason();
  // The first copy is still pending; dropping it keeps it out of later tests.
  script_clear_pending();
}

}  // namespace
