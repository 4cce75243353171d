// Picture files for the resampling and texture tests: a private temporary
// directory, 24-bit BMP files written from top-first blue-green-red rows, and
// what ImageMagick makes of a file.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

typedef std::vector<unsigned char> Bytes;

// Top-first rows of 3 * width bytes each, no padding.
struct Rgb24 {
  int width;
  int height;
  Bytes bgr;
};

inline std::string picture_temp_dir() {
  char pattern[] = "/tmp/velora_pictures_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return std::string();
  return pattern;
}

inline void picture_remove_dir(const std::string& dir) {
  if (dir.empty()) return;
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

inline Bytes picture_command_output(const std::string& command) {
  Bytes out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  unsigned char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
  pclose(p);
  return out;
}

inline void picture_put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = (unsigned char)((v >> (8 * i)) & 0xff);
}

// A bottom-up 24-bit BMP with a 40-byte info header.
inline void picture_write_bmp(const std::string& path, const Rgb24& p) {
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  picture_put32(b, 10, 54);
  picture_put32(b, 14, 40);
  picture_put32(b, 18, (uint32_t)p.width);
  picture_put32(b, 22, (uint32_t)p.height);
  b[26] = 1;
  b[28] = 24;
  const size_t row = 3 * (size_t)p.width;
  for (int r = p.height - 1; r >= 0; --r) {
    b.insert(b.end(), p.bgr.begin() + r * row, p.bgr.begin() + (r + 1) * row);
    for (size_t pad = (4 - row % 4) % 4; pad > 0; pad--) b.push_back(0xcc);
  }
  picture_put32(b, 2, (uint32_t)b.size());
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(b.data(), 1, b.size(), f);
  fclose(f);
}

// ImageMagick's picture of a file, scaled to w x h with its area-averaging
// -scale when w > 0, as top-first rows of blue, green, red bytes.
inline Rgb24 picture_convert(const std::string& path, int w, int h) {
  std::string scale = w > 0 ? " -scale " + std::to_string(w) + "x" + std::to_string(h) + "!" : "";
  Rgb24 p;
  Bytes size = picture_command_output("convert " + path + scale + " -format '%w %h' info:");
  size.push_back(0);
  p.width = p.height = 0;
  sscanf(reinterpret_cast<const char*>(size.data()), "%d %d", &p.width, &p.height);
  p.bgr = picture_command_output("convert " + path + scale + " -depth 8 bgr:-");
  return p;
}

// The pixel bytes of a block of the readers' layout without the row padding.
inline Bytes picture_unpadded(const unsigned char* block, int width, int height) {
  Bytes out;
  const long stride = (3L * width + 3) / 4 * 4;
  for (int r = 0; r < height; ++r) out.insert(out.end(), block + r * stride, block + r * stride + 3 * width);
  return out;
}

// A test suite whose pictures are made once, by shell commands run in a fresh
// temporary directory, and removed after the suite.
class PictureFiles : public ::testing::Test {
 protected:
  static std::string& dir() {
    static std::string d;
    return d;
  }
  static void make_pictures(const std::string& commands) {
    dir() = picture_temp_dir();
    ASSERT_FALSE(dir().empty());
    std::string cmd = "cd " + dir() + " && " + commands;
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
  }
  static void TearDownTestSuite() { picture_remove_dir(dir()); }
  static std::string path(const char* name) { return dir() + "/" + name; }
};
