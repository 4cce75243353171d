// Feeds arbitrary datagrams to the outbound bridge's frame reader (as they
// stand and expanded by their length code, stream_fuzz.h) and to its
// ArtPollReply reader. After every frame it reads, each universe's E1.31 and
// ArtDmx packet is built and must parse back, with the frame's lamp values,
// through the inbound bridge's own parsers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bridge/artnet.h"
#include "bridge/out.h"
#include "bridge/sacn.h"
#include "stream_fuzz.h"

namespace {

void start_once() {
  static bool started = false;
  if (started) return;
  BridgeOutConfig c;
  std::memset(&c, 0, sizeof c);
  c.first_universe = 1;
  c.priority = 100;
  c.sync_universe = 64;
  std::strcpy(c.source_name, "fuzz");
  bridge_out_reset(&c);
  started = true;
}

void check_packets() {
  static uint8_t packet[OUT_SACN_MAX];
  for (int i = 0; i < OUT_UNIVERSES; ++i) {
    const uint8_t* want = bridge_out_lamps() + (size_t)i * 512;
    SacnPacket s;
    size_t n = bridge_out_sacn(i, false, packet);
    if (sacn_parse(packet, n, &s) != SACN_DATA || s.slot_count != bridge_out_slot_count(i)) abort();
    if (std::memcmp(s.slots, want, s.slot_count) != 0) abort();
    ArtnetPacket a;
    n = bridge_out_artnet(i, packet);
    if (artnet_parse(packet, n, &a) != ARTNET_DMX || std::memcmp(a.slots, want, a.slot_count) != 0) abort();
  }
  SacnPacket sync;
  if (sacn_parse(packet, bridge_out_sacn_sync(packet), &sync) != SACN_SYNC) abort();
}

void read_datagram(const uint8_t* data, size_t size, double now) {
  if (bridge_out_read_frame(data, size)) check_packets();
  bridge_out_poll_reply(data, size, 0x0100007fu, now);
  bridge_out_nodes_expire(now);
  for (int k = 0; k < bridge_out_node_count(); ++k)
    for (int i = 0; i < OUT_UNIVERSES; ++i) (void)bridge_out_node_takes(k, i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static double now = 0.0;
  start_once();
  now += 0.5;
  std::vector<uint8_t> copy(data, data + size);  // exact size, so reads past it are caught
  read_datagram(copy.data(), copy.size(), now);
  std::vector<uint8_t> datagram;
  if (stream_fuzz_expand(data, size, &datagram)) read_datagram(datagram.data(), datagram.size(), now);
  return 0;
}
