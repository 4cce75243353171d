// Resampling by exact area coverage, loading at a fixed size and cutting tiles:
// small exact cases, files made by ImageMagick checked against its own
// area-averaging -scale, and the failures.
#include "image/resample.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/unit/picture_support.h"

namespace {

// Resamples top-first unpadded rows and gives the result the same way.
Bytes resample(int sw, int sh, const Bytes& bgr, int tw, int th) {
  const long stride = image_stride(sw);
  // Row padding is filled with 0xee, so a resampler that averages padding bytes into the last
  // column gives wrong values instead of passing by luck.
  Bytes padded((size_t)(stride * sh), 0xee);
  // Rows start at multiples of 3 * sw in the source and of stride in the copy.
  for (int r = 0; r < sh; ++r) std::copy(bgr.begin() + 3 * sw * r, bgr.begin() + 3 * sw * (r + 1), padded.begin() + stride * r);
  unsigned char* out = nullptr;
  image_resample(sw, sh, padded.data(), tw, th, &out);
  if (out == nullptr) return Bytes();
  Bytes result = picture_unpadded(out, tw, th);
  // The resampler hands over a malloc block that the caller frees; picture_unpadded has copied the
  // pixels out by then.
  free(out);
  return result;
}

Bytes copies(int n, const Bytes& pixel) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
  return out;
}

TEST(Resample, SmallCasesByArea) {
  struct Case {
    const char* what;
    int sw, sh;
    Bytes source;
    int tw, th;
    Bytes expected;
  };
  // Each target pixel is the mean of the source area under it, weighted by overlap. From 3 to 2
  // pixels a target covers 1.5: (0 + 90 / 2) / 1.5 = 30 and (90 / 2 + 180) / 1.5 = 150. From 3 to
  // 4 it covers 0.75: the second takes 0.25 of 0 and 0.5 of 120, which is 60 / 0.75 = 80. In the
  // truncation case 2 / 3 becomes 0 and 255 / 3 stays 85.
  const Case cases[] = {
      {"2x1 to 1x1: the mean", 2, 1, {0, 0, 0, 200, 100, 50}, 1, 1, {100, 50, 25}},
      {"3x1 to 2x1: a half pixel on each side", 3, 1, {0, 0, 0, 90, 90, 90, 180, 180, 180}, 2, 1,
       {30, 30, 30, 150, 150, 150}},
      {"1x1 to 4x4: sixteen copies", 1, 1, {7, 8, 9}, 4, 4, copies(16, {7, 8, 9})},
      {"truncated, not rounded", 3, 1, {0, 0, 0, 0, 0, 0, 2, 1, 255}, 1, 1, {0, 0, 85}},
      {"1x3 to 1x2: rows like columns", 1, 3, {0, 0, 0, 90, 9, 3, 180, 18, 6}, 1, 2, {30, 3, 1, 150, 15, 5}},
      {"3x1 to 4x1: enlarged, the middle ones straddle", 3, 1, {0, 0, 0, 120, 120, 120, 240, 240, 240}, 4, 1,
       {0, 0, 0, 80, 80, 80, 160, 160, 160, 240, 240, 240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, resample(c.sw, c.sh, c.source, c.tw, c.th));
  }
}

TEST(Resample, NoPixelsNoPicture) {
  // One pixel and its padding byte, enough for the 1 x 1 source; the empty sizes have nothing to
  // read.
  const unsigned char one[4] = {1, 2, 3, 0};
  for (int w : {0, 1}) {
    for (int h : {0, 1}) {
      // A value that is neither null nor a real block: finding null afterwards proves that the
      // function wrote it.
      unsigned char* out = reinterpret_cast<unsigned char*>(1);
      image_resample(w, h, one, 4, 4, &out);
      // Of the four sizes 1x1 alone may give a picture; one zero side is enough for null.
      EXPECT_EQ(w && h ? out != nullptr : out == nullptr, true) << w << "x" << h;
      free(out);
      // Set again because the block was just freed. The second half tries the same sizes as the
      // target.
      out = reinterpret_cast<unsigned char*>(1);
      image_resample(1, 1, one, w, h, &out);
      EXPECT_EQ(w && h ? out != nullptr : out == nullptr, true) << "to " << w << "x" << h;
      free(out);
    }
  }
}

class ResampleFiles : public PictureFiles {
 protected:
  // rose: is ImageMagick's built-in 70 x 46 photo; 70 pixels pad every row.
  static void SetUpTestSuite() {
    // Runs once for the whole suite, and && stops at the first failed step. The ! makes convert
    // take the size as given instead of keeping the proportions; BMP3 without compression gives
    // plain pixel rows.
    make_pictures(
        "convert rose: -compress none BMP3:rose.bmp"
        " && convert rose: -scale 512x384! -compress none BMP3:rose512.bmp"
        " && convert rose: -scale 64x64! -compress none BMP3:rose64.bmp"
        " && convert rose: -scale 64x64! -quality 95 rose64.jpg"
        " && convert rose: -quality 95 rose.jpg");
  }
};

TEST_F(ResampleFiles, WithinOneStepOfImageMagickScale) {
  // The sizes shrink, enlarge and do both at once (7 x 100), and two of them leave one side alone:
  // 70 x 23 keeps the width, 140 x 46 the height.
  const int sizes[][2] = {{64, 64}, {1024, 768}, {33, 17}, {70, 23}, {140, 46}, {7, 100}};
  for (const char* name : {"rose.bmp", "rose.jpg"}) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(name) + " to " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
      unsigned char* block = nullptr;
      // The letter after the dot picks the reader: index 5 is b in rose.bmp and j in rose.jpg.
      ImageReader reader = name[5] == 'b' ? image_read_bmp : image_read_jpeg;
      ASSERT_EQ(1, image_load_scaled(path(name).c_str(), size[0], size[1], &block, reader));
      Bytes ours = picture_unpadded(block, size[0], size[1]);
      free(block);
      Rgb24 theirs = picture_convert(path(name), size[0], size[1]);
      // Stops here on different sizes, since the loop below indexes both with one counter.
      ASSERT_EQ(theirs.bgr.size(), ours.size());
      int worst = 0;
      for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - theirs.bgr[i]));
      // Truncation can leave a channel one below a rounded mean, so a difference of 1 is accepted.
      EXPECT_LE(worst, 1);
    }
  }
}

TEST_F(ResampleFiles, TargetSizePassesThroughByteForByte) {
  for (const char* name : {"rose64.bmp", "rose64.jpg"}) {
    SCOPED_TRACE(name);
    // These names are two characters longer, so the letter after the dot is at index 7.
    ImageReader reader = name[7] == 'b' ? image_read_bmp : image_read_jpeg;
    int w, h;
    unsigned char* read = nullptr;
    ASSERT_EQ(1, reader(path(name).c_str(), &w, &h, &read));
    unsigned char* scaled = nullptr;
    ASSERT_EQ(1, image_load_scaled(path(name).c_str(), 64, 64, &scaled, reader));
    // Compared without padding, whose bytes need not agree. The JPEG case also shows that both
    // paths decode to the same pixels.
    EXPECT_EQ(picture_unpadded(read, 64, 64), picture_unpadded(scaled, 64, 64));
    free(read);
    free(scaled);
  }
}

TEST_F(ResampleFiles, TilesRowByRowFromTheTopLeft) {
  // Tile (g, k) of tile_w x tile_h holds texel (t, x) of the scaled picture's
  // row g * tile_h + t and column k * tile_w + x; with a picture of half the
  // size every pixel becomes 2 x 2 texels.
  struct Case {
    const char* file;
    int tile_w, tile_h, columns, rows, factor;
  };
  const Case cases[] = {
      {"rose512.bmp", 256, 256, 4, 3, 2},  // the background: 512 x 384 to 1024 x 768
      {"rose64.bmp", 16, 32, 4, 2, 1},     // no resampling, only cutting
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Room for the larger case, 4 x 3 tiles; the other fills 8.
    unsigned char* tiles[12];
    ASSERT_EQ(1, image_load_tiles(path(c.file).c_str(), c.tile_w, c.tile_h, c.columns, c.rows, tiles,
                                  image_read_bmp));
    int w, h;
    unsigned char* picture = nullptr;
    ASSERT_EQ(1, image_read_bmp(path(c.file).c_str(), &w, &h, &picture));
    // The picture and the tiles have different widths, so each needs its own row stride.
    const long stride = image_stride(w);
    const long tile_stride = image_stride(c.tile_w);
    int mismatches = 0;
    for (int g = 0; g < c.rows; ++g) {
      for (int k = 0; k < c.columns; ++k) {
        for (int t = 0; t < c.tile_h; ++t) {
          for (int x = 0; x < c.tile_w; ++x) {
            // The division comes before the multiplication by the stride, which picks a whole
            // source row. With factor 2, tile (1, 2) and texel (5, 7) this is row (256 + 5) / 2 =
            // 130 and column (512 + 7) / 2 = 259.
            const unsigned char* want =
                picture + (g * c.tile_h + t) / c.factor * stride + 3 * ((k * c.tile_w + x) / c.factor);
            const unsigned char* got = tiles[g * c.columns + k] + t * tile_stride + 3 * x;
            // Differences are summed and checked once, because a check per texel would run 1024 *
            // 768 = 786432 times and could flood the output.
            mismatches += want[0] != got[0] || want[1] != got[1] || want[2] != got[2];
          }
        }
      }
    }
    EXPECT_EQ(0, mismatches);
    // Tiles are separate blocks, freed one by one.
    for (int i = 0; i < c.columns * c.rows; ++i) free(tiles[i]);
    free(picture);
  }
}

TEST_F(ResampleFiles, FailedLoadsAllocateNothing) {
  // A BMP of 0 x 5 pixels is a valid picture with nothing to average.
  Rgb24 empty = {0, 5, Bytes()};
  picture_write_bmp(path("empty.bmp"), empty);
  // No file, a picture without pixels, a JPEG given to the BMP reader and an empty name.
  for (const std::string& name : {path("missing.bmp"), path("empty.bmp"), path("rose.jpg"), std::string()}) {
    SCOPED_TRACE(name);
    // A failed load must overwrite the caller's pointer with null, so that freeing it afterwards
    // does no harm.
    unsigned char* block = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(0, image_load_scaled(name.c_str(), 64, 64, &block, image_read_bmp));
    EXPECT_EQ(nullptr, block);
    // Both slots have to be cleared, not just the first, for a caller that frees the whole array.
    unsigned char* tiles[2] = {reinterpret_cast<unsigned char*>(1), reinterpret_cast<unsigned char*>(1)};
    EXPECT_EQ(0, image_load_tiles(name.c_str(), 8, 8, 2, 1, tiles, image_read_bmp));
    EXPECT_EQ(nullptr, tiles[0]);
    EXPECT_EQ(nullptr, tiles[1]);
  }
}

}  // namespace
