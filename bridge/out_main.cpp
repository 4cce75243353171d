// Reads options, opens the frame socket and the E1.31 and Art-Net sending
// sockets, then loops: wait for frames, turn the latest into 56 universes for
// every target (and a sync packet), refresh them once a second while no frame
// comes, poll the given Art-Net addresses every few seconds, and print counts
// every second with --verbose. On SIGINT or SIGTERM every universe is sent
// three times with the stream-terminated option before the program ends.
#include "bridge/out_main.h"

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "bridge/artnet.h"
#include "bridge/loop.h"
#include "bridge/net.h"
#include "bridge/out.h"
#include "bridge/sacn.h"
#include "effects/stream.h"
#include "platform/platform.h"
#include "platform/udp.h"

namespace {

const int TARGETS_MAX = 8;
// The highest first universe that still leaves room for all 56: 63944 + 55 = 63999, the last one
// E1.31 allows.
const uint16_t FIRST_UNIVERSE_MAX = SACN_UNIVERSE_MAX - OUT_UNIVERSES + 1;
const double REFRESH = 1.0;       // seconds: E1.31 receivers drop a source after 2.5 s of silence
const double POLL_INTERVAL = 3.0;  // seconds between ArtPolls
const int TERMINATION_COPIES = 3;
const int DRAIN_MAX = 1000;        // datagrams read per wake-up, so a flood cannot starve the rest

// Ports in at are in network order. Port 0 means the option named none, and it stays so until
// fill_ports runs after the last option. Only the first count entries are set.
struct TargetList {
  UdpAddress at[TARGETS_MAX];
  int count;
};

struct Options {
  UdpAddress listen;
  TargetList sacn_to;
  TargetList artnet_to;
  TargetList artnet_poll;
  uint16_t sacn_port;    // host order: of targets that name none, and of multicast
  uint16_t artnet_port;  // host order: of targets that name none, and where polls are answered
  BridgeOutConfig out;
  UdpAddress bind;  // port 0
  // The interface text from argv, kept as a pointer and not copied; null when no multicast is
  // wanted.
  const char* multicast;
  bool verbose;
};

// Totals since the start; print_counts turns them into per-second figures. sacn and artnet count
// universes built, not datagrams, so a frame adds 56 to each however many targets there are.
struct Counters {
  unsigned long frames, bad, sacn, sync, artnet, polls, replies;
};

struct Loop {
  Options o;
  int in_fd;
  // Both sending sockets are UDP_INVALID when no option needs them, so the code tests for >= 0
  // before it uses one.
  int sacn_fd;
  int artnet_fd;
  Counters counts;
  // Set by the first valid frame and not cleared again. Until then nothing is refreshed or
  // terminated, so a bridge without input does not send black to the lamps.
  bool have_frame;
  double last_send;
  double next_poll;
  // Shared by drain_frames and drain_replies: a datagram in it lasts only until the next receive
  // on either socket.
  uint8_t buffer[STREAM_BUFFER_BYTES];
};

void usage(FILE* out) {
  std::fprintf(out,
               "usage: velora-stream bridge --out [--listen [ADDR:]PORT] [--sacn-to ADDR[:PORT]]...\n"
               "                            [--artnet-to ADDR[:PORT]]... [--artnet-poll ADDR[:PORT]]...\n"
               "                            [--sacn-port N] [--artnet-port N]\n"
               "                            [--universe FIRST] [--priority P] [--sync UNIVERSE] [--name TEXT]\n"
               "                            [--bind ADDR] [--multicast IFACE] [--verbose]\n"
               "  Receives whole-room stream frames on --listen (default port 2323 of every local\n"
               "  address) and sends each as 56 universes: E1.31 data to every --sacn-to address\n"
               "  (port 5568), ArtDmx to every --artnet-to address (port 6454) and to the nodes\n"
               "  that answer an ArtPoll sent to an --artnet-poll address (on the port polled);\n"
               "  polls go out from port 6454 of --bind, where nodes answer. --sacn-port and\n"
               "  --artnet-port replace 5568 and 6454 in all of these (for tests and unusual\n"
               "  setups); a :PORT given with an address wins for that address. Lamp k of the\n"
               "  room is channel k %% 512 + 1 of universe FIRST + k / 512 (default FIRST 1).\n"
               "  Only single hosts are sent to (unicast), up to %d of each kind; --multicast\n"
               "  IFACE also sends E1.31 to the universes' multicast groups out of IFACE.\n"
               "  --priority is the E1.31 priority (0 to 200, default 100); with --sync every\n"
               "  frame ends with a synchronization packet for that universe.\n",
               TARGETS_MAX);
}

// Returns 2, the exit status for bad options, so that callers can write return fail(...).
int fail(const char* what) {
  std::fprintf(stderr, "bridge: %s\n", what);
  return 2;
}

// Decimal only, with nothing after the number: "12x" fails at *end and an empty text at end ==
// text. A number too big for long comes back from strtol as the largest or smallest long, which
// the range check refuses. On failure *out keeps its old value.
bool read_whole(const char* text, long lo, long hi, long* out) {
  if (text == nullptr) return false;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// A unicast ADDR[:PORT] appended to list (port 0 when the text names none);
// 0 or the exit status after a message.
int add_target(const char* option, const char* text, TargetList* list) {
  char message[160];
  UdpAddress a;
  if (text == nullptr || !udp_parse_host_port(text, 0, &a) || a.addr == 0) {
    std::snprintf(message, sizeof message, "%s needs a host address (and :PORT)", option);
    return fail(message);
  }
  const char* not_unicast = udp_not_unicast(a.addr);
  if (not_unicast != nullptr) {
    std::snprintf(message, sizeof message, "%s %s refused: %s; the bridge sends to single hosts only (unicast)",
                  option, text, not_unicast);
    return fail(message);
  }
  // Checked before the append, since at has no room for a ninth entry.
  if (list->count == TARGETS_MAX) {
    std::snprintf(message, sizeof message, "%s: at most %d of them", option, TARGETS_MAX);
    return fail(message);
  }
  list->at[list->count++] = a;
  return 0;
}

// The protocol's port (host order) for the targets that named none.
void fill_ports(TargetList* list, uint16_t port) {
  // Only entries still at port 0 are changed, so a :PORT given with an address wins over
  // --sacn-port and --artnet-port.
  for (int i = 0; i < list->count; ++i)
    if (list->at[i].port == 0) list->at[i].port = udp_host_to_net16(port);
}

// "PORT" alone, or anything udp_parse_host_port reads.
bool parse_listen(const char* text, UdpAddress* out) {
  if (text == nullptr) return false;
  long port = 0;
  if (read_whole(text, 1, 65535, &port)) {
    *out = udp_address(0, (uint16_t)port);
    return true;
  }
  return udp_parse_host_port(text, STREAM_DEFAULT_PORT, out);
}

// Fills the 16 bytes four at a time from the system's random source, then overwrites the six bits
// that a version 4 UUID fixes.
void new_cid(uint8_t* cid) {
  std::random_device random;
  for (int i = 0; i < 16; i += 4) {
    uint32_t r = random();
    std::memcpy(cid + i, &r, 4);
  }
  cid[6] = (uint8_t)((cid[6] & 0x0f) | 0x40);  // a random (version 4) UUID
  // The top two bits become 10, the UUID variant, so this byte ends up between 0x80 and 0xbf.
  cid[8] = (uint8_t)((cid[8] & 0x3f) | 0x80);
}

// Must run before any option is read. The memset is what makes the target lists empty,
// sync_universe 0 (no synchronization), multicast null and verbose false; the lines after it set
// only the defaults that are not zero.
void set_defaults(Options* o) {
  std::memset(o, 0, sizeof *o);
  o->listen = udp_address(0, STREAM_DEFAULT_PORT);
  o->bind = udp_address(0, 0);
  o->sacn_port = SACN_PORT;
  o->artnet_port = ARTNET_PORT;
  o->out.first_universe = 1;
  o->out.priority = 100;
  std::snprintf(o->out.source_name, sizeof o->out.source_name, "VeloraPreview bridge");
  new_cid(o->out.cid);
}

// One option with its value at argv[*i + 1]; 0, or the exit status.
int parse_valued(const char* a, const char* value, Options* o) {
  long v = 0;
  if (std::strcmp(a, "--listen") == 0) {
    if (!parse_listen(value, &o->listen)) return fail("--listen needs [ADDR:]PORT");
  } else if (std::strcmp(a, "--sacn-to") == 0) {
    return add_target(a, value, &o->sacn_to);
  } else if (std::strcmp(a, "--artnet-to") == 0) {
    return add_target(a, value, &o->artnet_to);
  } else if (std::strcmp(a, "--artnet-poll") == 0) {
    return add_target(a, value, &o->artnet_poll);
  } else if (std::strcmp(a, "--sacn-port") == 0) {
    if (!bridge_loop_read_port(value, &o->sacn_port)) return fail("--sacn-port needs a port from 1 to 65535");
  } else if (std::strcmp(a, "--artnet-port") == 0) {
    if (!bridge_loop_read_port(value, &o->artnet_port)) return fail("--artnet-port needs a port from 1 to 65535");
  } else if (std::strcmp(a, "--universe") == 0) {
    if (!read_whole(value, 1, FIRST_UNIVERSE_MAX, &v)) return fail("--universe needs a whole number from 1 to 63944");
    o->out.first_universe = (uint16_t)v;
  } else if (std::strcmp(a, "--priority") == 0) {
    if (!read_whole(value, 0, 200, &v)) return fail("--priority needs a whole number from 0 to 200");
    o->out.priority = (uint8_t)v;
  } else if (std::strcmp(a, "--sync") == 0) {
    if (!read_whole(value, 1, SACN_UNIVERSE_MAX, &v)) return fail("--sync needs a universe from 1 to 63999");
    o->out.sync_universe = (uint16_t)v;
  } else if (std::strcmp(a, "--name") == 0) {
    if (value == nullptr) return fail("--name needs a text");
    // A longer name is cut to 63 bytes, so the field stays NUL-terminated.
    std::snprintf(o->out.source_name, sizeof o->out.source_name, "%s", value);
  } else if (std::strcmp(a, "--bind") == 0) {
    // The parser's default port is 0, so any other port here means that the text named one, which
    // --bind does not take.
    if (value == nullptr || !udp_parse_host_port(value, 0, &o->bind) || o->bind.port != 0)
      return fail("--bind needs a local IPv4 address (no port)");
  } else if (std::strcmp(a, "--multicast") == 0) {
    if (value == nullptr) return fail("--multicast needs an interface");
    o->multicast = value;
  } else {
    // An unknown word gets here even as the last argument, because value is looked at only after a
    // name has matched.
    std::fprintf(stderr, "bridge: unknown option %s\n", a);
    usage(stderr);
    return 2;
  }
  return 0;
}

// 0 on success, else the exit status (2 for bad options, 0 after --help).
int parse_options(int argc, char** argv, Options* o, bool* help) {
  set_defaults(o);
  *help = false;
  // Starts at 1 because argv[0] is the mode name.
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--out") == 0) continue;
    if (std::strcmp(a, "--verbose") == 0) {
      o->verbose = true;
      continue;
    }
    // Ends the parsing at once, so --help works without any target, though a bad option standing
    // before it is still reported first.
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      *help = true;
      return 0;
    }
    // An option at the end of the line gets a null value, which read_whole, parse_listen and
    // add_target refuse like a bad one.
    int status = parse_valued(a, i + 1 < argc ? argv[i + 1] : nullptr, o);
    if (status != 0) return status;
    // Steps over the value just used, whatever it looks like: "--name --verbose" names the source
    // "--verbose" and does not turn on the counts.
    ++i;
  }
  // After every option, so --sacn-port counts wherever it stands.
  fill_ports(&o->sacn_to, o->sacn_port);
  fill_ports(&o->artnet_to, o->artnet_port);
  fill_ports(&o->artnet_poll, o->artnet_port);
  bool artnet = o->artnet_to.count > 0 || o->artnet_poll.count > 0;
  if (o->sacn_to.count == 0 && !artnet && o->multicast == nullptr)
    return fail("--out needs somewhere to send: --sacn-to, --artnet-to, --artnet-poll or --multicast");
  // Checked here because it depends on two options that may come in either order. 32712 + 55 =
  // 32767 passes, 32713 does not; with E1.31 alone the higher universes stay allowed.
  if (artnet && o->out.first_universe + OUT_UNIVERSES - 1 > ARTNET_PORT_ADDRESS_MAX)
    return fail("Art-Net port-addresses end at 32767: --universe must be 32712 or less");
  return 0;
}

double now_seconds() { return (double)platform_ticks_ms() / 1000.0; }

// The first --artnet-poll target at addr, or null.
const UdpAddress* polled(const Options* o, uint32_t addr) {
  for (int i = 0; i < o->artnet_poll.count; ++i)
    if (o->artnet_poll.at[i].addr == addr) return &o->artnet_poll.at[i];
  return nullptr;
}

// The ports in list must already be filled in. Results of the sends are not looked at, so the loop
// goes on to the remaining hosts.
void send_all(int fd, const uint8_t* data, size_t size, const TargetList* list) {
  for (int i = 0; i < list->count; ++i) udp_send(fd, data, size, &list->at[i]);
}

// E1.31 multicast groups are 239.255.hi.lo of the universe number.
void send_group(int fd, uint16_t port, const uint8_t* data, size_t size, unsigned universe) {
  // 0xefff is 239.255 and the universe fills the low 16 bits: universe 300 is 0x012c, which gives
  // 239.255.1.44.
  UdpAddress group = udp_address(0xefff0000u | (universe & 0xffffu), port);
  udp_send(fd, data, size, &group);
}

void send_sacn_universe(Loop* l, int index, bool terminated) {
  uint8_t packet[OUT_SACN_MAX];
  // Built once and sent to every target, because each call takes the universe's next sequence
  // number. A packet built per target would show each receiver gaps in the sequence.
  size_t n = bridge_out_sacn(index, terminated, packet);
  send_all(l->sacn_fd, packet, n, &l->o.sacn_to);
  if (l->o.multicast != nullptr)
    send_group(l->sacn_fd, l->o.sacn_port, packet, n, l->o.out.first_universe + (unsigned)index);
  ++l->counts.sacn;
}

void send_artnet_universe(Loop* l, int index) {
  uint8_t packet[OUT_ARTNET_MAX];
  size_t n = bridge_out_artnet(index, packet);
  send_all(l->artnet_fd, packet, n, &l->o.artnet_to);
  // Besides the fixed targets, the universe goes to each node whose poll reply listed it among its
  // output ports.
  for (int k = 0; k < bridge_out_node_count(); ++k) {
    if (!bridge_out_node_takes(k, index)) continue;
    // A node takes its ArtDmx on the port it was polled on.
    const UdpAddress* node = polled(&l->o, bridge_out_node_addr(k));
    // drain_replies lets in only polled addresses, so a known node normally has its target here.
    if (node != nullptr) udp_send(l->artnet_fd, packet, n, node);
  }
  ++l->counts.artnet;
}

// Sends the lamps now held by the bridge core, for a new frame as well as for a refresh. The
// synchronization packet must come last: it tells receivers to show the data they already hold.
void send_frame(Loop* l, double now) {
  for (int i = 0; i < OUT_UNIVERSES; ++i) {
    if (l->sacn_fd >= 0) send_sacn_universe(l, i, false);
    if (l->artnet_fd >= 0) send_artnet_universe(l, i);
  }
  uint8_t sync[OUT_SACN_SYNC_SIZE];
  // 0 without an E1.31 socket or without a sync universe, and then no packet goes out.
  size_t n = l->sacn_fd >= 0 ? bridge_out_sacn_sync(sync) : 0;
  if (n > 0) {
    send_all(l->sacn_fd, sync, n, &l->o.sacn_to);
    if (l->o.multicast != nullptr) send_group(l->sacn_fd, l->o.sacn_port, sync, n, l->o.out.sync_universe);
    ++l->counts.sync;
  }
  // Every send, also a refresh, puts the next refresh off by a full REFRESH.
  l->last_send = now;
}

// Reads every waiting frame; true when at least one was valid (the last one counts).
bool drain_frames(Loop* l) {
  bool got = false;
  for (int i = 0; i < DRAIN_MAX; ++i) {
    long n = udp_receive(l->in_fd, l->buffer, sizeof l->buffer, nullptr);
    // A negative length ends the round, normally because nothing is waiting any more. An empty
    // datagram has length 0 and is still handed to the frame reader.
    if (n < 0) break;
    // Each valid frame replaces the lamps of the one before. Five waiting frames add 5 to frames
    // but lead to a single send_frame, so a backlog does not add delay.
    if (bridge_out_read_frame(l->buffer, (size_t)n)) {
      got = true;
      ++l->counts.frames;
    } else {
      ++l->counts.bad;
    }
  }
  return got;
}

void print_node(const char* what, uint32_t addr) {
  UdpAddress a = udp_address(0, 0);
  // addr is already in network order, so it is stored directly and not passed through udp_address.
  a.addr = addr;
  char text[32];
  udp_format(&a, text, sizeof text);
  *std::strrchr(text, ':') = '\0';
  std::printf("bridge: Art-Net node %s %s\n", text, what);
  std::fflush(stdout);
}

// Replies count only from the addresses polled: nobody else can make the
// bridge send universes to a host of their choosing.
void drain_replies(Loop* l, double now) {
  for (int i = 0; i < DRAIN_MAX; ++i) {
    UdpAddress from;
    long n = udp_receive(l->artnet_fd, l->buffer, sizeof l->buffer, &from);
    if (n < 0) break;
    if (polled(&l->o, from.addr) == nullptr) continue;
    // The node count grows only when a reply brings a new node, so a node that keeps answering is
    // announced once while its replies are still counted.
    int before = bridge_out_node_count();
    if (bridge_out_poll_reply(l->buffer, (size_t)n, from.addr, now)) ++l->counts.replies;
    if (bridge_out_node_count() > before) print_node("answered the poll", from.addr);
  }
}

// Does nothing until next_poll, so nodes are also forgotten only when a poll is due. With polls
// every 3 s, a node last heard at 0 s is kept at 3, 6 and 9 s and dropped at 12 s, the first check
// past the 10 s timeout.
void poll_nodes(Loop* l, double now) {
  if (l->o.artnet_poll.count == 0 || now < l->next_poll) return;
  int before = bridge_out_node_count();
  uint32_t kept[OUT_NODES_MAX];
  // The addresses are saved before the expiry because node numbers may not mean the same nodes
  // after it. Those that can't be found again are the ones that went silent.
  for (int k = 0; k < before; ++k) kept[k] = bridge_out_node_addr(k);
  if (bridge_out_nodes_expire(now) > 0) {
    for (int k = 0; k < before; ++k) {
      bool still = false;
      for (int j = 0; j < bridge_out_node_count(); ++j) still = still || bridge_out_node_addr(j) == kept[k];
      if (!still) print_node("stopped answering", kept[k]);
    }
  }
  uint8_t packet[OUT_ARTNET_POLL_SIZE];
  bridge_out_artnet_poll(packet);
  send_all(l->artnet_fd, packet, sizeof packet, &l->o.artnet_poll);
  ++l->counts.polls;
  // Counted from now and not from the missed time, so a loop that was held up sends one poll and
  // not a burst.
  l->next_poll = now + POLL_INTERVAL;
}

void print_counts(const Counters* now, Counters* last) {
  std::printf("bridge: per second: frames %lu bad %lu sacn %lu sync %lu artnet %lu polls %lu replies %lu\n",
              now->frames - last->frames, now->bad - last->bad, now->sacn - last->sacn, now->sync - last->sync,
              now->artnet - last->artnet, now->polls - last->polls, now->replies - last->replies);
  std::fflush(stdout);
  *last = *now;
}

// Seconds until the next refresh or poll, at most 0.25. With the last send at 10.0 and now 10.9,
// the refresh at 11.0 comes before 11.15 and the result is 0.1. Something overdue gives 0.
double next_wake(const Loop* l, double now) {
  // The report time is not among the deadlines, nor is the stop flag; this cap is what gets both
  // looked at at least four times a second.
  double due = now + 0.25;
  if (l->have_frame && l->last_send + REFRESH < due) due = l->last_send + REFRESH;
  if (l->o.artnet_poll.count > 0 && l->next_poll < due) due = l->next_poll;
  return due > now ? due - now : 0.0;
}

int run(Loop* l) {
  Counters last;
  std::memset(&last, 0, sizeof last);
  double next_report = now_seconds() + 1.0;
  while (!bridge_loop_stopping()) {
    pollfd fds[2];
    int n = 0;
    // Always entry 0; the Art-Net socket, when open, is entry 1.
    fds[n++] = {l->in_fd, POLLIN, 0};
    if (l->artnet_fd >= 0) fds[n++] = {l->artnet_fd, POLLIN, 0};
    // Rounds up to whole milliseconds: 0.0004 s becomes 1 ms, where cutting it to 0 would spin
    // until the deadline. An exact 0 stays 0 and returns at once.
    poll(fds, (nfds_t)n, (int)(next_wake(l, now_seconds()) * 1000.0 + 0.999));
    double now = now_seconds();
    // When only bad datagrams arrived, drain_frames is false and the refresh below still gets its
    // turn, so junk on the port can't silence the output.
    if ((fds[0].revents & POLLIN) && drain_frames(l)) {
      l->have_frame = true;
      send_frame(l, now);
    } else if (l->have_frame && now >= l->last_send + REFRESH) {
      send_frame(l, now);
    }
    // Replies are read before poll_nodes, so one that is already waiting renews its node before
    // the expiry check. n > 1 guards fds[1], which is not filled in without an Art-Net socket.
    if (n > 1 && (fds[1].revents & POLLIN)) drain_replies(l, now);
    poll_nodes(l, now);
    if (l->o.verbose && now >= next_report) {
      print_counts(&l->counts, &last);
      next_report = now + 1.0;
    }
  }
  return 0;
}

// E1.31 asks a source that stops to send its universes three times with the
// stream-terminated option, so receivers hand them on at once.
void terminate_streams(Loop* l) {
  // Without a frame no universe was ever sent, so there is no stream to end.
  if (l->sacn_fd < 0 || !l->have_frame) return;
  // Whole rounds, not three copies in a row: 3 x 56 = 168 packets per target, each with its own
  // sequence number.
  for (int copy = 0; copy < TERMINATION_COPIES; ++copy)
    for (int i = 0; i < OUT_UNIVERSES; ++i) send_sacn_universe(l, i, true);
}

// what goes before the first target and a comma before the others; an empty list prints nothing,
// not even what.
void print_targets(const char* what, const TargetList* list) {
  for (int i = 0; i < list->count; ++i) {
    char text[32];
    udp_format(&list->at[i], text, sizeof text);
    std::printf("%s%s", i == 0 ? what : ", ", text);
  }
}

void print_start(const Options* o) {
  char listen[32];
  udp_format(&o->listen, listen, sizeof listen);
  std::printf("bridge: listening on %s for stream frames; universes %u to %u", listen, o->out.first_universe,
              o->out.first_universe + OUT_UNIVERSES - 1);
  if (o->sacn_to.count > 0 || o->multicast != nullptr) {
    std::printf(" as E1.31 at priority %u", o->out.priority);
    if (o->out.sync_universe != 0) std::printf(" with sync universe %u", o->out.sync_universe);
    print_targets(" to ", &o->sacn_to);
    if (o->multicast != nullptr) std::printf("%smulticast on %s", o->sacn_to.count > 0 ? " and " : " to ", o->multicast);
  }
  print_targets("; ArtDmx to ", &o->artnet_to);
  print_targets("; ArtPoll to ", &o->artnet_poll);
  std::printf("\n");
  std::fflush(stdout);
}

// On false some sockets may already be open; the caller closes them with close_sockets.
bool open_sockets(Loop* l) {
  const Options* o = &l->o;
  // Set before anything can fail. The memset in bridge_out_main left these at 0, which is a valid
  // descriptor, and close_sockets would otherwise close that.
  l->sacn_fd = l->artnet_fd = UDP_INVALID;
  l->in_fd = bridge_loop_open(&o->listen, true, false, "listen for stream frames");
  if (l->in_fd < 0) return false;
  if (o->sacn_to.count > 0 || o->multicast != nullptr) {
    l->sacn_fd = bridge_loop_open(&o->bind, false, false, "open the E1.31 socket");
    if (l->sacn_fd < 0) return false;
    // A failure here is only reported; the bridge starts all the same.
    if (o->multicast != nullptr && !bridge_net_multicast_out(l->sacn_fd, o->multicast))
      std::printf("bridge: could not send multicast out of %s\n", o->multicast);
  }
  if (o->artnet_to.count > 0 || o->artnet_poll.count > 0) {
    // Nodes answer polls on Art-Net's own port, so polling takes it (shared;
    // --artnet-port moves it).
    // Without polls any port will do: of two programs sharing a port on one
    // address only the later one receives, and an inbound bridge on the same
    // host would lose its ArtDmx to this socket.
    bool polling = o->artnet_poll.count > 0;
    // A copy, so that o->bind keeps port 0. Port 0 lets the system pick a free one when nothing is
    // polled.
    UdpAddress at = o->bind;
    at.port = udp_host_to_net16(polling ? o->artnet_port : 0);
    l->artnet_fd = bridge_loop_open(&at, true, polling, "open the Art-Net socket");
    if (l->artnet_fd < 0) return false;
  }
  return true;
}

void close_sockets(Loop* l) {
  udp_close(l->in_fd);
  udp_close(l->sacn_fd);
  udp_close(l->artnet_fd);
}

}  // namespace

bool bridge_out_requested(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--out") == 0) return true;
  return false;
}

int bridge_out_main(int argc, char** argv) {
  // Static because it holds the whole receive buffer, which is better kept off the stack. The
  // memset gives a repeated call the same zeroed start.
  static Loop loop;
  std::memset(&loop, 0, sizeof loop);
  bool help = false;
  int status = parse_options(argc, argv, &loop.o, &help);
  if (help) usage(stdout);
  if (status != 0 || help) return status;
  if (!open_sockets(&loop)) {
    close_sockets(&loop);
    return 1;
  }
  bridge_out_reset(&loop.o.out);
  // Due at once, so the first pass of the loop already sends a poll.
  loop.next_poll = now_seconds();

  bridge_loop_catch_signals();

  print_start(&loop.o);
  int rc = run(&loop);
  // Must come before close_sockets, since it still sends through the E1.31 socket.
  terminate_streams(&loop);
  close_sockets(&loop);
  std::printf("bridge: stopped after %lu frames\n", loop.counts.frames);
  return rc;
}
