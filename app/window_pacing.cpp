/*
 * Takes the current GLX display, asks the driver for a swap interval through it, reports the
 * outcome on standard error, then hands the X connection and a queue check to the pacer and starts
 * it. The display pointer stays in a static because that check takes no arguments. A GL context
 * must be current beforehand, or no interval can be set.
 */
#include "app/window_pacing.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

#include "app/pacing.h"

typedef void (*SwapIntervalExt)(Display*, GLXDrawable, int);
typedef int (*SwapIntervalMesa)(unsigned);

static Display* window_display = nullptr;

// True when name is one whole word of the space-separated list.
static bool extension_listed(const char* list, const char* name) {
  const size_t n = strlen(name);
  // The search resumes one character after a rejected hit: in "GLX_EXT_swap_control_tear
  // GLX_EXT_swap_control" the first hit is followed by '_', so the second one matches.
  for (const char* p = list ? strstr(list, name) : nullptr; p; p = strstr(p + 1, name)) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[n] == ' ' || p[n] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

// The extension that set the interval, or null when the driver offers none.
static const char* swap_interval_set(int interval) {
  if (!window_display) return nullptr;
  const char* list = glXQueryExtensionsString(window_display, DefaultScreen(window_display));
  if (extension_listed(list, "GLX_EXT_swap_control")) {
    SwapIntervalExt set = (SwapIntervalExt)glXGetProcAddress((const GLubyte*)"glXSwapIntervalEXT");
    const GLXDrawable drawable = glXGetCurrentDrawable();
    // The EXT call acts on a drawable; without one, control falls through to the MESA call, which
    // takes none.
    if (set && drawable) {
      set(window_display, drawable, interval);
      return "GLX_EXT_swap_control";
    }
  }
  if (extension_listed(list, "GLX_MESA_swap_control")) {
    SwapIntervalMesa set = (SwapIntervalMesa)glXGetProcAddress((const GLubyte*)"glXSwapIntervalMESA");
    if (set && set((unsigned)interval) == 0) return "GLX_MESA_swap_control";
  }
  return nullptr;
}

// QueuedAlready counts events Xlib has already read off the socket, which waiting on the
// descriptor alone would miss.
static bool window_events_queued() { return window_display && XEventsQueued(window_display, QueuedAlready) > 0; }

void window_pacing_start() {
  window_display = glXGetCurrentDisplay();
  const int interval = pacing_max_fps > 0 ? 1 : 0;
  const char* extension = swap_interval_set(interval);
  char swap[96];
  if (extension) {
    snprintf(swap, sizeof swap, "swap interval %d (%s)", interval, extension);
  } else {
    snprintf(swap, sizeof swap, "the driver offers no swap interval");
  }
  if (pacing_max_fps > 0) {
    fprintf(stderr, "VeloraPreview: frame pacing: at most %d frames per second, resting between them; %s\n",
            pacing_max_fps, swap);
  } else {
    fprintf(stderr, "VeloraPreview: frame pacing off (maxfps=0): a frame on every pass; %s\n", swap);
  }
  pacing_set_window_input(window_display ? ConnectionNumber(window_display) : -1, window_events_queued);
  pacing_start();
}
