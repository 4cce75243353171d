/*
 * Holds the shared frame settings, starting as 640 x 480 full-screen with no exit requested.
 */
#include "platform/window_config.h"

WindowConfig window_config = {640, 480, 16, 60, true};
bool app_exit_requested = false;
