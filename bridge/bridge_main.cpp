// Reads options, opens the E1.31 and Art-Net sockets, then loops: wait for
// datagrams (or the next frame time), feed them to the core, answer ArtPoll,
// send a frame whenever one is due, and print counts every second with
// --verbose. SIGINT and SIGTERM end the loop.
#include "bridge/bridge_main.h"

#include <poll.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridge/bridge.h"
#include "effects/stream_frame.h"
#include "bridge/loop.h"
#include "bridge/net.h"
#include "bridge/out_main.h"
#include "bridge/universes.h"
#include "effects/stream.h"
#include "platform/platform.h"
#include "platform/udp.h"

namespace {

// Keeps the last mapped universe, first + BRIDGE_UNIVERSE_COUNT - 1, from going past
// SACN_UNIVERSE_MAX.
const uint16_t FIRST_UNIVERSE_MAX = SACN_UNIVERSE_MAX - BRIDGE_UNIVERSE_COUNT + 1;
const size_t RECEIVE_SIZE = 2048;  // larger than any packet either protocol sends

struct Options {
  bool sacn;
  bool artnet;
  uint16_t first;
  uint16_t sacn_port;    // host order
  uint16_t artnet_port;
  UdpAddress bind;  // port 0
  UdpAddress to;
  const char* multicast;
  double rate;
  bool verbose;
};

void usage(FILE* out) {
  std::fprintf(out,
               "usage: velora-stream bridge [--sacn] [--artnet] [--universe FIRST] [--bind ADDR]\n"
               "                            [--sacn-port N] [--artnet-port N] [--to HOST:PORT]\n"
               "                            [--multicast IFACE] [--rate HZ] [--verbose]\n"
               "  Listens for E1.31 data on UDP port 5568 and Art-Net ArtDmx on port 6454 (both\n"
               "  unless one is chosen; --sacn-port and --artnet-port listen elsewhere, for tests\n"
               "  and unusual setups) and sends whole-room stream frames to HOST:PORT\n"
               "  (default 127.0.0.1:2323). Lamp k of the room is channel k %% 512 + 1 of\n"
               "  universe FIRST + k / 512 (default FIRST 1; 56 universes). --rate caps the\n"
               "  frames per second (default 40). --multicast joins the E1.31 group of every\n"
               "  mapped universe on IFACE.\n"
               "  With --out the bridge works the other way (see velora-stream bridge --out --help).\n");
}

// Accepts the text only if strtod consumes all of it, so an empty string or "40x" fails. The range
// test is negated so that NaN fails as well. *out is left alone on failure.
bool read_number(const char* text, double lo, double hi, double* out) {
  if (text == nullptr) return false;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(v >= lo && v <= hi)) return false;
  *out = v;
  return true;
}

// 0 on success, else the exit status (2 for bad options, 0 after --help).
int parse_options(int argc, char** argv, Options* o, bool* help) {
  o->sacn = o->artnet = false;
  o->first = 1;
  o->sacn_port = SACN_PORT;
  o->artnet_port = ARTNET_PORT;
  o->bind = udp_address(0, 0);
  o->to = udp_address(0x7f000001u, STREAM_DEFAULT_PORT);
  o->multicast = nullptr;
  o->rate = 40.0;
  o->verbose = false;
  *help = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Null when the option is the last argument; each branch that takes a value refuses null
    // before using it.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    double v = 0.0;
    bool takes_value = true;
    if (std::strcmp(a, "--sacn") == 0) {
      o->sacn = true;
      takes_value = false;
    } else if (std::strcmp(a, "--artnet") == 0) {
      o->artnet = true;
      takes_value = false;
    } else if (std::strcmp(a, "--verbose") == 0) {
      o->verbose = true;
      takes_value = false;
    } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      *help = true;
      return 0;
    } else if (std::strcmp(a, "--universe") == 0) {
      // The range is checked first, so the cast to int cannot overflow; the comparison then
      // refuses fractions such as 2.5.
      if (!read_number(value, 1, FIRST_UNIVERSE_MAX, &v) || v != (int)v) {
        std::fprintf(stderr, "bridge: --universe needs a whole number from 1 to %u\n", FIRST_UNIVERSE_MAX);
        return 2;
      }
      o->first = (uint16_t)v;
    } else if (std::strcmp(a, "--rate") == 0) {
      if (!read_number(value, 0.1, 1000, &v)) {
        std::fprintf(stderr, "bridge: --rate needs frames per second from 0.1 to 1000\n");
        return 2;
      }
      o->rate = v;
    } else if (std::strcmp(a, "--bind") == 0) {
      // The default port passed is 0 and the result must still be 0, so an address given with a
      // port is refused. The listening ports come from their own options.
      if (value == nullptr || !udp_parse_host_port(value, 0, &o->bind) || o->bind.port != 0) {
        std::fprintf(stderr, "bridge: --bind needs a local IPv4 address (no port)\n");
        return 2;
      }
    } else if (std::strcmp(a, "--sacn-port") == 0 || std::strcmp(a, "--artnet-port") == 0) {
      uint16_t* port = std::strcmp(a, "--sacn-port") == 0 ? &o->sacn_port : &o->artnet_port;
      if (!bridge_loop_read_port(value, port)) {
        std::fprintf(stderr, "bridge: %s needs a port from 1 to 65535\n", a);
        return 2;
      }
    } else if (std::strcmp(a, "--to") == 0) {
      if (value == nullptr || !udp_parse_host_port(value, STREAM_DEFAULT_PORT, &o->to)) {
        std::fprintf(stderr, "bridge: --to needs HOST:PORT\n");
        return 2;
      }
    } else if (std::strcmp(a, "--multicast") == 0) {
      if (value == nullptr) {
        std::fprintf(stderr, "bridge: --multicast needs an interface\n");
        return 2;
      }
      o->multicast = value;
    } else {
      std::fprintf(stderr, "bridge: unknown option %s\n", a);
      usage(stderr);
      return 2;
    }
    // Steps over the value just used. A missing value has already returned 2, so i stays within
    // argc.
    if (takes_value) ++i;
  }
  // Naming neither protocol means both. This has to come before the port comparison below, which
  // applies only when both are on.
  if (!o->sacn && !o->artnet) o->sacn = o->artnet = true;
  // Two sockets sharing one port and address: only the later one would receive.
  if (o->sacn && o->artnet && o->sacn_port == o->artnet_port) {
    std::fprintf(stderr, "bridge: E1.31 and Art-Net cannot listen on the same port %u\n", o->sacn_port);
    return 2;
  }
  return 0;
}

// Seconds with millisecond steps; the core's times all come from here, so they can be compared
// with each other.
double now_seconds() { return (double)platform_ticks_ms() / 1000.0; }

int open_listener(const UdpAddress* bind, uint16_t port, const char* what) {
  // Works on a copy, so the shared bind address keeps port 0 for the other listener and for the
  // start message.
  UdpAddress at = *bind;
  at.port = udp_host_to_net16(port);
  return bridge_loop_open(&at, true, true, what);
}

// E1.31 multicast groups are 239.255.hi.lo of the universe number.
void join_groups(int fd, const Options* o) {
  // A failed join does not stop the bridge: the loop tries the remaining groups, and the message
  // below gives the number that worked.
  int joined = 0;
  for (int i = 0; i < BRIDGE_UNIVERSE_COUNT; ++i) {
    unsigned u = o->first + (unsigned)i;
    uint32_t group = udp_host_to_net32(0xefff0000u | (u & 0xffffu));
    if (bridge_net_join(fd, group, o->multicast)) ++joined;
  }
  if (joined < BRIDGE_UNIVERSE_COUNT)
    std::printf("bridge: could not join the E1.31 multicast groups on %s (%d of %d joined)\n", o->multicast,
                joined, BRIDGE_UNIVERSE_COUNT);
  else
    std::printf("bridge: joined the E1.31 multicast groups of universes %u to %u on %s\n", o->first,
                o->first + BRIDGE_UNIVERSE_COUNT - 1, o->multicast);
}

void answer_poll(int fd, const UdpAddress* from, const Options* o) {
  ArtnetNodeInfo node;
  // With no --bind address the socket listens on all of them, so the reply names the local address
  // that routes to this poller.
  uint32_t ip = o->bind.addr != 0 ? o->bind.addr : bridge_net_local_for(from);
  std::memcpy(node.ip, &ip, 4);
  node.short_name = "velora bridge";
  node.long_name = "VeloraPreview stream bridge";
  // Room for one group per universe, the most there can be, since a group holds at least one port.
  uint16_t firsts[BRIDGE_UNIVERSE_COUNT];
  int ports[BRIDGE_UNIVERSE_COUNT];
  int groups = artnet_reply_groups(o->first, BRIDGE_UNIVERSE_COUNT, firsts, ports, BRIDGE_UNIVERSE_COUNT);
  uint8_t reply[ARTNET_POLL_REPLY_SIZE];
  for (int g = 0; g < groups; ++g) {
    // Bind indexes count from 1, one per reply, so the poller can tell the replies of this one
    // address apart.
    artnet_build_poll_reply(&node, firsts[g], ports[g], (uint8_t)(g + 1), reply);
    udp_send(fd, reply, sizeof reply, from);
  }
}

// The counters only grow, so the difference from the previous snapshot is what the last interval
// added. The snapshot is replaced at the end for the next call.
void print_counts(const BridgeCounters* now, BridgeCounters* last) {
  std::printf("bridge: per second: sacn %lu sync %lu artnet %lu poll %lu unmapped %lu out-of-order %lu "
              "outranked %lu terminated %lu ignored %lu malformed %lu frames %lu\n",
              now->sacn_data - last->sacn_data, now->sacn_sync - last->sacn_sync,
              now->artnet_dmx - last->artnet_dmx, now->artnet_poll - last->artnet_poll,
              now->unmapped - last->unmapped, now->out_of_order - last->out_of_order,
              now->outranked - last->outranked, now->terminated - last->terminated,
              now->ignored - last->ignored, now->malformed - last->malformed, now->frames - last->frames);
  // Output to a pipe or file is block buffered, so without the flush the counts would show up
  // late.
  std::fflush(stdout);
  *last = *now;
}

struct Loop {
  Options o;
  int sacn_fd;
  int artnet_fd;
  int out_fd;
  uint8_t frame[STREAM_DATAGRAM_MIN];
};

void send_if_due(Loop* l) {
  // One time serves both the check and the record of the frame, so the next gap is measured from
  // the moment the frame was found due.
  double now = now_seconds();
  if (!bridge_core_frame_due(now)) return;
  stream_frame_encode(universes_values(), l->frame);
  udp_send(l->out_fd, l->frame, sizeof l->frame, &l->o.to);
  bridge_core_frame_sent(now);
}

// Reads until udp_receive returns a negative number, which needs a non-blocking socket: on a
// blocking one the loop would stay here once the queue was empty. An empty datagram gives 0 and
// still goes to the parser.
void drain(Loop* l, int fd, bool is_sacn) {
  uint8_t buf[RECEIVE_SIZE];
  UdpAddress from;
  long n;
  while ((n = udp_receive(fd, buf, sizeof buf, &from)) >= 0) {
    // Read anew for each datagram, because a long queue takes time and source time-outs depend on
    // it.
    double now = now_seconds();
    if (is_sacn) {
      bridge_core_sacn(buf, (size_t)n, now);
    } else if (bridge_core_artnet(buf, (size_t)n, from.addr, udp_net_to_host16(from.port), now) == ARTNET_POLL) {
      answer_poll(fd, &from, &l->o);
    }
    // Checked after each datagram, so that a burst cannot hold back a due frame until the queue is
    // empty.
    send_if_due(l);
  }
}

int run(Loop* l) {
  BridgeCounters last;
  std::memset(&last, 0, sizeof last);
  double next_report = now_seconds() + 1.0;
  while (!bridge_loop_stopping()) {
    pollfd fds[2];
    int n = 0;
    // Only open sockets are listed, so n is 1 or 2 and an unchosen protocol takes no entry.
    if (l->sacn_fd >= 0) fds[n++] = {l->sacn_fd, POLLIN, 0};
    if (l->artnet_fd >= 0) fds[n++] = {l->artnet_fd, POLLIN, 0};
    // The 0.1 second limit keeps the tick and the stop check running when no datagrams arrive.
    double wait = bridge_core_wait(now_seconds(), 0.1);
    // Rounds up to whole milliseconds: 0.0125 s becomes 13. Cutting off instead would turn 0.0004
    // s into 0 and make the loop spin until the frame was due.
    poll(fds, (nfds_t)n, (int)(wait * 1000.0 + 0.999));
    // revents starts at 0, so when a signal interrupts poll no socket is drained, and the loop
    // soon reaches its stop check.
    for (int i = 0; i < n; ++i)
      if (fds[i].revents & POLLIN) drain(l, fds[i].fd, fds[i].fd == l->sacn_fd);
    double now = now_seconds();
    // Comes before the send, so that sources that have just timed out already count in the
    // decision about the frame.
    bridge_core_tick(now);
    send_if_due(l);
    if (l->o.verbose && now >= next_report) {
      print_counts(bridge_core_counters(), &last);
      // Counted from now rather than from the missed time, so a delayed report is not followed by
      // several at once.
      next_report = now + 1.0;
    }
  }
  return 0;
}

}  // namespace

int bridge_main(int argc, char** argv) {
  // Decided before parsing, because the options of the other direction are unknown to
  // parse_options and would be refused.
  if (bridge_out_requested(argc, argv)) return bridge_out_main(argc, argv);
  // Static because it holds a whole frame datagram of 41228 bytes, which is better kept off the
  // stack.
  static Loop loop;
  bool help = false;
  int status = parse_options(argc, argv, &loop.o, &help);
  // Help that was asked for goes to stdout and exits with 0; usage after an unknown option goes to
  // stderr with 2.
  if (help) usage(stdout);
  if (status != 0 || help) return status;
  const Options* o = &loop.o;
  // A protocol that was not chosen keeps UDP_INVALID, which the tests for a negative descriptor
  // here and in run rely on.
  loop.sacn_fd = o->sacn ? open_listener(&o->bind, o->sacn_port, "listen for E1.31") : UDP_INVALID;
  loop.artnet_fd = o->artnet ? open_listener(&o->bind, o->artnet_port, "listen for Art-Net") : UDP_INVALID;
  UdpAddress any = udp_address(0, 0);
  loop.out_fd = bridge_loop_open(&any, true, false, "open the frame socket");
  // Only a listener that was asked for counts as failed. bridge_loop_open has already printed the
  // reason, so this just closes and returns.
  if ((o->sacn && loop.sacn_fd < 0) || (o->artnet && loop.artnet_fd < 0) || loop.out_fd < 0) {
    udp_close(loop.sacn_fd);
    udp_close(loop.artnet_fd);
    udp_close(loop.out_fd);
    return 1;
  }
  if (o->multicast != nullptr && loop.sacn_fd >= 0) join_groups(loop.sacn_fd, o);
  BridgeConfig config = {o->first, o->rate};
  // Must run before the first datagram: it sets the mapped range and clears what an earlier run
  // left in the core.
  bridge_core_reset(&config);

  bridge_loop_catch_signals();

  char bind_text[64], to_text[64], sacn_text[32] = "", artnet_text[32] = "";
  // The text is ADDR:PORT; the last colon and what follows are cut off below, since the port in
  // bind is always 0.
  udp_format(&o->bind, bind_text, sizeof bind_text);
  udp_format(&o->to, to_text, sizeof to_text);
  *std::strrchr(bind_text, ':') = '\0';
  if (o->sacn) std::snprintf(sacn_text, sizeof sacn_text, " E1.31 (port %u)", o->sacn_port);
  if (o->artnet) std::snprintf(artnet_text, sizeof artnet_text, " Art-Net (port %u)", o->artnet_port);
  std::printf("bridge: listening on %s for%s%s, universes %u to %u, frames to %s at most %g per second\n",
              bind_text, sacn_text, artnet_text, o->first, o->first + BRIDGE_UNIVERSE_COUNT - 1, to_text, o->rate);
  std::fflush(stdout);
  int rc = run(&loop);
  udp_close(loop.sacn_fd);
  udp_close(loop.artnet_fd);
  udp_close(loop.out_fd);
  std::printf("bridge: stopped after %lu frames\n", bridge_core_counters()->frames);
  return rc;
}
