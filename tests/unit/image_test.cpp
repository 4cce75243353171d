// BMP and JPEG readers: exact cases from BMP files built byte by byte, and files
// made by ImageMagick and libjpeg-turbo's tools (tools/make_image_fixtures.sh),
// checked against what convert and djpeg decode from the same files.
#include "image/image.h"
#include "platform/load_reason.h"
#include "picture_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes or generates picture files, runs a reader on each and checks the status, size and pixel
// bytes it hands back. Hand-made BMPs go from a BmpSpec through make_bmp and bmp_from to
// read_with, while tool-made files are already in the shared directory and are compared with
// another decoder's output by expect_same_as_rgb. That directory is created once before the
// suite's tests and removed after them, so file names are shared between tests. A successful read
// leaves a pixel block that the test must free; expected failures go through expect_failed
// instead.
struct Picture {
  int ok;
  int width;
  int height;
  unsigned char* pixels;
};

// The size and pixel fields start uninitialised, so what a caller sees after a failed read is only
// what the reader itself stored. expect_failed depends on this: the -1, -1 and null it looks for
// must come from the reader.
Picture read_with(ImageReader reader, const std::string& name) {
  Picture p;
  p.ok = reader(name.c_str(), &p.width, &p.height, &p.pixels);
  return p;
}

// Failure means all four outputs together, not just a zero status. The free does nothing for the
// expected null and releases the block if a read succeeds when it should not.
void expect_failed(const Picture& p, const std::string& what) {
  EXPECT_EQ(p.ok, 0) << what;
  EXPECT_EQ(p.width, -1) << what;
  EXPECT_EQ(p.height, -1) << what;
  EXPECT_EQ(p.pixels, nullptr) << what;
  free(p.pixels);
}

// A failed ASSERT returns from this helper only, not from the test that called it. Empty data
// skips the write but still creates a file of zero bytes, which the shortest truncation case uses.
void write_file(const std::string& name, const Bytes& data) {
  FILE* f = fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr) << name;
  if (!data.empty()) fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

// Low byte first, as BMP stores its numbers. The bytes must already exist in b, since indexing
// does not grow the vector.
void put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = v & 0xff;
  b[at + 1] = (v >> 8) & 0xff;
}

void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = (v >> (8 * i)) & 0xff;
}

// A BMP with a 40-byte info header. Rows are given in stored order without
// padding; the builder pads each to 4 bytes. Fields can be overridden to make
// the broken forms.
struct BmpSpec {
  int32_t width = 0;
  // A negative value means the rows are stored top-down; the reader must report the positive
  // height.
  int32_t height = 0;
  int bits = 24;
  // With 8 bits per pixel, 0 stands for the full 256 entries, so the palette must then hold that
  // many.
  uint32_t colours_used = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<Bytes> rows;
  // Changes only the number stored in the file; make_bmp still lays out 54 header bytes whatever
  // is set here.
  uint32_t header_size = 40;
  int planes = 1;
  uint32_t compression = 0;
  size_t gap = 0;  // junk bytes between the palette and the pixel data
};

// Lays out 14 + 40 header bytes, then palette, gap and rows, and fills in the two fields that
// depend on lengths once those are known. Nothing checks that the parts agree with each other,
// which lets a test declare 8192 x 8192 and supply six pixels.
Bytes make_bmp(const BmpSpec& s) {
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 14, s.header_size);
  put32(b, 18, (uint32_t)s.width);
  put32(b, 22, (uint32_t)s.height);
  put16(b, 26, s.planes);
  put16(b, 28, s.bits);
  put32(b, 30, s.compression);
  put32(b, 46, s.colours_used);
  for (uint32_t c : s.palette) {
    b.push_back(c & 0xff);
    b.push_back((c >> 8) & 0xff);
    b.push_back((c >> 16) & 0xff);
    b.push_back(0x5a);  // reserved byte, must not reach the picture
  }
  for (size_t i = 0; i < s.gap; i++) b.push_back(0xee);
  // Must come after the palette and gap and before the rows, when the size of b is exactly where
  // the pixels begin. With no palette and a gap of 37 it stores 91.
  put32(b, 10, (uint32_t)b.size());
  for (const Bytes& row : s.rows) {
    b.insert(b.end(), row.begin(), row.end());
    // The outer % 4 turns a pad of 4 into 0 for rows that already fit: 9 bytes get 3 more, 12 get
    // none. The filler is not zero, so padding copied from the file would differ from the zeros
    // expected in the picture.
    for (size_t pad = (4 - row.size() % 4) % 4; pad > 0; pad--) b.push_back(0xcc);
  }
  put32(b, 2, (uint32_t)b.size());
  return b;
}

// The 3 x 2 picture every exact 24-bit case uses, as stored bottom-up.
const Bytes BOTTOM_ROW = {1, 2, 3, 4, 5, 6, 7, 8, 9};
const Bytes TOP_ROW = {11, 12, 13, 14, 15, 16, 17, 18, 19};

// Rows are listed in stored order, so the bottom one comes first while height is positive. Tests
// change single fields of the returned copy.
BmpSpec picture_3x2() {
  BmpSpec s;
  s.width = 3;
  s.height = 2;
  s.rows = {BOTTOM_ROW, TOP_ROW};
  return s;
}

class ImageFiles : public ::testing::Test {
 protected:
  // Stays empty until mkdtemp has succeeded, which is how the teardown knows whether there is
  // anything to remove.
  static std::string dir;

  static void SetUpTestSuite() {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/velora_image_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    std::string command = std::string("bash ") + VELORA_SOURCE_DIR + "/tools/make_image_fixtures.sh " + dir;
    ASSERT_EQ(system(command.c_str()), 0) << command;
  }

  static void TearDownTestSuite() {
    if (!dir.empty()) {
      EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
    }
  }

  static std::string path(const std::string& name) { return dir + "/" + name; }

  // Writing replaces any earlier file of the same name, so loops can reuse one name for all their
  // cases.
  static Picture bmp_from(const std::string& name, const Bytes& data) {
    write_file(path(name), data);
    return read_with(image_read_bmp, path(name));
  }

  // What ImageMagick decodes from a file, as top-first rows of red, green, blue.
  static Bytes convert_rgb(const std::string& name) {
    return picture_command_output("convert " + path(name) + " -depth 8 rgb:-");
  }

  // What djpeg decodes from a JPEG with RGB output, without the PPM header.
  static Bytes djpeg_rgb(const std::string& name, int* width, int* height) {
    // Asking for RGB makes djpeg write three components for grey files too, so the P6 header
    // parsed below fits them all.
    Bytes ppm = picture_command_output("djpeg -rgb -pnm " + path(name) + " 2>/dev/null");
    int maxval = 0, used = 0;
    // %n stores how many characters were consumed but is not counted in the result, so a complete
    // header gives 3 and not 4.
    if (sscanf((const char*)ppm.data(), "P6 %d %d %d%n", width, height, &maxval, &used) != 3) return Bytes();
    // The extra 1 skips the single whitespace byte that separates the header from the pixels.
    return Bytes(ppm.begin() + used + 1, ppm.end());
  }
};

std::string ImageFiles::dir;

// Compares a picture with top-first unpadded RGB rows.
void expect_same_as_rgb(const Picture& p, const Bytes& rgb, const std::string& what) {
  ASSERT_EQ(p.ok, 1) << what;
  // Has to hold before the loop, because rgb is indexed from the picture's own width and height.
  // The cast makes the product a size_t rather than an int.
  ASSERT_EQ(rgb.size(), (size_t)p.width * p.height * 3) << what;
  long stride = image_stride(p.width);
  // Counting the differences gives one message for each picture instead of one for each wrong
  // pixel.
  int wrong = 0;
  for (int y = 0; y < p.height; y++) {
    for (int x = 0; x < p.width; x++) {
      const unsigned char* got = p.pixels + y * stride + 3 * x;
      const unsigned char* want = rgb.data() + (y * p.width + x) * 3;
      // The picture holds blue, green, red and the reference red, green, blue, so the outer two
      // bytes are compared crosswise.
      if (got[0] != want[2] || got[1] != want[1] || got[2] != want[0]) wrong++;
    }
  }
  EXPECT_EQ(wrong, 0) << what << ": pixels differing";
}

// Width 5 needs 15 bytes and gets 16; width 70 needs 210 and gets 212. The largest int width needs
// 6442450941 bytes, rounded to 6442450944, which shows that the product must not be computed in 32
// bits.
TEST(ImageStride, RoundsThreeBytesPerPixelUpToFour) {
  const struct {
    int width;
    long stride;
  } cases[] = {{0, 0}, {1, 4}, {3, 12}, {4, 12}, {5, 16}, {70, 212}, {1024, 3072}, {0x7fffffff, 6442450944L}};
  for (const auto& c : cases) EXPECT_EQ(image_stride(c.width), c.stride) << c.width;
}

TEST_F(ImageFiles, Bmp24BottomUpPutsLastStoredRowFirst) {
  Bytes file = make_bmp(picture_3x2());
  ASSERT_EQ(file.size(), 54u + 2 * 12);
  Picture p = bmp_from("b24.bmp", file);
  ASSERT_EQ(p.ok, 1);
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.height, 2);
  EXPECT_EQ(image_stride(p.width), 12);
  // Rows come out top first, each 9 pixel bytes followed by 3 zeros. The file's own padding is
  // 0xcc, so these zeros cannot have been copied from it.
  Bytes want = TOP_ROW;
  want.insert(want.end(), {0, 0, 0});
  want.insert(want.end(), BOTTOM_ROW.begin(), BOTTOM_ROW.end());
  want.insert(want.end(), {0, 0, 0});
  EXPECT_EQ(Bytes(p.pixels, p.pixels + 24), want);
  free(p.pixels);
}

// The same picture stored in the other order with height -2 must give the same 24 bytes, padding
// included, and a reported height of 2.
TEST_F(ImageFiles, Bmp24TopDownGivesTheSamePicture) {
  BmpSpec s = picture_3x2();
  s.height = -2;
  s.rows = {TOP_ROW, BOTTOM_ROW};
  Picture top = bmp_from("b24_top.bmp", make_bmp(s));
  Picture bottom = bmp_from("b24_bottom.bmp", make_bmp(picture_3x2()));
  ASSERT_EQ(top.ok, 1);
  ASSERT_EQ(bottom.ok, 1);
  EXPECT_EQ(top.width, 3);
  EXPECT_EQ(top.height, 2);
  EXPECT_EQ(Bytes(top.pixels, top.pixels + 24), Bytes(bottom.pixels, bottom.pixels + 24));
  free(top.pixels);
  free(bottom.pixels);
}

TEST_F(ImageFiles, Bmp8ColoursUsedZeroReadsAFullPalette) {
  BmpSpec s;
  s.bits = 8;
  s.width = 2;
  s.height = 1;
  s.colours_used = 0;
  // Each channel follows the index differently, so a wrong entry or swapped channel shows. Entry 0
  // is red 0, green 255, blue 0x55, and entry 255 is red 255, green 0, blue 0xaa.
  for (uint32_t i = 0; i < 256; i++) s.palette.push_back(i << 16 | (255 - i) << 8 | (i ^ 0x55));
  s.rows = {{0, 255}};
  Picture p = bmp_from("p8_256.bmp", make_bmp(s));
  ASSERT_EQ(p.ok, 1);
  EXPECT_EQ(p.width, 2);
  EXPECT_EQ(p.height, 1);
  EXPECT_EQ(Bytes(p.pixels, p.pixels + 6), (Bytes{0x55, 255, 0, 255 ^ 0x55, 0, 255}));
  free(p.pixels);
}

// With two entries, indices 0 and 1 are valid and 2 is the first one outside. A single bad index
// must fail the whole read, even though the size and palette are the same as in the good file.
TEST_F(ImageFiles, Bmp8IndexMustLieInsideThePalette) {
  BmpSpec s;
  s.bits = 8;
  s.width = 3;
  s.height = 2;
  s.colours_used = 2;
  s.palette = {0x102030, 0xa0b0c0};
  s.rows = {{1, 0, 1}, {0, 0, 1}};
  Picture p = bmp_from("p8_2.bmp", make_bmp(s));
  ASSERT_EQ(p.ok, 1);
  const unsigned char want[] = {0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0xc0, 0xb0, 0xa0, 0, 0, 0,
                                0xc0, 0xb0, 0xa0, 0x30, 0x20, 0x10, 0xc0, 0xb0, 0xa0, 0, 0, 0};
  EXPECT_EQ(Bytes(p.pixels, p.pixels + 24), Bytes(want, want + 24));
  free(p.pixels);

  s.rows = {{1, 0, 1}, {0, 2, 1}};
  expect_failed(bmp_from("p8_2_bad.bmp", make_bmp(s)), "index 2 of 2 entries");
}

// The pixels start at 54 + 37 = 91 in the first file and at 54 + 4 + 100 = 158 in the second. A
// reader that took them straight after the header or palette would pick up the 0xee filler.
TEST_F(ImageFiles, BmpPixelsAreReadFromTheirOffsetPastAGap) {
  BmpSpec s = picture_3x2();
  s.gap = 37;
  Picture p = bmp_from("gap24.bmp", make_bmp(s));
  ASSERT_EQ(p.ok, 1);
  EXPECT_EQ(Bytes(p.pixels, p.pixels + 9), TOP_ROW);
  free(p.pixels);

  BmpSpec q;
  q.bits = 8;
  q.width = 1;
  q.height = 1;
  q.colours_used = 1;
  q.palette = {0x010203};
  q.gap = 100;
  q.rows = {{0}};
  p = bmp_from("gap8.bmp", make_bmp(q));
  ASSERT_EQ(p.ok, 1);
  EXPECT_EQ(Bytes(p.pixels, p.pixels + 3), (Bytes{3, 2, 1}));
  free(p.pixels);
}

TEST_F(ImageFiles, BmpEndingInLastRowPaddingStillReads) {
  Bytes full = make_bmp(picture_3x2());
  // The last stored row ends in 3 padding bytes, so cutting 1 to 3 loses no pixel data.
  for (size_t cut = 1; cut <= 3; cut++) {
    Bytes file(full.begin(), full.end() - cut);
    Picture p = bmp_from("pad_cut.bmp", file);
    ASSERT_EQ(p.ok, 1) << "cut " << cut;
    EXPECT_EQ(Bytes(p.pixels + 12, p.pixels + 21), BOTTOM_ROW);
    free(p.pixels);
  }
  // Cutting 4 takes the last pixel byte, 12 the whole last stored row, and 20 leaves only 4 bytes
  // of the first one.
  for (size_t cut : {4, 12, 20}) {
    Bytes file(full.begin(), full.end() - cut);
    expect_failed(bmp_from("pix_cut.bmp", file), "cut " + std::to_string(cut));
  }
}

TEST_F(ImageFiles, BmpBrokenOrUnsupportedFormsFail) {
  struct Case {
    const char* what;
    void (*change)(BmpSpec&);
  };
  // The lambdas capture nothing, which is what lets them convert to the plain function pointer in
  // Case. Each is applied to a fresh valid 3 x 2 spec, so changes do not add up from case to case.
  const Case cases[] = {
      {"32-bit", [](BmpSpec& s) { s.bits = 32; }},
      {"16-bit", [](BmpSpec& s) { s.bits = 16; }},
      {"4-bit", [](BmpSpec& s) { s.bits = 4; }},
      {"1-bit", [](BmpSpec& s) { s.bits = 1; }},
      {"RLE8", [](BmpSpec& s) { s.bits = 8; s.compression = 1; s.colours_used = 1; s.palette = {0}; }},
      {"bit fields", [](BmpSpec& s) { s.compression = 3; }},
      {"108-byte header", [](BmpSpec& s) { s.header_size = 108; }},
      {"124-byte header", [](BmpSpec& s) { s.header_size = 124; }},
      {"12-byte header", [](BmpSpec& s) { s.header_size = 12; }},
      {"no planes", [](BmpSpec& s) { s.planes = 0; }},
      {"two planes", [](BmpSpec& s) { s.planes = 2; }},
      {"257 colours", [](BmpSpec& s) { s.bits = 8; s.colours_used = 257; s.palette.assign(257, 0); }},
      {"negative width", [](BmpSpec& s) { s.width = -3; }},
  };
  for (const Case& c : cases) {
    BmpSpec s = picture_3x2();
    c.change(s);
    expect_failed(bmp_from("broken.bmp", make_bmp(s)), c.what);
  }

  Bytes good = make_bmp(picture_3x2());
  Bytes bad = good;
  bad[1] = 'A';
  expect_failed(bmp_from("sig.bmp", bad), "signature BA");
  // The sizes probe the edges of the headers: nothing at all, one byte short of the 14-byte file
  // header, exactly that header, and 53, one byte short of both headers.
  for (size_t size : {0, 1, 13, 14, 30, 53}) {
    expect_failed(bmp_from("short.bmp", Bytes(good.begin(), good.begin() + size)), "only " + std::to_string(size) + " bytes");
  }

  BmpSpec s;
  s.bits = 8;
  s.width = 1;
  s.height = 1;
  s.colours_used = 4;
  s.palette = {1, 2, 3, 4};
  s.rows = {{3}};
  Bytes pal = make_bmp(s);
  // Four entries take 16 bytes and 15 are kept, so the file ends inside the last entry, before the
  // pixel offset of 70.
  expect_failed(bmp_from("short_pal.bmp", Bytes(pal.begin(), pal.begin() + 54 + 15)), "palette cut short");
}

// INT32_MIN has no positive counterpart in 32 bits, so it cannot simply be negated. 8193 x 8192 is
// one column over the 8192 x 8192 used at the end. The pairs with a zero have no pixels at all and
// must still be refused, unlike the small empty pictures in the next test.
TEST_F(ImageFiles, BmpHugeSizesFailWithoutAllocating) {
  const struct {
    int32_t width;
    int32_t height;
  } cases[] = {
      {0x7fffffff, 1},          {1, 0x7fffffff},       {0x7fffffff, 0x7fffffff}, {1, INT32_MIN},
      {0x7fffffff, INT32_MIN},  {100000, 100000},      {1, -0x7fffffff},         {8193, 8192},
      {0, 0x7fffffff},          {0x7fffffff, 0},
  };
  for (const auto& c : cases) {
    BmpSpec s = picture_3x2();
    s.width = c.width;
    s.height = c.height;
    expect_failed(bmp_from("huge.bmp", make_bmp(s)), std::to_string(c.width) + " x " + std::to_string(c.height));
  }
  // As large as allowed but without the pixels: fails on the missing data.
  BmpSpec s = picture_3x2();
  s.width = 8192;
  s.height = 8192;
  expect_failed(bmp_from("big_short.bmp", make_bmp(s)), "8192 x 8192 with 6 pixels");
}

// A zero width or height is a success, not an error: the size is reported, with -7 becoming 7, and
// the pixel pointer is still not null, so callers can treat it like any other picture.
TEST_F(ImageFiles, BmpWithNoPixelsIsAnEmptyPicture) {
  const struct {
    int32_t width;
    int32_t height;
  } cases[] = {{0, 5}, {4, 0}, {0, 0}, {0, -7}};
  for (const auto& c : cases) {
    BmpSpec s;
    s.width = c.width;
    s.height = c.height;
    Picture p = bmp_from("empty.bmp", make_bmp(s));
    EXPECT_EQ(p.ok, 1) << c.width << " x " << c.height;
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height < 0 ? -c.height : c.height);
    EXPECT_NE(p.pixels, nullptr) << "a successful read always hands out a block";
    free(p.pixels);
  }
}

TEST_F(ImageFiles, ReadersRefuseMissingNames) {
  for (ImageReader reader : {image_read_bmp, image_read_jpeg}) {
    int w = 5, h = 5;
    // The outputs start with values no failure would leave, so the checks below prove that the
    // reader overwrote them. The pointer is only a non-null marker and must never be freed.
    unsigned char* px = (unsigned char*)&w;
    EXPECT_EQ(reader(nullptr, &w, &h, &px), 0);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(px, nullptr);
    expect_failed(read_with(reader, ""), "empty name");
    expect_failed(read_with(reader, path("no_such_file")), "missing file");
    // On Linux a directory can be opened for reading and fails only at the first read, so checking
    // the open alone would not catch this.
    expect_failed(read_with(reader, dir), "a directory");
  }
}

TEST_F(ImageFiles, BmpToolMadeFilesMatchImageMagick) {
  // Width 70 leaves padding in both kinds of file: 210 bytes grow to 212 in 24-bit rows, and 70 to
  // 72 in 8-bit rows.
  for (const char* name : {"rgb24.bmp", "rgb24_topdown.bmp", "pal8.bmp", "pal8_topdown.bmp"}) {
    Picture p = read_with(image_read_bmp, path(name));
    ASSERT_EQ(p.ok, 1) << name;
    EXPECT_EQ(p.width, 70) << name;
    EXPECT_EQ(p.height, 46) << name;
    expect_same_as_rgb(p, convert_rgb(name), name);
    free(p.pixels);
  }
}

TEST_F(ImageFiles, BmpToolMadeUnsupportedFilesFail) {
  for (const char* name : {"v4.bmp", "v5.bmp", "rgba32.bmp", "pal4.bmp", "rle8.bmp", "truncated_pixels.bmp",
                           "truncated_header.bmp", "garbage.bin", "empty.bin", "baseline.jpg"}) {
    expect_failed(read_with(image_read_bmp, path(name)), name);
  }
}

TEST_F(ImageFiles, JpegColourPictureComesOutBlueGreenRed) {
  Picture p = read_with(image_read_jpeg, path("rgb5x3.jpg"));
  ASSERT_EQ(p.ok, 1);
  EXPECT_EQ(p.width, 5);
  EXPECT_EQ(p.height, 3);
  ASSERT_EQ(image_stride(p.width), 16);
  // Rows are red, green, blue; stored as blue, green, red bytes.
  const int want[3][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
  for (int y = 0; y < 3; y++) {
    for (int x = 0; x < 5; x++) {
      for (int c = 0; c < 3; c++) {
        // JPEG is lossy, so pure colours come back only approximately and each byte may be off by
        // 8. The literal 16 is the stride asserted above.
        EXPECT_NEAR(p.pixels[y * 16 + 3 * x + c], want[y][c], 8) << "x " << x << " y " << y << " byte " << c;
      }
    }
  }
  free(p.pixels);
}

// Unlike the tolerance in the test before, these must match exactly, since the reference is what
// djpeg decodes and not the picture before compression. The grey file must come out with three
// channels as well.
TEST_F(ImageFiles, JpegToolMadeFilesMatchDjpeg) {
  for (const char* name : {"baseline.jpg", "progressive.jpg", "grey.jpg"}) {
    int w = 0, h = 0;
    Bytes rgb = djpeg_rgb(name, &w, &h);
    Picture p = read_with(image_read_jpeg, path(name));
    ASSERT_EQ(p.ok, 1) << name;
    EXPECT_EQ(p.width, 70) << name;
    EXPECT_EQ(p.height, 46) << name;
    expect_same_as_rgb(p, rgb, name);
    free(p.pixels);
  }
}

TEST_F(ImageFiles, JpegCutInsideTheScanWarnsAndDecodes) {
  int w = 0, h = 0;
  Bytes rgb = djpeg_rgb("truncated_scan.jpg", &w, &h);
  ::testing::internal::CaptureStderr();
  Picture p = read_with(image_read_jpeg, path("truncated_scan.jpg"));
  // The capture has to surround the read and end before any check, so that the library's warning
  // lands in messages and later output goes to the real stderr again.
  std::string messages = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("Premature end of JPEG file"), std::string::npos) << messages;
  expect_same_as_rgb(p, rgb, "truncated_scan.jpg");
  free(p.pixels);
}

TEST_F(ImageFiles, JpegLibraryErrorsReturnFailureAndTheProcessGoesOn) {
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"cmyk.jpg", "Unsupported color conversion request"},
      {"truncated_header.jpg", ""},
      {"garbage.bin", "Not a JPEG file"},
      {"empty.bin", "Empty input file"},
      {"rgb24.bmp", "Not a JPEG file"},
  };
  for (const auto& c : cases) {
    Picture p = read_with(image_read_jpeg, path(c.name));
    expect_failed(p, c.name);
    // The library's message is the reason the commands print.
    std::string reason = load_reason();
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // reason begins with the text.
    EXPECT_EQ(reason.rfind("not a JPEG file, or a damaged one (libjpeg: ", 0), 0u) << c.name << ": " << reason;
    EXPECT_NE(reason.find(c.message), std::string::npos) << c.name << ": " << reason;
    // The library is fully usable again right after a failure.
    Picture good = read_with(image_read_jpeg, path("rgb5x3.jpg"));
    EXPECT_EQ(good.ok, 1) << "after " << c.name;
    free(good.pixels);
  }
}

TEST_F(ImageFiles, JpegAbsurdSizeFails) {
  Bytes jpeg = picture_command_output("cat " + path("rgb5x3.jpg"));
  size_t sof = 0;
  // Finds the first FF C0 marker, whose size fields are patched below. The bound of 9 keeps sof +
  // 8 inside the file.
  for (size_t i = 0; i + 9 < jpeg.size(); i++) {
    if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
      sof = i;
      break;
    }
  }
  // Zero means not found; a JPEG starts with a different marker, so it cannot be a real position.
  ASSERT_NE(sof, 0u);
  const struct {
    int width;
    int height;
  } cases[] = {{65500, 65500}, {9000, 9000}, {65500, 1025}};
  for (const auto& c : cases) {
    Bytes file = jpeg;
    // Height comes before width, both high byte first, the reverse of the BMP helpers: 1025
    // becomes 04 01.
    file[sof + 5] = c.height >> 8;
    file[sof + 6] = c.height & 0xff;
    file[sof + 7] = c.width >> 8;
    file[sof + 8] = c.width & 0xff;
    write_file(path("huge.jpg"), file);
    expect_failed(read_with(image_read_jpeg, path("huge.jpg")), std::to_string(c.width) + " x " + std::to_string(c.height));
  }
}

}  // namespace
