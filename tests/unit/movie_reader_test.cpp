// The four movie readers on files written here: each case states the movie
// expected, and every case is also read by the plain reference readers, which
// must agree exactly (format, info, frames, durations, values).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "movie/movie.h"
#include "tests/reference/movie_reference.h"

namespace {

// What a load should give. With `none` set only the null result is tested and the other members
// are ignored. Otherwise `durations` needs one entry for each entry of `frames`, because check()
// indexes both with the same counter but compares only the length of `frames`.
struct Expected {
  bool none;
  int height, width, channels, max_value;
  std::vector<std::pair<std::string, std::string>> info;
  std::vector<int> durations;
  std::vector<std::vector<int>> frames;  // every value of each frame
};

Expected none() { return Expected{true, 0, 0, 0, 0, {}, {}, {}}; }

// One file to write and the movie it should give. `ext` picks the reference reader and ends the
// file name, and `content` is written byte for byte, so it may hold zero bytes and CR LF.
struct ReaderCase {
  const char* what;
  const char* ext;
  std::string content;
  Expected want;
};

// The process id keeps test processes running at the same time apart. Within one process the same
// `ext` gives the same path again, so a case has to be done with its file before the next one
// writes it. The suffix comes last because movie_load goes by the extension.
std::string temp_path(const char* ext) {
  return std::string("/tmp/velora_movie_test_") + std::to_string(getpid()) + ext;
}

// ASSERT_NE leaves the function with a plain return, which is why this helper returns void. Binary
// mode and the explicit size keep line ends and zero bytes as the case wrote them.
void write_file(const std::string& path, const std::string& content) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  fwrite(content.data(), 1, content.size(), f);
  fclose(f);
}

// The match is exact, so ".FLM" and ".txt" give null. That is the reference answer for the two
// cases where movie_load must refuse the extension.
Movie* reference_for(const char* ext, const char* name) {
  std::string e(ext);
  if (e == ".flm") return reference_load_lights(name);
  if (e == ".fmm") return reference_load_mini(name);
  if (e == ".fml") return reference_load_xml(name);
  if (e == ".bfm") return reference_load_binary(name);
  return nullptr;
}

// Loads the same file with the reader and with its reference, compares the two results, then
// compares the reader's movie with the values stated in the case. The second step catches a
// mistake that both readers share.
void check(const ReaderCase& c) {
  SCOPED_TRACE(c.what);
  std::string path = temp_path(c.ext);
  write_file(path, c.content);
  Movie* m = movie_load(path.c_str());
  Movie* ref = reference_for(c.ext, path.c_str());
  // Both loads are over here, so the file can go before any assertion below has a chance to return
  // early.
  unlink(path.c_str());
  // An empty string means agreement. This runs before the null test because two null movies have
  // to agree as well.
  EXPECT_EQ("", reference_compare(ref, m));
  if (c.want.none) {
    EXPECT_EQ(nullptr, m);
  } else if (m == nullptr) {
    ADD_FAILURE() << "no movie";
  } else {
    EXPECT_EQ(c.want.height, m->height);
    EXPECT_EQ(c.want.width, m->width);
    EXPECT_EQ(c.want.channels, m->channels);
    EXPECT_EQ(c.want.max_value, m->max_value);
    // ASSERT rather than EXPECT: the loop runs to the movie's count and would index past the end
    // of `want.info` if the sizes differed.
    ASSERT_EQ(c.want.info.size(), (size_t)m->info_count);
    for (int i = 0; i < m->info_count; i++) {
      EXPECT_EQ(c.want.info[i].first, m->info[i].name);
      EXPECT_EQ(c.want.info[i].second, m->info[i].value);
    }
    // Stops here on a different count for the same reason, since the loop indexes both `durations`
    // and `frames` of the expectation.
    ASSERT_EQ(c.want.frames.size(), (size_t)m->frame_count);
    for (int i = 0; i < m->frame_count; i++) {
      const MovieFrame* f = m->frames[i];
      EXPECT_EQ(c.want.durations[i], f->duration);
      // Copies the values as one flat run sized by the frame's own dimensions, so a frame of the
      // wrong size shows up as a vector of another length.
      std::vector<int> got(f->values, f->values + f->height * f->width * f->channels);
      EXPECT_EQ(c.want.frames[i], got) << "frame " << i;
    }
  }
  // Either pointer may be null here, which movie_free accepts.
  movie_free(m);
  movie_free(ref);
}

const char* FLM = ".flm";
const char* FMM = ".fmm";
const char* FML = ".fml";
const char* BFM = ".bfm";

// Movies of this kind have one channel and a maximum of 1. Height comes first here, while the
// header text gives width first: "3x2" is expected as lights(2, 3, ...).
Expected lights(int h, int w, std::vector<int> durations, std::vector<std::vector<int>> frames,
                std::vector<std::pair<std::string, std::string>> info = {}) {
  return Expected{false, h, w, 1, 1, info, durations, frames};
}

// Same order as lights(), but with a maximum of 255.
Expected mini(int h, int w, std::vector<int> durations, std::vector<std::vector<int>> frames,
              std::vector<std::pair<std::string, std::string>> info = {}) {
  return Expected{false, h, w, 1, 255, info, durations, frames};
}

TEST(MovieReader, LineFormats) {
  // Missing values are 0 and surplus rows are dropped: in a 6x2 movie "0110x11" gives 0 1 1 0 0 0.
  // Sizes are held to 1..1024, so "0x2000" becomes width 1 and height 1024, and durations to
  // 1..65535. Numbers follow the C prefixes and keep their low 8 bits: 010 is 8, 0x80 is 128, 300
  // is 44. The token 1234567890 splits into 1234567 and 890, which leave 135 and 122.
  const ReaderCase cases[] = {
      {"one frame", FLM, "# FlarionLights Movie 3x2\n@ 100\n010\n111\n", lights(2, 3, {100}, {{0, 1, 0, 1, 1, 1}})},
      {"header without blanks, blank lines, indented rows, CR LF", FLM,
       "\n\n#FlarionLightsMovie3x2\r\n\r\n @ 5\r\n\r\n   110\r\n\t011\r\n", lights(2, 3, {5}, {{1, 1, 0, 0, 1, 1}})},
      {"x must follow the width directly", FLM, "# FlarionLights Movie 18 x8\n@1\n1\n", none()},
      {"blank after the x is fine", FLM, "# FlarionLights Movie 2x 1\n@1\n11\n", lights(1, 2, {1}, {{1, 1}})},
      {"other header", FLM, "# FlarionMini Movie 2x1\n@1\n11\n", none()},
      {"row stops at another character", FLM, "# FlarionLights Movie 6x2\n@1\n0110x11\n1\n",
       lights(2, 6, {1}, {{0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0}})},
      {"durations clamp", FLM, "# FlarionLights Movie 1x1\n@ 0\n@ 100000\n@ -1\n",
       lights(1, 1, {1, 65535, 1}, {{0}, {0}, {0}})},
      {"rows before the first frame and beyond the height", FLM, "# FlarionLights Movie 2x1\n11\n@ 3\n01\n11\n",
       lights(1, 2, {3}, {{0, 1}})},
      {"header only gives a movie without frames", FLM, "# FlarionLights Movie 4x4\n", lights(4, 4, {}, {})},
      {"info lines", FLM,
       "# FlarionLights Movie 1x1\n# title = My Movie\n#author:someone\n# note: made by hand\n# no equals here\n"
       "# key =\nwhole next line\n# cr = value\r\n@ 1\n",
       lights(1, 1, {1}, {{0}},
              {{"title", "My Movie"}, {"author", "someone"}, {"note", "made by hand"}, {"key", "whole next line"},
               {"cr", "value"}})},
      {"sizes clamp", FLM, "# FlarionLights Movie 0x2000\n", lights(1024, 1, {}, {})},
      {"numbers", FMM, "# FlarionMini Movie 6x1\n@ 40\n255 0x80 010 7\t256 300\n",
       mini(1, 6, {40}, {{255, 128, 8, 7, 0, 44}})},
      {"a stray word starts a row", FMM, "# FlarionMini Movie 2x2\n@ 1\nFace\n1 2\n", mini(2, 2, {1}, {{0, 0, 1, 2}})},
      {"long tokens split at seven characters", FMM, "# FlarionMini Movie 3x1\n@ 1\n1234567890\n",
       mini(1, 3, {1}, {{1234567 & 0xFF, 890 & 0xFF, 0}})},
      {"hex and x forms", FMM, "# FlarionMini Movie 5x1\n@ 1\n0X1f 0x x5 1x2\n", mini(1, 5, {1}, {{31, 0, 0, 0, 0}})},
      {"upper-case extension is not read", ".FLM", "# FlarionLights Movie 3x2\n@ 100\n", none()},
      {"unknown extension", ".txt", "# FlarionLights Movie 3x2\n@ 100\n", none()},
  };
  for (const ReaderCase& c : cases) check(c);
}

// High byte first. Bits above the low 16 are lost in the casts, so be32 has to split its value
// into halves: be32(24) gives the bytes 0, 0, 0, 24.
std::string be16(unsigned v) { return std::string{(char)(v >> 8), (char)(v & 0xFF)}; }
std::string be32(unsigned v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// Builds 24 bytes: 4 of magic, four 16-bit fields, 8 zero bytes and the 32-bit data offset. An
// `offset` of 24 therefore means the data follows at once, and each subheader placed between has
// to add its own length to it.
std::string bfm_header(unsigned h, unsigned w, unsigned c, unsigned max, unsigned offset) {
  return std::string("\x23\x54\x26\x66", 4) + be16(h) + be16(w) + be16(c) + be16(max) + std::string(8, '\0') +
         be32(offset);
}

TEST(MovieReader, XmlFormat) {
  // Each value takes bits / 4 hex digits and keeps the low 8 bits: at 12 bits, FFF010 gives 255
  // and 16. With five digits, 12345 and 67890 leave 0x45 and 0x90. Values are then cut to the
  // maximum, so F at 1 bit becomes 1. Without `bits` the maximum is 15. A frame without a duration
  // gets 1, "<frameset " counts as a frame, and "<row >" is not taken as a row.
  const ReaderCase cases[] = {
      {"one frame", FML, "<?xml version=\"1.0\"?><flm width=\"2\" height=\"1\" channels=\"1\" bits=\"8\">"
                         "<frame duration=\"40\"><row>FF80</row></frame></flm>",
       Expected{false, 1, 2, 1, 255, {}, {40}, {{255, 128}}}},
      {"4 and 12 bits", FML,
       "<flm width=\"3\" height=\"2\" bits=\"4\"><frame duration=\"1\"><row>F0A</row></frame></flm>"
       "<flm width=\"2\" height=\"1\" bits=\"12\">",
       Expected{false, 2, 3, 1, 15, {}, {1}, {{15, 0, 10, 0, 0, 0}}}},
      {"12 bits keep the low 8", FML,
       "<flm width=\"2\" height=\"1\" bits=\"12\"><frame duration=\"2\"><row>FFF010</row></frame>",
       Expected{false, 1, 2, 1, 255, {}, {2}, {{255, 16}}}},
      {"a blank ends the row", FML,
       "<flm width=\"2\" height=\"1\" channels=\"3\" bits=\"8\"><frame duration=\"1\"><row>FF0000 00FF00</row>",
       Expected{false, 1, 2, 3, 255, {}, {1}, {{255, 0, 0, 0, 0, 0}}}},
      {"header elements", FML,
       "<flm width=\"1\" height=\"1\"><title>My Movie</title><description>year = 2004</description>"
       "<description>A nice clip</description><creator>c</creator><author>a&amp;b</author><email>e</email>"
       "<url>u</url><title></title><titles>t</titles>",
       Expected{false, 1, 1, 1, 15,
                {{"title", "My Movie"}, {"year", "2004"}, {"description", "A nice clip"}, {"creator", "c"},
                 {"author", "a&amp;b"}, {"email", "e"}, {"url", "u"}},
                {},
                {}}},
      {"no root tag", FML, "<film width=\"1\" height=\"1\"><frame duration=\"1\"><row>1</row>", none()},
      {"missing duration, rows before a frame, rows beyond the height, frameset", FML,
       "<flm width=\"1\" height=\"1\"><row>5</row><frame x><row>7</row><row>8</row><frameset duration=\"9\">"
       "<row >3</row><row>2",
       Expected{false, 1, 1, 1, 15, {}, {1, 9}, {{7}, {2}}}},
      {"frame and root tags without attributes are not recognised", FML,
       "<flm><flm height=\"1\" width=\"2\"><frame><row>12</row><frame d><row>34</row>",
       Expected{false, 1, 2, 1, 15, {}, {1}, {{3, 4}}}},
      {"an element prefix stays consumed", FML,
       "<flm height=\"1\" width=\"1\"><frame duration=\"3\"><emailrow>6</row>", Expected{false, 1, 1, 1, 15, {}, {3}, {{6}}}},
      {"bits 1, values above the maximum", FML, "<flm height=\"1\" width=\"3\" bits=\"1\"><frame duration=\"1\"><row>01F",
       Expected{false, 1, 3, 1, 1, {}, {1}, {{0, 1, 1}}}},
      {"bits near 2^32 read five digits", FML,
       "<flm height=\"1\" width=\"2\" bits=\"4294967293\"><frame duration=\"1\"><row>1234567890AB"
       "<flm height=\"1\" width=\"2\" bits=\"-1\">",
       Expected{false, 1, 2, 1, 255, {}, {1}, {{0x45, 0x90}}}},
      {"bits -1 reads as unsigned: five digits", FML,
       "<flm height=\"1\" width=\"2\" bits=\"-1\"><frame duration=\"1\"><row>ABCDEF0123",
       Expected{false, 1, 2, 1, 255, {}, {1}, {{0xDE, 0x23}}}},
      {"no bits limit on the digits", FML, "<flm height=\"1\" width=\"2\" bits=\"0\"><frame duration=\"1\"><row>123",
       Expected{false, 1, 2, 1, 1, {}, {1}, {{1, 0}}}},
  };
  for (const ReaderCase& c : cases) check(c);
}

TEST(MovieReader, BinaryFormat) {
  // Each record is a 2-byte duration and 2 x 3 value bytes. The escapes are octal, so \10 to \14
  // are the values 8 to 12.
  std::string two = bfm_header(2, 3, 1, 255, 24) + "frms" + be16(100) + std::string("\1\2\3\4\5\6", 6) + be16(100) +
                    std::string("\7\10\11\12\13\14", 6);
  std::string bad_magic = two;
  bad_magic[3] = 0x67;
  std::string bad_marker = two;
  // The header is 24 bytes long, so index 24 is the first letter of the "frms" marker.
  bad_marker[24] = 'F';
  // The length field counts the whole subheader: 4 for the tag, 2 for the length and 18 for the
  // two zero-terminated strings make 24. The explicit 18 keeps the zero bytes, at which a plain
  // literal would be cut.
  std::string info = std::string("info") + be16(24) + std::string("title\0Hello movie\0", 18);
  // Also 18 bytes, but the value has no closing zero. The expected movie lists only one info
  // entry, so this one must be dropped.
  std::string broken_info = std::string("info") + be16(24) + std::string("title\0Hello movie!", 18);
  std::string other = std::string("abcd") + be16(8) + "zz";
  // Claims a length of 3, less than its own 6-byte head. Reading must still go on after the head.
  std::string short_len = std::string("info") + be16(3);
  // The subheader case has its data at 24 + 24 + 24 + 8 + 6 = 86. Its duration 0 becomes 1, its
  // value 200 (\310) is cut to 15, and the lone "x" at the end is no full record. In the next case
  // "abcd" claims 100 bytes, past the offset 36, so "info" is read at 30 and the marker found at
  // 36. A row of 2000 bytes is consumed whole though 1024 are kept. With height 0 a record is just
  // its duration, yet its frame has one row of zeros.
  const ReaderCase cases[] = {
      {"two frames", BFM, two, Expected{false, 2, 3, 1, 255, {}, {100, 100}, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}}},
      {"wrong magic", BFM, bad_magic, none()},
      {"wrong marker", BFM, bad_marker, none()},
      {"short header", BFM, two.substr(0, 20), none()},
      {"subheaders", BFM,
       bfm_header(1, 1, 1, 15, 24 + 24 + 24 + 8 + 6) + info + broken_info + other + short_len + "frms" + be16(0) +
           "\310" + be16(0xFFFF) + "\3" + "x",
       Expected{false, 1, 1, 1, 15, {{"title", "Hello movie"}}, {1, 65535}, {{15}, {3}}}},
      {"a subheader past the data offset is not skipped: the next one is read right after its head", BFM,
       bfm_header(1, 1, 1, 255, 36) + "abcd" + be16(100) + "info" + be16(6) + "frms" + be16(2) + "\5",
       Expected{false, 1, 1, 1, 255, {}, {2}, {{5}}}},
      {"wide header: rows consumed, only 1024 columns kept", BFM,
       bfm_header(1, 2000, 1, 255, 24) + "frms" + be16(5) + std::string(1024, '\1') + std::string(976, '\2'),
       Expected{false, 1, 1024, 1, 255, {}, {5}, {std::vector<int>(1024, 1)}}},
      {"zero dimensions", BFM, bfm_header(0, 4, 1, 255, 24) + "frms" + be16(7) + be16(8),
       Expected{false, 1, 4, 1, 255, {}, {7, 8}, {{0, 0, 0, 0}, {0, 0, 0, 0}}}},
      {"a record larger than the file: no frames", BFM, bfm_header(1024, 1024, 16, 255, 24) + "frms" + be16(1) + "abc",
       Expected{false, 1024, 1024, 16, 255, {}, {}, {}}},
  };
  for (const ReaderCase& c : cases) check(c);
}

// A few kilobytes asking for a thousand frames of a mebibyte: the bound stops
// the frames at what the file can justify, and a real long movie loads whole.
TEST(MovieReader, SmallFileCannotAskForGigabytes) {
  std::string text = "# FlarionLights Movie 1024x1024\n";
  for (int i = 0; i < 1000; i++) text += "@ 1\n";
  std::string path = temp_path(".flm");
  write_file(path, text);
  Movie* m = movie_load(path.c_str());
  ASSERT_NE(nullptr, m);
  // A frame takes 1 MiB and the base allowance is 64 MiB. The file has 32 + 4000 = 4032 bytes,
  // which at 64 bytes each add 258048, too little for a 65th frame.
  EXPECT_EQ(64, m->frame_count);
  movie_free(m);
  unlink(path.c_str());

  // Records of no values (height 0) still make frames of 1 x 1024 x 16 values:
  // 2 bytes of file each. Frame k (from 1) fits while 16384 k <= 64 MiB + 64 (28 + 2 k),
  // so reading ends after frame 4128.
  std::string empty = bfm_header(0, 1024, 16, 255, 24) + "frms";
  for (int i = 0; i < 10000; i++) empty += be16(5);
  path = temp_path(".bfm");
  write_file(path, empty);
  m = movie_load(path.c_str());
  Movie* ref = reference_load_binary(path.c_str());
  EXPECT_EQ("", reference_compare(ref, m));
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(4128, m->frame_count);
  movie_free(m);
  movie_free(ref);

  // A frame takes 368 x 112 = 41216 bytes, so 2000 of them need about 82 million. The base
  // allowance alone would end at frame 1628; the rest has to come from the size of the file.
  std::string record = be16(40) + std::string(368 * 112, '\x80');
  std::string bfm = bfm_header(112, 368, 1, 255, 24) + "frms";
  for (int i = 0; i < 2000; i++) bfm += record;
  // The same path as the file of empty records above, which is overwritten here and removed at the
  // end of the test.
  path = temp_path(".bfm");
  write_file(path, bfm);
  m = movie_load(path.c_str());
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(2000, m->frame_count);
  movie_free(m);
  unlink(path.c_str());
}

TEST(MovieReader, NamesThatAreNotMovies) {
  EXPECT_EQ(nullptr, movie_load(nullptr));
  EXPECT_EQ(nullptr, movie_load(".flm"));
  EXPECT_EQ(nullptr, movie_load("/no/such/file.flm"));
  // An endless device and a directory. Neither name has a movie extension, so the four loaders are
  // called directly.
  for (const char* special : {"/dev/zero", "/tmp"}) {
    EXPECT_EQ(nullptr, movie_load_lights(special));
    EXPECT_EQ(nullptr, movie_load_mini(special));
    EXPECT_EQ(nullptr, movie_load_xml(special));
    EXPECT_EQ(nullptr, movie_load_binary(special));
  }
  // Opening a fifo for reading normally blocks until a writer appears, and there is none here. A
  // loader that simply opened the name would hang the test instead of failing it.
  std::string fifo = temp_path(".fml");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  EXPECT_EQ(nullptr, movie_load(fifo.c_str()));
  unlink(fifo.c_str());
}

}  // namespace

// A record buffer that cannot be allocated fails the load instead of giving a
// movie without frames. The file is sparse: a header asking for records of 4 GiB
// and one such record of holes; a child under a 1 GiB address-space limit loads it.
TEST(MovieReader, RecordBufferThatCannotBeHadFailsTheLoad) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator aborts instead of returning null";
#else
  std::string path = temp_path("_huge.bfm");
  write_file(path, bfm_header(65535, 65535, 1, 255, 24) + "frms");
  // The record is a 2-byte duration and 4294836225 values. The LL suffix matters, as the product
  // does not fit a 32-bit int.
  const long long record = 2 + 65535LL * 65535LL;
  // The 28 bytes are the header and the marker. Extending the file makes the record really
  // present, reading as zeros; without it this would be the case of a record larger than the file,
  // which gives a movie without frames.
  ASSERT_EQ(0, truncate(path.c_str(), (off_t)(28 + record)));
  // The limit is set in a child so that it does not stay in force for the tests that run later in
  // this process.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit = {1LL << 30, 1LL << 30};
    setrlimit(RLIMIT_AS, &limit);
    Movie* m = movie_load(path.c_str());
    // _exit skips the exit handlers and stream flushing the child inherited from the test program.
    // The exit code is the only result handed back to the parent.
    _exit(m == nullptr ? 0 : (m->frame_count == 0 ? 1 : 2));
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  unlink(path.c_str());
  // A child killed by a signal has no exit code, so this has to hold before WEXITSTATUS is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "1: a movie without frames, 2: frames read";
#endif
}
