// Feeds arbitrary bytes to the E1.31 parser and then to the bridge core as one
// datagram, with a time-out step after it, so the merge, sync holds and frame
// builder run on whatever the parser lets through.
#include <cstdint>
#include <vector>

#include "bridge/bridge.h"
#include "effects/stream_frame.h"
#include "bridge/universes.h"
#include "bridge_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  double now = bridge_fuzz_now();
  std::vector<uint8_t> copy(data, data + size);  // exact size, so reads past it are caught
  SacnPacket p;
  if (sacn_parse(copy.data(), copy.size(), &p) == SACN_DATA && p.slot_count > 0) {
    volatile uint8_t last = p.slots[p.slot_count - 1];
    (void)last;
  }
  bridge_core_sacn(copy.data(), copy.size(), now);
  bridge_core_tick(now);
  if (bridge_core_frame_due(now)) {
    static uint8_t frame[STREAM_DATAGRAM_MIN];
    stream_frame_encode(universes_values(), frame);
    bridge_core_frame_sent(now);
  }
  return 0;
}
