// Background and pixel texture: what reaches texture_upload (names, sizes,
// bytes) for loads from BMP and JPEG files, failed loads that change nothing,
// unloading, the display switches and the commands' messages.
#include "render/texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/resample.h"
#include "render/view.h"
#include "tests/unit/picture_support.h"
#include "tests/unit/test_support.h"

namespace {

// One recorded call of the uploader. The fixture puts record_upload in place of the real upload,
// so each load, unload or clear leaves its name, size and texels in uploads, in call order. The
// tests then compare these records with the picture files, read or scaled separately, and with the
// rows the commands print on the console. Because the list only grows until it is cleared, tests
// that index it clear it before the next step.
struct Upload {
  unsigned name;
  int width, height;
  Bytes texels;  // without row padding
};

std::vector<Upload> uploads;

void record_upload(const unsigned char* pixels, int width, int height, unsigned name) {
  // Copies the texels, so the record does not depend on how long the caller keeps its block.
  // Without padding a row is exactly 3 * width bytes.
  uploads.push_back({name, width, height, picture_unpadded(pixels, width, height)});
}

class Textures : public PictureFiles {
 protected:
  static void SetUpTestSuite() {
    // The ! forces the exact size whatever the proportions of the source. The damaged files are
    // the first 3000 and 200 bytes of good ones, so they begin like real pictures and then break
    // off.
    make_pictures(
        "convert rose: -scale 512x384! -compress none BMP3:back.bmp"
        " && convert back.bmp -quality 95 back.jpg"
        " && convert rose: -scale 64x64! -compress none BMP3:lamp64.bmp"
        " && convert rose: -compress none BMP3:rose.bmp"
        " && convert rose: -quality 95 rose.jpg"
        " && head -c 3000 rose.bmp >damaged.bmp && head -c 200 rose.jpg >damaged.jpg");
  }

  void SetUp() override {
    uploads.clear();
    texture_set_uploader(record_upload);
    console_clear();
    // The switches are globals that outlive a test; SwitchesToggleFirstThenApply counts on both
    // being off at the start.
    background_enabled = false;
    antialias_enabled = false;
  }
  void TearDown() override { texture_set_uploader(nullptr); }

  // The picture as the loaders must scale it.
  static Bytes scaled(const char* name, ImageReader reader, int w, int h) {
    unsigned char* block = nullptr;
    // EXPECT, because ASSERT cannot be used in a function that returns a value. The expected bytes
    // come from image_load_scaled itself, so comparing with them checks the cutting into tiles and
    // the upload, not the quality of the scaling.
    EXPECT_EQ(1, image_load_scaled(path(name).c_str(), w, h, &block, reader));
    Bytes out = block ? picture_unpadded(block, w, h) : Bytes();
    free(block);
    return out;
  }
};

TEST_F(Textures, BackgroundIsTwelveTilesRowByRow) {
  for (ImageReader reader : {image_read_bmp, image_read_jpeg}) {
    uploads.clear();
    const char* file = reader == image_read_bmp ? "back.bmp" : "back.jpg";
    SCOPED_TRACE(file);
    ASSERT_EQ(1, background_load(path(file).c_str(), reader));
    ASSERT_EQ(12u, uploads.size());
    Bytes whole = scaled(file, reader, 1024, 768);
    for (int k = 0; k < 12; ++k) {
      const Upload& u = uploads[k];
      EXPECT_EQ(1u + k, u.name);
      EXPECT_EQ(256, u.width);
      EXPECT_EQ(256, u.height);
      // Tile k = 4a + j holds rows 256a.. and columns 256j.. of the 1024 x 768 picture.
      const int a = k / 4, j = k % 4;
      // Steps of 51 give rows 0, 51, 102, 153, 204 and 255, so the first and last row of each tile
      // are included.
      for (int t = 0; t < 256; t += 51) {
        // A picture row is 1024 * 3 = 3072 bytes and a tile row 256 * 3 = 768. Tile 6 has a = 1
        // and j = 2, so it starts at row 256, byte 1536.
        const unsigned char* row = whole.data() + (size_t)(256 * a + t) * 3072 + 768 * j;
        EXPECT_EQ(Bytes(row, row + 768), Bytes(u.texels.begin() + 768 * t, u.texels.begin() + 768 * (t + 1)))
            << k << " " << t;
      }
    }
    // 512 x 384 doubled: texture 1 holds the picture's columns and rows 0 to 127.
    int w, h;
    unsigned char* picture = nullptr;
    ASSERT_EQ(1, reader(path(file).c_str(), &w, &h, &picture));
    for (int y : {0, 77, 127}) {
      for (int x : {0, 64, 127}) {
        const unsigned char* p = picture + y * image_stride(w) + 3 * x;
        // Picture pixel (x, y) is looked up at texel (2x + 1, 2y + 1): 127 lands on 255, the
        // tile's last row or column. The picture still has its row padding, hence image_stride
        // above, while the recorded texels have none.
        const unsigned char* q = uploads[0].texels.data() + (2 * y + 1) * 768 + 3 * (2 * x + 1);
        EXPECT_EQ(Bytes(p, p + 3), Bytes(q, q + 3)) << x << "," << y;
      }
    }
    free(picture);
  }
  // Loading a background does not switch it on.
  EXPECT_FALSE(background_enabled);
}

TEST_F(Textures, PixelTextureIsScaledTo64) {
  ASSERT_EQ(1, pixel_texture_load(path("lamp64.bmp").c_str(), image_read_bmp));
  ASSERT_EQ(1u, uploads.size());
  EXPECT_EQ(PIXEL_TEXTURE, uploads[0].name);
  int w, h;
  unsigned char* picture = nullptr;
  ASSERT_EQ(1, image_read_bmp(path("lamp64.bmp").c_str(), &w, &h, &picture));
  EXPECT_EQ(picture_unpadded(picture, 64, 64), uploads[0].texels);  // byte for byte
  free(picture);

  uploads.clear();
  // This picture is not 64 x 64, so here the scaling really has work to do.
  ASSERT_EQ(1, pixel_texture_load(path("rose.jpg").c_str(), image_read_jpeg));
  ASSERT_EQ(1u, uploads.size());
  EXPECT_EQ(64, uploads[0].width);
  EXPECT_EQ(scaled("rose.jpg", image_read_jpeg, 64, 64), uploads[0].texels);
}

TEST_F(Textures, FailedLoadsUploadNothing) {
  for (const char* file : {"missing.bmp", "damaged.bmp", "rose.jpg", ""}) {
    SCOPED_TRACE(file);
    // The empty name is passed as it is, without path(), so that the loader sees an empty string.
    EXPECT_EQ(0, background_load(file[0] ? path(file).c_str() : "", image_read_bmp));
    EXPECT_EQ(0, pixel_texture_load(file[0] ? path(file).c_str() : "", image_read_bmp));
  }
  for (const char* file : {"damaged.jpg", "rose.bmp", "missing.jpg"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(0, background_load(path(file).c_str(), image_read_jpeg));
    EXPECT_EQ(0, pixel_texture_load(path(file).c_str(), image_read_jpeg));
  }
  // Nothing was cleared in between, so a single upload from one of the failed loads above would
  // show here.
  EXPECT_EQ(0u, uploads.size());
}

TEST_F(Textures, UnloadStoresOneTexel) {
  // No background was loaded before; unloading stores all twelve textures even so.
  background_unload();
  ASSERT_EQ(12u, uploads.size());
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(1u + k, uploads[k].name);
    EXPECT_EQ(1, uploads[k].width);
    EXPECT_EQ(1, uploads[k].height);
    EXPECT_EQ(Bytes({0, 0, 0}), uploads[k].texels);
  }
  uploads.clear();
  // The lamps' own grey again: a white texel leaves the lamp colour as it is.
  pixel_texture_unload();
  ASSERT_EQ(1u, uploads.size());
  EXPECT_EQ(PIXEL_TEXTURE, uploads[0].name);
  EXPECT_EQ(Bytes({255, 255, 255}), uploads[0].texels);
  texture_clear(7);
  // The list was not cleared after the pixel texture, so this upload is the second entry.
  EXPECT_EQ(7u, uploads[1].name);
  EXPECT_EQ(Bytes({0, 0, 0}), uploads[1].texels);
}

TEST_F(Textures, CommandMessages) {
  struct Case {
    std::string line;
    int result;
    const char* message;
    size_t uploaded;
  };
  const Case cases[] = {
      {"BackLoadBmp " + path("back.bmp"), 1, "  background loaded", 12},
      {"BackLoadJpg " + path("back.jpg"), 1, "  background loaded", 12},
      {"BackLoadJpg " + path("back.bmp"), 1, "  background not loaded", 0},
      {"BackLoadBmp " + path("missing.bmp"), 1, "  background not loaded", 0},
      {"BackLoadBmp", 1, "  background not loaded", 0},
      {"BackLoadBmp    ", 1, "  background not loaded", 0},
      {"BackLoadBmp " + path("back.jpg"), 1, "  background not loaded", 0},
      {"BackUnload", 1, "  background unloaded", 12},
      {"PixTexLoadBmp " + path("lamp64.bmp"), 1, "  pixel texture loaded", 1},
      {"PixTexLoadJpg " + path("rose.jpg"), 1, "  pixel texture loaded", 1},
      {"PixTexLoadJpg " + path("damaged.jpg"), 1, "  pixel texture not loaded", 0},
      {"PixTexLoadBmp " + path("damaged.bmp"), 1, "  pixel texture not loaded", 0},
      {"PixTexLoadBmp", 1, "  pixel texture not loaded", 0},
      {"PixTexUnload", 1, "  pixel texture unloaded", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    uploads.clear();
    console_clear();
    EXPECT_EQ(c.result, run(c.line));
    // A failed load adds the reader's reason in a second line.
    std::vector<std::string> lines = printed();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(c.message, lines[0]);
    // The leading space matters little here, but the word "not" does: "unloaded" is a success and
    // prints one row.
    EXPECT_EQ(std::string(c.message).find(" not loaded") != std::string::npos ? 2u : 1u, lines.size());
    EXPECT_EQ(c.uploaded, uploads.size());
    EXPECT_FALSE(background_enabled);
  }
}

TEST_F(Textures, SwitchesToggleFirstThenApply) {
  struct Case {
    const char* line;
    const char* message;
  };
  // The rows depend on their order, as each starts from the state the one before left. "BackGr on"
  // after "BackGr ON" toggles to off, then the word sets it on again; "x" is no known word, so
  // only the toggle counts. Words are judged by their beginning: "onwards" acts as on, "offset" as
  // off.
  const Case cases[] = {
      {"BackGr", "  background is now turned on"},
      {"BackGr", "  background is now turned off"},
      {"BackGr off", "  background is now turned off"},
      {"BackGr ON", "  background is now turned on"},
      {"BackGr on", "  background is now turned on"},
      {"BackGr x", "  background is now turned off"},
      {"BackGroundoff", "  background is now turned on"},  // the word "oundoff" is neither
      {"AntiAlias", "  antialiasing is now turned on"},
      {"AntiAlias onwards", "  antialiasing is now turned on"},
      {"AntiAlias offset", "  antialiasing is now turned off"},
      {"AntiAlias off", "  antialiasing is now turned off"},
      {"antialias\ton", "  antialiasing is now turned on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    console_clear();
    // The switches return 0, whereas the load and unload commands return 1 even when a load fails.
    EXPECT_EQ(0, run(c.line));
    // A failed load adds the reader's reason in a second line.
    std::vector<std::string> lines = printed();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(c.message, lines[0]);
    EXPECT_EQ(std::string(c.message).find(" not loaded") != std::string::npos ? 2u : 1u, lines.size());
  }
  EXPECT_TRUE(background_enabled);
  EXPECT_TRUE(antialias_enabled);
  // Switching only changes the flags; no texture is stored again.
  EXPECT_EQ(0u, uploads.size());
}

}  // namespace
