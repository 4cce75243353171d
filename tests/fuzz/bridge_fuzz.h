// Shared start of the bridge fuzz targets: the core set up once, and a clock
// that moves 10 ms per input so time-outs and frame deadlines come round.
#pragma once
#include "bridge/bridge.h"

inline double bridge_fuzz_now() {
  static bool started = false;
  static double now = 0.0;
  if (!started) {
    BridgeConfig c = {1, 40.0};
    bridge_core_reset(&c);
    started = true;
  }
  now += 0.01;
  return now;
}
