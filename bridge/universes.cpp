// Each universe keeps a small table of sources with their own last values; the
// merge runs over the table after every accepted packet, so a source that stops,
// ends or is outranked changes the output at once.
#include "bridge/universes.h"

#include <cstring>

namespace {

struct Source {
  bool active;
  uint8_t id[16];
  uint8_t priority;
  bool numbered;
  uint8_t sequence;
  double last_seen;
  double timeout;
  uint16_t sync_address;
  int slot_count;
  uint8_t slots[BRIDGE_UNIVERSE_SLOTS];
};

struct Universe {
  Source sources[BRIDGE_SOURCES_PER_UNIVERSE];
  uint8_t staged[BRIDGE_UNIVERSE_SLOTS];  // the merge, waiting for sync when held
  bool held;
  uint16_t hold_address;  // the winners' sync address, 0 when they do not synchronize
  double hold_since;
  bool sync_lost;         // a hold timed out: show data at once until a sync packet comes
  bool fresh;
};

uint16_t first_universe = 1;
Universe universes[BRIDGE_UNIVERSE_COUNT];
uint8_t values[BRIDGE_UNIVERSE_COUNT * BRIDGE_UNIVERSE_SLOTS];

Source* find_source(Universe* u, const uint8_t* id) {
  for (Source& s : u->sources)
    if (s.active && std::memcmp(s.id, id, 16) == 0) return &s;
  return nullptr;
}

Source* free_source(Universe* u) {
  for (Source& s : u->sources)
    if (!s.active) return &s;
  return nullptr;
}

bool outranked(const Universe* u, const Source* s) {
  for (const Source& o : u->sources)
    if (o.active && o.priority > s->priority) return true;
  return false;
}

// E1.31's rule: a sequence number within the 20 before (or equal to) the last
// one is a late or repeated packet.
bool out_of_order(const Source* s, int sequence) {
  if (sequence < 0 || !s->numbered) return false;
  int diff = (int8_t)(uint8_t)(sequence - s->sequence);
  return diff <= 0 && diff > -20;
}

// Highest priority wins; sources of the same priority merge highest value per
// channel. Channels past every winner's slot count keep their old value.
// Returns the winners' sync address (the first one seen).
uint16_t merge(Universe* u, const uint8_t* old) {
  int best = -1;
  for (const Source& s : u->sources)
    if (s.active && s.priority > best) best = s.priority;
  std::memcpy(u->staged, old, BRIDGE_UNIVERSE_SLOTS);
  if (best < 0) return 0;
  int covered = 0;
  uint16_t sync = 0;
  bool any_sync = false;
  uint8_t merged[BRIDGE_UNIVERSE_SLOTS] = {};
  for (const Source& s : u->sources) {
    if (!s.active || s.priority != best) continue;
    if (!any_sync) {
      sync = s.sync_address;
      any_sync = true;
    }
    for (int c = 0; c < s.slot_count; ++c)
      if (s.slots[c] > merged[c]) merged[c] = s.slots[c];
    if (s.slot_count > covered) covered = s.slot_count;
  }
  std::memcpy(u->staged, merged, (size_t)covered);
  return sync;
}

bool any_source(const Universe* u) {
  for (const Source& s : u->sources)
    if (s.active) return true;
  return false;
}

uint8_t* universe_values(int index) { return values + (size_t)index * BRIDGE_UNIVERSE_SLOTS; }

void release(int index) {
  Universe* u = &universes[index];
  std::memcpy(universe_values(index), u->staged, BRIDGE_UNIVERSE_SLOTS);
  u->held = false;
  u->fresh = true;
}

// Re-merges after the source table changed; holds the result when the winners
// synchronize, else shows it at once.
void update(int index, double now) {
  Universe* u = &universes[index];
  uint16_t sync = merge(u, universe_values(index));
  if (!any_source(u)) {
    // The last source went: its values stay, and so does the sync state, so a
    // returning source whose sync was lost is not held (and lost) again.
    release(index);
    return;
  }
  if (sync != u->hold_address) u->sync_lost = false;
  if (sync != 0 && !u->sync_lost) {
    if (!u->held || u->hold_address != sync) u->hold_since = now;
    u->held = true;
    u->hold_address = sync;
  } else {
    u->hold_address = sync;
    release(index);
  }
}

}  // namespace

void universes_reset(uint16_t first) {
  first_universe = first;
  std::memset(universes, 0, sizeof universes);
  std::memset(values, 0, sizeof values);
}

uint16_t universes_first() { return first_universe; }

int universes_index(uint32_t universe) {
  if (universe < first_universe || universe >= (uint32_t)first_universe + BRIDGE_UNIVERSE_COUNT) return -1;
  return (int)(universe - first_universe);
}

UniverseResult universes_data(int index, const UniverseData* d, double now) {
  if (index < 0 || index >= BRIDGE_UNIVERSE_COUNT) return UNIVERSE_OUTRANKED;
  Universe* u = &universes[index];
  Source* s = find_source(u, d->id);
  if (s != nullptr && out_of_order(s, d->sequence)) return UNIVERSE_OUT_OF_ORDER;
  if (d->terminated) {
    if (s == nullptr) return UNIVERSE_TERMINATED;
    s->active = false;
    update(index, now);
    return UNIVERSE_TERMINATED;
  }
  bool was_winner = s != nullptr && !outranked(u, s);
  if (s == nullptr) {
    s = free_source(u);
    if (s == nullptr) return UNIVERSE_FULL;
    std::memset(s, 0, sizeof *s);
    s->active = true;
    std::memcpy(s->id, d->id, 16);
  }
  s->priority = d->priority;
  s->numbered = d->sequence >= 0;
  s->sequence = (uint8_t)(d->sequence < 0 ? 0 : d->sequence);
  s->last_seen = now;
  s->timeout = d->timeout > 0 ? d->timeout : BRIDGE_SOURCE_TIMEOUT;
  s->sync_address = d->sync_address;
  int count = d->slot_count;
  if (count < 0) count = 0;
  if (count > BRIDGE_UNIVERSE_SLOTS) count = BRIDGE_UNIVERSE_SLOTS;
  s->slot_count = count;
  std::memcpy(s->slots, d->slots, (size_t)count);
  if (outranked(u, s)) {
    // A winner that steps down hands the universe to the new winner at once.
    if (!was_winner) return UNIVERSE_OUTRANKED;
    update(index, now);
    return UNIVERSE_DEMOTED;
  }
  update(index, now);
  return UNIVERSE_APPLIED;
}

int universes_sync(uint16_t sync_address, double now) {
  int released = 0;
  for (int i = 0; i < BRIDGE_UNIVERSE_COUNT; ++i) {
    Universe* u = &universes[i];
    if (u->hold_address != sync_address) continue;
    if (u->sync_lost) {
      // Synchronization is back: the next data waits for its sync again.
      u->sync_lost = false;
      u->hold_since = now;
    }
    if (u->held) {
      release(i);
      ++released;
    }
  }
  return released;
}

int universes_expire(double now) {
  int changed = 0;
  for (int i = 0; i < BRIDGE_UNIVERSE_COUNT; ++i) {
    Universe* u = &universes[i];
    // The hold first: data that waited for a sync packet is shown even when
    // its source falls silent on the same tick.
    if (u->held && now - u->hold_since >= BRIDGE_SOURCE_TIMEOUT) {
      release(i);
      u->sync_lost = true;
      ++changed;
    }
    bool dropped = false;
    for (Source& s : u->sources) {
      if (s.active && now - s.last_seen >= s.timeout) {
        s.active = false;
        dropped = true;
      }
    }
    if (dropped) update(i, now);
    if (dropped) ++changed;
  }
  return changed;
}

const uint8_t* universes_values() { return values; }

int universes_source_count(int index) {
  if (index < 0 || index >= BRIDGE_UNIVERSE_COUNT) return 0;
  int n = 0;
  for (const Source& s : universes[index].sources)
    if (s.active) ++n;
  return n;
}

bool universes_held(int index) {
  return index >= 0 && index < BRIDGE_UNIVERSE_COUNT && universes[index].held;
}

bool universes_fresh(int index) {
  return index >= 0 && index < BRIDGE_UNIVERSE_COUNT && universes[index].fresh;
}

void universes_clear_fresh() {
  for (Universe& u : universes) u.fresh = false;
}
