#include "render/view.h"

bool background_enabled = false;
bool antialias_enabled = false;

static TextureUploader texture_uploader = nullptr;

void texture_set_uploader(TextureUploader fn) { texture_uploader = fn; }

void texture_upload(const unsigned char* pixels, int width, int height, unsigned name) {
  if (!texture_uploader || !pixels) return;
  texture_uploader(pixels, width, height, name);
}
