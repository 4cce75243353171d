#include "app/idle.h"

#include "app/startup.h"
#include "command/script.h"
#include "console/console.h"
#include "console/console_display.h"
#include "console/log.h"
#include "effects/anim.h"
#include "effects/life.h"
#include "effects/movie_slots.h"
#include "effects/publish.h"
#include "effects/stream.h"
#include "effects/ticker.h"
#include "effects/tracking.h"
#include "effects/worms.h"
#include "render/waypoints.h"
#include "room/room.h"

void app_idle_pass() {
  app_take_signal();
  // Writers of room_content.
  script_run();
  anim_idle();
  life_idle();
  worms_idle();
  stream_receive();
  // room_display starts as a copy of the content; the overlays follow in
  // drawing order (movies, tickers, tracking mark).
  room_publish();
  movie_slots_play();
  ticker_update_all();
  tracking_idle();
  // What the room shows, overlays included, goes out to the publish= targets.
  publish_idle();
  waypoints_idle();
  if (console_visible) console_render();
  log_idle();
}
