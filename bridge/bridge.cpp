// Frame rule: a sync packet that releases mapped universes, or every mapped
// universe that has a source (and does not wait for sync) having sent since the
// last frame, or 1/rate seconds after the first change; never two frames closer
// than 1/rate.
#include "bridge/bridge.h"

#include <cstring>

#include "bridge/universes.h"

namespace {

BridgeConfig config = {1, 40.0};
BridgeCounters counters;
// Far enough in the past that the first frame is not held back by the frame gap.
double last_frame = -1e9;
bool change_pending = false;
double first_change = 0.0;
bool sync_pending = false;

double frame_gap() { return 1.0 / config.rate; }

void note_change(double now) {
  // Only the first change since the last frame sets the time, so a steady flow of changes cannot
  // keep pushing the deadline back.
  if (!change_pending) first_change = now;
  change_pending = true;
}

// applied is the counter of the protocol the data came by. A termination or demotion also notes a
// change, since the universe's values may now come from another source.
void count_result(UniverseResult r, unsigned long* applied, double now) {
  switch (r) {
    case UNIVERSE_APPLIED: ++*applied; note_change(now); break;
    case UNIVERSE_OUTRANKED: ++counters.outranked; break;
    case UNIVERSE_OUT_OF_ORDER: ++counters.out_of_order; break;
    case UNIVERSE_TERMINATED: ++counters.terminated; note_change(now); break;
    case UNIVERSE_FULL: ++counters.ignored; break;
    case UNIVERSE_DEMOTED: ++counters.outranked; note_change(now); break;
  }
}

bool every_source_sent() {
  bool any = false;
  for (int i = 0; i < BRIDGE_UNIVERSE_COUNT; ++i) {
    // Universes without a source and held ones are passed over so they cannot block a frame; if
    // that leaves none, the result is false.
    if (universes_source_count(i) == 0 || universes_held(i)) continue;
    if (!universes_fresh(i)) return false;
    any = true;
  }
  return any;
}

}  // namespace

void bridge_core_reset(const BridgeConfig* c) {
  config = *c;
  // Written as a negation so that NaN is replaced too; frame_gap divides by this value.
  if (!(config.rate > 0.0)) config.rate = 40.0;
  std::memset(&counters, 0, sizeof counters);
  universes_reset(config.first_universe);
  last_frame = -1e9;
  change_pending = false;
  sync_pending = false;
}

SacnKind bridge_core_sacn(const uint8_t* data, size_t len, double now) {
  SacnPacket p;
  SacnKind kind = sacn_parse(data, len, &p);
  if (kind == SACN_MALFORMED) {
    ++counters.malformed;
  } else if (kind == SACN_IGNORED) {
    ++counters.ignored;
  } else if (kind == SACN_SYNC) {
    ++counters.sacn_sync;
    // A sync packet that releases no universe here does not trigger a frame.
    if (universes_sync(p.sync_address, now) > 0) sync_pending = true;
  } else {
    int index = universes_index(p.universe);
    if (index < 0) {
      ++counters.unmapped;
      return kind;
    }
    UniverseData d = {p.cid, p.priority, p.sync_address, p.sequence,
                      (p.options & SACN_OPT_TERMINATED) != 0, p.slots, p.slot_count, BRIDGE_SOURCE_TIMEOUT};
    UniverseResult r = universes_data(index, &d, now);
    // Held data changes nothing until its sync packet (or the hold's time-out).
    if (r == UNIVERSE_APPLIED && universes_held(index)) {
      ++counters.sacn_data;
      return kind;
    }
    count_result(r, &counters.sacn_data, now);
  }
  return kind;
}

ArtnetKind bridge_core_artnet(const uint8_t* data, size_t len, uint32_t from_ip, uint16_t from_port,
                              double now) {
  ArtnetPacket p;
  ArtnetKind kind = artnet_parse(data, len, &p);
  if (kind == ARTNET_MALFORMED) {
    ++counters.malformed;
  } else if (kind == ARTNET_IGNORED) {
    ++counters.ignored;
  } else if (kind == ARTNET_POLL) {
    ++counters.artnet_poll;
  } else {
    int index = universes_index(p.port_address);
    if (index < 0) {
      ++counters.unmapped;
      return kind;
    }
    // Stands in for a CID: 8 bytes of text, 4 of address, 2 of port and 2 that stay zero, so one
    // sender gives the same id every time.
    uint8_t id[16] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
    std::memcpy(id + 8, &from_ip, 4);
    std::memcpy(id + 12, &from_port, 2);
    // An unnumbered packet is passed as -1, because 0 is an ordinary sequence number in E1.31.
    UniverseData d = {id, BRIDGE_ARTNET_PRIORITY, 0, p.sequence == 0 ? -1 : p.sequence,
                      false, p.slots, p.slot_count, BRIDGE_ARTNET_SOURCE_TIMEOUT};
    count_result(universes_data(index, &d, now), &counters.artnet_dmx, now);
  }
  return kind;
}

void bridge_core_tick(double now) {
  if (universes_expire(now) > 0) note_change(now);
}

bool bridge_core_frame_due(double now) {
  if (now < last_frame + frame_gap()) return false;
  if (sync_pending) return true;
  if (change_pending && now >= first_change + frame_gap()) return true;
  return every_source_sent();
}

void bridge_core_frame_sent(double now) {
  last_frame = now;
  change_pending = false;
  sync_pending = false;
  // Without this the same data would count as fresh again and cause another frame as soon as the
  // gap had passed.
  universes_clear_fresh();
  ++counters.frames;
}

// At 40 frames per second, with the last frame at 10.000 and the first change at 10.010, the
// deadline is 10.035, so a call at 10.012 with max_wait 0.1 returns 0.023. Once every source has
// sent, the due time drops to 10.025.
double bridge_core_wait(double now, double max_wait) {
  double due = now + max_wait;
  if (sync_pending || every_source_sent()) due = last_frame + frame_gap();
  if (change_pending && first_change + frame_gap() < due) due = first_change + frame_gap();
  if (due < last_frame + frame_gap()) due = last_frame + frame_gap();
  double wait = due - now;
  if (wait < 0.0) wait = 0.0;
  if (wait > max_wait) wait = max_wait;
  return wait;
}

const BridgeCounters* bridge_core_counters() { return &counters; }
