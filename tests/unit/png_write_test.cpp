// PNG encoding of RGB frames: what libpng reads back, repeatability, refusals.
#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "image/png_write.h"

namespace {

// Neighbouring bytes differ by 37 and the pixel number i / 3 is added, so swapped channels or
// shifted pixels change the picture. The first two pixels are 0, 37, 74 and 112, 149, 186; larger
// sums wrap at 256.
std::vector<unsigned char> pattern(int width, int height) {
  std::vector<unsigned char> rgb((size_t)width * height * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = (unsigned char)(i * 37 + i / 3);
  return rgb;
}

// Decodes with libpng's own reader; false when it refuses the data.
bool decode(const std::vector<unsigned char>& png, int* width, int* height, std::vector<unsigned char>* rgb) {
  // libpng's simplified reader wants the struct zeroed and its version set before the first call.
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
  // The format must be chosen before PNG_IMAGE_SIZE, which computes the buffer size from it: 3 x 2
  // pixels in RGB take 18 bytes.
  image.format = PNG_FORMAT_RGB;
  rgb->assign(PNG_IMAGE_SIZE(image), 0);
  *width = (int)image.width;
  *height = (int)image.height;
  // A row stride of 0 means rows without padding, the layout pattern() makes, so the two vectors
  // can be compared whole.
  return png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
}

TEST(PngWrite, ReadsBackExactly) {
  struct Size {
    int width, height;
  } sizes[] = {{1, 1}, {3, 2}, {5, 7}, {640, 480}, {1921, 3}};  // odd widths leave rows unaligned
  for (const Size& s : sizes) {
    const std::vector<unsigned char> rgb = pattern(s.width, s.height);
    std::vector<unsigned char> png;
    ASSERT_EQ(png_encode_rgb(rgb.data(), s.width, s.height, &png), 1) << s.width << "x" << s.height;
    int w = 0, h = 0;
    std::vector<unsigned char> back;
    ASSERT_TRUE(decode(png, &w, &h, &back)) << s.width << "x" << s.height;
    EXPECT_EQ(w, s.width);
    EXPECT_EQ(h, s.height);
    EXPECT_EQ(back, rgb) << s.width << "x" << s.height;
  }
}

TEST(PngWrite, SamePixelsSameBytes) {
  const std::vector<unsigned char> rgb = pattern(64, 48);
  std::vector<unsigned char> a, b;
  ASSERT_EQ(png_encode_rgb(rgb.data(), 64, 48, &a), 1);
  ASSERT_EQ(png_encode_rgb(rgb.data(), 64, 48, &b), 1);
  EXPECT_EQ(a, b);
}

TEST(PngWrite, RefusesEmptySizesAndLeavesNothing) {
  // One pixel is all there is to read, so a size has to be refused before its rows are touched:
  // 2000000 x 1 would need 6000000 bytes.
  const unsigned char rgb[3] = {1, 2, 3};
  // The last is wider than libpng takes: its error must come back as 0.
  for (const auto& wh : {std::pair<int, int>{0, 1}, {1, 0}, {-4, 4}, {4, -4}, {2000000, 1}}) {
    // The two old bytes show that a refusal empties the vector and does not just leave it as it
    // was.
    std::vector<unsigned char> png = {9, 9};
    testing::internal::CaptureStderr();
    EXPECT_EQ(png_encode_rgb(rgb, wh.first, wh.second, &png), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the renderer prints its own one line";
    EXPECT_TRUE(png.empty());
  }
}

}  // namespace
