#include "app/idle.h"

#include "app/startup.h"
#include "command/script.h"
#include "console/console.h"
#include "console/console_display.h"
#include "room/room.h"

void app_idle_pass() {
  app_take_signal();
  script_run();
  room_publish();
  if (console_visible) console_render();
}
