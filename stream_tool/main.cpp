// velora-stream: sends frame datagrams to a VeloraPreview stream receiver,
// acts as the proxy that a receiver subscribes at, or bridges E1.31 / Art-Net
// universes into frames (bridge/bridge_main.cpp).
//   velora-stream send HOST:PORT [options]
//   velora-stream proxy PORT [options]
//   velora-stream bridge [options]
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "bridge/bridge_main.h"
#include "effects/stream.h"
#include "movie/movie.h"
#include "platform/platform.h"
#include "platform/udp.h"
#include "stream_tool/frames.h"
#include "stream_tool/movie_frames.h"

namespace {

// Runs one of three modes chosen by the command word; the bridge gets its arguments untouched,
// while send and proxy share one option parser and one Options value. Sending paces frames from
// the pattern or a looping movie to a fixed address. The proxy alternates in a single thread
// between sending the due frame to its subscribers and reading their requests. Both loops end when
// a signal sets stop_requested, then close the socket and return. Exit codes are 2 for wrong usage
// and 1 when a movie or socket cannot be had.
const char USAGE[] =
    "usage: velora-stream send HOST:PORT [options]\n"
    "       velora-stream proxy PORT [options]\n"
    "       velora-stream bridge [--to HOST:PORT] [options]   (see velora-stream bridge --help)\n"
    "options of both:\n"
    "  --rate R        frames per second (default 25; 0.1 to 1000)\n"
    "  --shade V       every pixel V (0..255) instead of the moving test pattern\n"
    "  --still         the test pattern does not move\n"
    "  --bind ADDR     local address (and :PORT, 0 to 65535) of the socket\n"
    "options of send:\n"
    "  --count N       send N frames, then exit (default: until interrupted)\n"
    "  --flood         send as fast as the socket takes them\n"
    "  --bad KIND      spoil the header: magic, height, width, channels or maxval\n"
    "  --size BYTES    datagram length (41228 is a frame; shorter ones are cut)\n"
    "  --movie FILE    send a movie (.flm, .fmm, .fml, .bfm) at its frame durations, looping\n"
    "  --fit HOW       a movie at its own size (none, the default), stretched to the frame\n"
    "                  (stretch), or scaled keeping its aspect (aspect)\n"
    "  --at ROW,COL    the movie's top-left corner in the frame (default: centred)\n"
    "options of proxy:\n"
    "  --timeout S     forget a subscriber after S seconds without request (30);\n"
    "                  at most 64 subscribers at a time, further ones are refused\n";

// Filled by main and parse_options, then only read. The strings point into argv and are not owned.
struct Options {
  const char* target;  // send: HOST:PORT; proxy: PORT
  const char* bind;    // null: any address, any port (send) / the given port (proxy)
  const char* movie;   // send: a movie file instead of the test pattern
  double rate;
  long count;  // -1: no end
  bool flood;
  double timeout;
  FrameSpec frame;
  MoviePlacement place;
};

// A full table refuses newcomers but still lets known subscribers renew or cancel.
const size_t PROXY_SUBSCRIBERS_MAX = 64;

// The signal handler does no more than set this flag, a type it may write; the loops and
// sleep_until poll it, so cleanup runs in normal code.
volatile sig_atomic_t stop_requested = 0;

void on_signal(int) { stop_requested = 1; }

// Returns the exit code 2, so a caller can report and leave in one statement.
int fail_usage(const char* what) {
  std::fprintf(stderr, "velora-stream: %s\n%s", what, USAGE);
  return 2;
}

// Reads the argument after *i. *i moves on only on success, so the caller's loop then skips the
// value.
bool number_arg(int argc, char** argv, int* i, double lo, double hi, double* out) {
  if (*i + 1 >= argc) return false;
  char* end = nullptr;
  double v = std::strtod(argv[*i + 1], &end);
  // Refuses text without a number and trailing characters such as "25fps". The negated range test
  // also refuses NaN, which fails both comparisons.
  if (end == argv[*i + 1] || *end != '\0' || !(v >= lo && v <= hi)) return false;
  *out = v;
  ++*i;
  return true;
}

// ADDR or ADDR:PORT (a dotted address, a decimal port 0..65535; without one,
// default_port) as a local address to bind.
bool parse_bind(const char* text, uint16_t default_port, UdpAddress* out) {
  const char* colon = std::strchr(text, ':');
  size_t len = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
  *out = udp_address(0, default_port);
  // *out is written before all checks are done, so its content counts only when the result is
  // true.
  out->addr = udp_inet_addr(text, len);
  if (out->addr == UDP_ADDRESS_NONE) return false;
  if (colon == nullptr) return true;
  char* end = nullptr;
  long port = std::strtol(colon + 1, &end, 10);
  // The digit test refuses a sign or blank after the colon, which strtol alone would accept, as in
  // ":+80".
  if (end == colon + 1 || *end != '\0' || port < 0 || port > 65535 || !std::isdigit((unsigned char)colon[1]))
    return false;
  out->port = udp_host_to_net16(static_cast<uint16_t>(port));
  return true;
}

// Reads the options after the command word and its target. 0 or a usage error.
int parse_options(int argc, char** argv, Options* o) {
  // Arguments 0 to 2 are the program, the command word and the target.
  for (int i = 3; i < argc; ++i) {
    const char* a = argv[i];
    double v = 0;
    if (std::strcmp(a, "--rate") == 0) {
      if (!number_arg(argc, argv, &i, 0.1, 1000, &o->rate)) return fail_usage("--rate needs 0.1 to 1000");
    } else if (std::strcmp(a, "--shade") == 0) {
      if (!number_arg(argc, argv, &i, 0, 255, &v)) return fail_usage("--shade needs 0 to 255");
      // Fractions pass number_arg and are cut here: 12.9 becomes 12.
      o->frame.shade = static_cast<int>(v);
    } else if (std::strcmp(a, "--still") == 0) {
      o->frame.still = true;
    } else if (std::strcmp(a, "--bind") == 0 && i + 1 < argc) {
      UdpAddress check;
      // Parsed here only to report a mistake early. The text itself is kept, because the default
      // port depends on the mode and open_socket parses it again with the right one.
      if (!parse_bind(argv[i + 1], 0, &check)) return fail_usage("--bind needs ADDR or ADDR:PORT (port 0 to 65535)");
      o->bind = argv[++i];
    } else if (std::strcmp(a, "--fit") == 0 && i + 1 < argc) {
      int fit = movie_fit_by_name(argv[++i]);
      if (fit < 0) return fail_usage("--fit needs none, stretch or aspect");
      o->place.fit = static_cast<MovieFit>(fit);
    } else if (std::strcmp(a, "--at") == 0 && i + 1 < argc) {
      if (!movie_parse_at(argv[++i], &o->place)) return fail_usage("--at needs ROW,COL within 0..111, 0..367");
    } else if (std::strcmp(a, "--movie") == 0 && i + 1 < argc) {
      o->movie = argv[++i];
    } else if (std::strcmp(a, "--count") == 0) {
      if (!number_arg(argc, argv, &i, 0, 1e12, &v)) return fail_usage("--count needs a number");
      o->count = static_cast<long>(v);
    } else if (std::strcmp(a, "--flood") == 0) {
      o->flood = true;
    } else if (std::strcmp(a, "--bad") == 0 && i + 1 < argc) {
      int fault = frames_fault_by_name(argv[++i]);
      if (fault < 0) return fail_usage("unknown --bad kind");
      o->frame.fault = static_cast<FrameFault>(fault);
    } else if (std::strcmp(a, "--size") == 0) {
      // 65507 is the largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of UDP
      // header.
      if (!number_arg(argc, argv, &i, 0, 65507, &v)) return fail_usage("--size needs 0 to 65507");
      o->frame.size = static_cast<long>(v);
    } else if (std::strcmp(a, "--timeout") == 0) {
      if (!number_arg(argc, argv, &i, 0.1, 86400, &o->timeout)) return fail_usage("--timeout needs seconds");
    } else {
      // Also reached when --bind, --fit, --at, --movie or --bad comes last, since their branches
      // require a following argument.
      return fail_usage("unknown option");
    }
  }
  return 0;
}

// HOST:PORT with a dotted address and a port 1..65535.
bool parse_host_port(const char* text, UdpAddress* out) {
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) return false;
  uint32_t addr = udp_inet_addr(text, static_cast<size_t>(colon - text));
  char* end = nullptr;
  long port = std::strtol(colon + 1, &end, 10);
  // Unlike parse_bind, port 0 is refused, as it is no destination. *out stays untouched on
  // failure.
  if (addr == UDP_ADDRESS_NONE || end == colon + 1 || *end != '\0' || port < 1 || port > 65535) return false;
  out->family = UDP_FAMILY_INET;
  out->addr = addr;
  out->port = udp_host_to_net16(static_cast<uint16_t>(port));
  return true;
}

// A socket bound to text (ADDR, ADDR:PORT or null for any), or UDP_INVALID.
int open_socket(const char* text, uint16_t port) {
  // A port within text wins over the port parameter, which serves only as the default.
  UdpAddress local = udp_address(0, port);
  if (text != nullptr && !parse_bind(text, port, &local)) {
    std::fprintf(stderr, "velora-stream: %s is not an address\n", text);
    return UDP_INVALID;
  }
  int fd = udp_open();
  if (fd == UDP_INVALID || !udp_bind(fd, &local)) {
    char name[32];
    udp_format(&local, name, sizeof name);
    std::fprintf(stderr, "velora-stream: cannot bind %s: %s\n", name, udp_last_error());
    udp_close(fd);
    return UDP_INVALID;
  }
  return fd;
}

void sleep_until(uint64_t due_ms) {
  // nanosleep returns early when a signal arrives, so the loop looks at the flag and the clock
  // again. A wait of 1500 ms is split into 1 s and 500000000 ns.
  for (;;) {
    uint64_t now = platform_ticks_ms();
    if (now >= due_ms || stop_requested) return;
    uint64_t wait = due_ms - now;
    struct timespec ts = {static_cast<time_t>(wait / 1000), static_cast<long>(wait % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
  }
}

// The movie as its file holds it (each frame is placed and turned grey when it
// is sent). Null with a message when the file cannot be used.
Movie* load_stream_movie(const char* name) {
  Movie* movie = movie_load(name);
  // A movie without frames is refused too, because run_send takes the frame number modulo the
  // frame count.
  if (movie == nullptr || movie_get_frame_count(movie) == 0) {
    std::fprintf(stderr, "velora-stream: movie %s could not be loaded\n", name);
    movie_free(movie);
    return nullptr;
  }
  return movie;
}

int run_send(const Options& o) {
  UdpAddress to;
  if (!parse_host_port(o.target, &to)) return fail_usage("send needs HOST:PORT");
  Movie* movie = nullptr;
  if (o.movie != nullptr && (movie = load_stream_movie(o.movie)) == nullptr) return 1;
  // Port 0 lets the system pick a free local port unless --bind names one.
  int fd = open_socket(o.bind, 0);
  if (fd == UDP_INVALID) {
    movie_free(movie);
    return 1;
  }
  std::vector<uint8_t> datagram;
  static uint8_t pixels[STREAM_PIXEL_BYTES];
  // Rounded to whole milliseconds: 30 frames per second give 33.3 + 0.5, cut to 33.
  uint64_t period = static_cast<uint64_t>(1000.0 / o.rate + 0.5);
  uint64_t due = platform_ticks_ms();
  long sent = 0;
  // n counts attempts, so with --count a failed send uses up one of the frames; sent counts the
  // successes.
  for (long n = 0; (o.count < 0 || n < o.count) && !stop_requested; ++n) {
    if (movie != nullptr) {
      // The remainder makes the movie loop: with 10 frames, n = 23 shows frame 3.
      const MovieFrame* frame = movie_get_frame(movie, static_cast<int>(n % movie_get_frame_count(movie)));
      movie_frame_pixels(frame, &o.place, pixels);
      frames_from_pixels(pixels, &o.frame, &datagram);
      // The frame's own duration replaces the period, so --rate has no effect on a movie.
      period = static_cast<uint64_t>(frame_get_duration(frame));
    } else {
      frames_build(&o.frame, n, &datagram);
    }
    if (udp_send(fd, datagram.data(), datagram.size(), &to) < 0) {
      // Flooding keeps quiet about failures, which could otherwise print a line per attempt.
      if (!o.flood) std::fprintf(stderr, "velora-stream: send failed: %s\n", udp_last_error());
    } else {
      ++sent;
    }
    if (o.flood) continue;
    // Counted from the last deadline and not from now, so sending time does not add up: after 1000
    // with a period of 40 comes 1040, even if the send ended at 1003.
    due += period;
    // Behind by more than a frame (stopped, or a slow machine): go on at the
    // rate from now instead of sending every missed frame at once.
    uint64_t now = platform_ticks_ms();
    if (due < now) due = now;
    // No wait after the last frame of a counted run.
    if (o.count < 0 || n + 1 < o.count) sleep_until(due);
  }
  udp_close(fd);
  movie_free(movie);
  std::printf("sent %ld frames\n", sent);
  return 0;
}

// Identified by address and port together, so two sockets on one host are two subscribers. A
// repeated subscribe request renews last_request_ms.
struct Subscriber {
  UdpAddress at;
  uint64_t last_request_ms;
};

bool same_address(const UdpAddress& a, const UdpAddress& b) { return a.addr == b.addr && a.port == b.port; }

void print_event(const char* what, const UdpAddress& from) {
  char name[32];
  udp_format(&from, name, sizeof name);
  std::printf("%s %s\n", what, name);
  // Flushed so that the event shows at once when the output goes to a pipe or file.
  std::fflush(stdout);
}

// Subscribe and cancel requests: "BBBB" or "BBBC" then eight zero bytes.
void handle_request(const uint8_t* data, long n, const UdpAddress& from, std::vector<Subscriber>* subs) {
  // The length is tested first, so the comparisons below read only received bytes.
  bool request = n == static_cast<long>(STREAM_REQUEST_BYTES);
  bool subscribe = request && std::memcmp(data, STREAM_SUBSCRIBE, STREAM_REQUEST_BYTES) == 0;
  bool cancel = request && std::memcmp(data, STREAM_CANCEL, STREAM_REQUEST_BYTES) == 0;
  if (!subscribe && !cancel) {
    char what[64];
    std::snprintf(what, sizeof what, "unknown request of %ld bytes from", n);
    print_event(what, from);
    return;
  }
  bool known = false;
  for (const Subscriber& s : *subs) known = known || same_address(s.at, from);
  // Checked only for newcomers: a known subscriber must be able to renew while the table is full.
  if (subscribe && !known && subs->size() >= PROXY_SUBSCRIBERS_MAX) {
    // Each subscriber costs a frame per period: the table has a limit.
    char what[64];
    std::snprintf(what, sizeof what, "refused (%zu subscribers) subscribe from", PROXY_SUBSCRIBERS_MAX);
    print_event(what, from);
    return;
  }
  // A cancel from an unknown address is printed as well, but changes nothing.
  print_event(subscribe ? "subscribe from" : "cancel from", from);
  for (size_t i = 0; i < subs->size(); ++i) {
    if (!same_address((*subs)[i].at, from)) continue;
    if (cancel) {
      // Erasing shifts the later entries; the return below ends the loop before the index is used
      // again.
      subs->erase(subs->begin() + static_cast<long>(i));
    } else {
      (*subs)[i].last_request_ms = platform_ticks_ms();
    }
    return;
  }
  if (subscribe) subs->push_back(Subscriber{from, platform_ticks_ms()});
}

void drop_expired(std::vector<Subscriber>* subs, uint64_t timeout_ms) {
  uint64_t now = platform_ticks_ms();
  // Runs backwards so that erasing entry i shifts only entries already checked. Decrementing
  // inside the test keeps the unsigned index from wrapping in the loop body, also for an empty
  // list.
  for (size_t i = subs->size(); i-- > 0;) {
    // The limit itself counts as expired: with 30000 ms, an age of 29999 stays and 30000 goes.
    if (now - (*subs)[i].last_request_ms < timeout_ms) continue;
    print_event("expired", (*subs)[i].at);
    subs->erase(subs->begin() + static_cast<long>(i));
  }
}

int run_proxy(const Options& o) {
  char* end = nullptr;
  long port = std::strtol(o.target, &end, 10);
  // Port 0 is allowed here: the system picks one, and the listening line below shows which.
  if (end == o.target || *end != '\0' || port < 0 || port > 65535) return fail_usage("proxy needs a PORT");
  int fd = open_socket(o.bind, static_cast<uint16_t>(port));
  if (fd == UDP_INVALID) return 1;
  UdpAddress local;
  if (udp_local_address(fd, &local)) print_event("proxy listening on", local);

  std::vector<Subscriber> subs;
  std::vector<uint8_t> datagram;
  static uint8_t buffer[STREAM_BUFFER_BYTES];
  uint64_t period = static_cast<uint64_t>(1000.0 / o.rate + 0.5);
  uint64_t timeout_ms = static_cast<uint64_t>(o.timeout * 1000.0);
  uint64_t due = platform_ticks_ms();
  long n = 0;
  while (!stop_requested) {
    uint64_t now = platform_ticks_ms();
    if (now >= due) {
      // Expired entries go first, so they get no further frame and a list that became empty costs
      // no build.
      drop_expired(&subs, timeout_ms);
      // One datagram serves the whole list. n advances only while there are subscribers, so the
      // pattern pauses without them.
      if (!subs.empty()) frames_build(&o.frame, n++, &datagram);
      for (const Subscriber& s : subs) udp_send(fd, datagram.data(), datagram.size(), &s.at);
      due += period;
      // With due = 1000, period 40 and now = 1100, the sum 1040 is already past, so the next frame
      // is set to 1140.
      if (due < now) due = now + period;  // fell behind: do not send a burst
      continue;
    }
    // due lies after now here, so the wait is positive, and at the lowest rate it is at most 10000
    // ms. A timeout goes back to the loop head, where the stop flag and the due frame are checked.
    if (!udp_wait_readable(fd, static_cast<int>(due - now))) continue;
    UdpAddress from;
    long got = udp_receive(fd, buffer, sizeof buffer, &from);
    // An empty datagram counts as received and is reported as an unknown request; a negative
    // result is dropped.
    if (got >= 0) handle_request(buffer, got, from, &subs);
  }
  udp_close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The bridge reads its own options (argv[0] of the mode is "bridge").
  if (argc >= 2 && std::strcmp(argv[1], "bridge") == 0) return bridge_main(argc - 1, argv + 1);
  if (argc < 3) return fail_usage("a command word and its target are needed");
  // The values follow the field order of Options: 25 frames per second, no end, 30 s timeout, and
  // -1 for shade and size to mean the test pattern at exact length.
  Options o = {argv[2], nullptr, nullptr, 25.0, -1, false, 30.0, {-1, false, FAULT_NONE, -1},
               {MOVIE_FIT_NONE, false, 0, 0}};
  // Options are parsed before the command word is examined, so either mode accepts those of the
  // other and leaves them unused.
  int bad = parse_options(argc, argv, &o);
  if (bad != 0) return bad;
  struct sigaction sa;
  // Zeroed flags leave SA_RESTART unset, so the signal can break off a blocking call and the loops
  // get to see stop_requested.
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Line buffering must be set before anything is written to stdout.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (std::strcmp(argv[1], "send") == 0) return run_send(o);
  if (std::strcmp(argv[1], "proxy") == 0) return run_proxy(o);
  return fail_usage("the command word is send, proxy or bridge");
}
