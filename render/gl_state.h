// The fixed OpenGL state every frame relies on, set once after a context is
// made current, and the context's identification strings for the banner.
// Called by the window start-up and by the headless renderer.
#pragma once

// Depth test with GL_LEQUAL, normals, unpack alignment 4, the viewport of
// window_config, line width and point size; installs the real texture uploader,
// sets up the surfaces' grey textures and reads the lamp drawing test hook
// (render/view_mode.h).
void gl_state_set();
// GL_VENDOR, GL_RENDERER, GL_VERSION of the current context (never null).
const char* gl_state_vendor();
const char* gl_state_renderer();
const char* gl_state_version();
