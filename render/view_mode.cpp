/*
 * Combines a start-up environment switch with the live antialias setting.
 */
#include "render/view_mode.h"

#include <cstdlib>
#include <cstring>

#include "render/view.h"

bool view_lamp_quads_forced = false;

void view_mode_read_environment() {
  const char* value = getenv("VELORA_LAMP_QUADS");
  // Null when unset, so that test comes first.
  view_lamp_quads_forced = value != nullptr && value[0] != '\0' && strcmp(value, "0") != 0;
}

bool view_draws_lamp_quads() { return view_lamp_quads_forced || antialias_enabled; }
