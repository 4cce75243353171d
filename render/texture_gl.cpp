// The OpenGL half of texture_upload: stores a blue-green-red image under a fixed
// texture name, repeating and linearly filtered, without mipmaps.
#include "render/view_gl.h"

#include <GL/gl.h>

// GL_BGR from OpenGL 1.2 / EXT_bgra; spelled out so the 1.1 headers suffice.
static const GLenum TEXTURE_SOURCE_BGR = 0x80E0;

void texture_upload_gl(const unsigned char* pixels, int width, int height, unsigned name) {
  if (!pixels) return;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, TEXTURE_SOURCE_BGR, GL_UNSIGNED_BYTE,
               pixels);
}
