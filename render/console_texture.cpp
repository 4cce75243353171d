/*
 * Compares the console image's version with the one last uploaded and hands the image to
 * texture_upload only when they differ.
 */
#include "render/console_texture.h"

#include "console/console_display.h"
#include "render/view.h"

// While this is false uploaded_version means nothing, so the first refresh uploads even at version
// 0.
static bool uploaded = false;
static unsigned long uploaded_version = 0;

void console_texture_refresh() {
  const unsigned long version = console_image_version();
  if (uploaded && version == uploaded_version) return;
  texture_upload(console_image(), CONSOLE_IMAGE_SIZE, CONSOLE_IMAGE_SIZE, CONSOLE_TEXTURE);
  uploaded = true;
  uploaded_version = version;
}

void console_texture_forget() { uploaded = false; }
