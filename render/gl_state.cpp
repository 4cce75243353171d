/*
 * Puts a fresh OpenGL context into the state the drawing code expects and reads its identification
 * strings. It needs a current context and a filled-in window_config.
 */
#include "render/gl_state.h"

#include <GL/gl.h>

#include "platform/window_config.h"
#include "render/console_texture.h"
#include "render/view.h"
#include "render/view_gl.h"
#include "render/view_mode.h"

void gl_state_set() {
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_AUTO_NORMAL);
  glEnable(GL_NORMALIZE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glViewport(0, 0, window_config.width, window_config.height);
  // guides_end puts this same width back after drawing its thinner lines, so the two values must
  // agree.
  glLineWidth(1.5f);
  glPointSize(2.0f);
  texture_set_uploader(texture_upload_gl);
  // A new context holds no console image, although the version may be unchanged.
  console_texture_forget();
  view_room_textures_init();
  view_mode_read_environment();
}

static const char* gl_state_string(GLenum name) {
  const char* value = (const char*)glGetString(name);
  // glGetString gives null on an error, for instance without a current context.
  return value ? value : "";
}

const char* gl_state_vendor() { return gl_state_string(GL_VENDOR); }
const char* gl_state_renderer() { return gl_state_string(GL_RENDERER); }
const char* gl_state_version() { return gl_state_string(GL_VERSION); }
