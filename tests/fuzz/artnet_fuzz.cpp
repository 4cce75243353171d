// Feeds arbitrary bytes to the Art-Net parser and the bridge core as one
// datagram; a poll is answered into a buffer as the bridge would.
#include <cstdint>
#include <vector>

#include "bridge/artnet.h"
#include "bridge/bridge.h"
#include "bridge_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  double now = bridge_fuzz_now();
  std::vector<uint8_t> copy(data, data + size);
  ArtnetPacket p;
  ArtnetKind kind = artnet_parse(copy.data(), copy.size(), &p);
  if (kind == ARTNET_DMX) {
    volatile uint8_t last = p.slots[p.slot_count - 1];
    (void)last;
  } else if (kind == ARTNET_POLL) {
    ArtnetNodeInfo node = {{127, 0, 0, 1}, "fuzz", "fuzz node"};
    uint16_t firsts[16];
    int ports[16];
    int n = artnet_reply_groups((uint16_t)(size * 131), 56, firsts, ports, 16);
    uint8_t reply[ARTNET_POLL_REPLY_SIZE];
    for (int g = 0; g < n; ++g) artnet_build_poll_reply(&node, firsts[g], ports[g], (uint8_t)g, reply);
  }
  bridge_core_artnet(copy.data(), copy.size(), 0x0100007f, (uint16_t)size, now);
  bridge_core_tick(now);
  if (bridge_core_frame_due(now)) bridge_core_frame_sent(now);
  return 0;
}
