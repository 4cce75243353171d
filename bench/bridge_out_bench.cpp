// The road out: frames per second the outbound bridge turns into 56 universes
// (E1.31, E1.31 with sync, Art-Net, built and sent on loopback), the same
// through its real receive loop, and the time from a lamp change in the
// preview's room_display to its E1.31 packet on the wire, through the real
// publisher (its rate and schedule), a loopback frame and the real bridge loop.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "bridge/bridge_main.h"
#include "bridge/out.h"
#include "bridge/sacn.h"
#include "effects/publish.h"
#include "effects/stream_frame.h"
#include "platform/platform.h"
#include "platform/udp.h"
#include "room/room.h"

namespace {

const char* const WIRE_HOST = "127.0.0.215";  // a loopback address of this benchmark's own

struct Sink {
  int fd;
  UdpAddress at;
};

// A socket on a free port of WIRE_HOST, or fd -1; at is where it listens.
Sink open_sink() {
  Sink s;
  UdpAddress want;
  udp_parse_host_port(WIRE_HOST, 0, &want);
  s.fd = udp_open();
  if (!udp_bind(s.fd, &want) || !udp_local_address(s.fd, &s.at)) {
    udp_close(s.fd);
    s.fd = -1;
  }
  udp_set_nonblocking(s.fd);
  return s;
}

void drain(int fd) {
  static uint8_t buf[2048];
  while (udp_receive(fd, buf, sizeof buf, nullptr) >= 0) {
  }
}

// In process: read a frame, build every universe and send it on loopback.
void BM_OutFrameToUniverses(benchmark::State& state) {
  const int kind = (int)state.range(0);  // 0 E1.31, 1 E1.31 with sync, 2 Art-Net
  BridgeOutConfig c;
  std::memset(&c, 0, sizeof c);
  c.first_universe = 1;
  c.priority = 100;
  c.sync_universe = kind == 1 ? 64 : 0;
  std::strcpy(c.source_name, "bench");
  bridge_out_reset(&c);
  Sink sink = open_sink();
  if (sink.fd < 0) {
    state.SkipWithError("cannot bind the sink");
    return;
  }
  int tx = udp_open();
  std::vector<uint8_t> lamps(ROOM_LAMP_COUNT), frame(STREAM_DATAGRAM_MIN);
  uint8_t packet[OUT_SACN_MAX];
  long n = 0;
  for (auto _ : state) {
    lamps[(size_t)(n * 97) % lamps.size()] = (uint8_t)n;
    stream_frame_encode(lamps.data(), frame.data());  // as the publisher sends it
    bridge_out_read_frame(frame.data(), frame.size());
    for (int i = 0; i < OUT_UNIVERSES; ++i) {
      size_t size = kind == 2 ? bridge_out_artnet(i, packet) : bridge_out_sacn(i, false, packet);
      udp_send(tx, packet, size, &sink.at);
    }
    if (kind == 1) udp_send(tx, packet, bridge_out_sacn_sync(packet), &sink.at);
    drain(sink.fd);
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["packets/s"] =
      benchmark::Counter((double)state.iterations() * (OUT_UNIVERSES + (kind == 1)), benchmark::Counter::kIsRate);
  udp_close(tx);
  udp_close(sink.fd);
}
BENCHMARK(BM_OutFrameToUniverses)->Arg(0)->Arg(1)->Arg(2);

// The bridge's receive loop in a thread (bridge --out --sync 64 to the sink).
struct LoopRun {
  std::thread thread;
  std::vector<std::string> args;
  std::vector<char*> argv;
  UdpAddress listen;
};

void start_loop(LoopRun* run, const Sink* sink) {
  int probe = udp_open();
  UdpAddress any = udp_address(0x7f000001u, 0);
  udp_bind(probe, &any);
  udp_local_address(probe, &run->listen);
  udp_close(probe);
  char listen[32], to[32];
  udp_format(&run->listen, listen, sizeof listen);
  udp_format(&sink->at, to, sizeof to);
  run->args = {"bridge", "--out", "--listen", listen, "--sacn-to", to, "--sync", "64"};
  for (std::string& a : run->args) run->argv.push_back(&a[0]);
  run->thread = std::thread([run] { bridge_main((int)run->argv.size(), run->argv.data()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

void stop_loop(LoopRun* run) {
  raise(SIGTERM);  // the bridge's handler ends its loop
  run->thread.join();
}

// The E1.31 sink and the loop that sends to it; false (and the benchmark
// skipped) when the sink cannot be bound.
bool start_rig(benchmark::State& state, Sink* sink, LoopRun* run) {
  *sink = open_sink();
  if (sink->fd < 0) {
    state.SkipWithError("cannot bind the sink");
    return false;
  }
  start_loop(run, sink);
  return true;
}

// Waits up to 1 s for the sync packet that ends a frame; true when it came.
bool wait_sync(int fd, std::vector<uint8_t>* buf) {
  while (udp_wait_readable(fd, 1000)) {
    long n;
    while ((n = udp_receive(fd, buf->data(), buf->size(), nullptr)) >= 0)
      if (n == (long)OUT_SACN_SYNC_SIZE) return true;
  }
  return false;
}

// One frame in flight: from sending the frame datagram to the sync packet
// after its 56 universes.
void BM_OutLoopFrameToWire(benchmark::State& state) {
  Sink sink;
  LoopRun run;
  if (!start_rig(state, &sink, &run)) return;
  int tx = udp_open();
  std::vector<uint8_t> lamps(ROOM_LAMP_COUNT), frame(STREAM_DATAGRAM_MIN), buf(2048);
  long n = 0;
  for (auto _ : state) {
    ++n;
    lamps[(size_t)n % lamps.size()] = (uint8_t)n;
    stream_frame_encode(lamps.data(), frame.data());
    auto t0 = std::chrono::steady_clock::now();
    udp_send(tx, frame.data(), frame.size(), &run.listen);
    if (!wait_sync(sink.fd, &buf)) {
      state.SkipWithError("no sync packet");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.SetItemsProcessed(state.iterations());
  stop_loop(&run);
  udp_close(tx);
  udp_close(sink.fd);
}
BENCHMARK(BM_OutLoopFrameToWire)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

// A lamp of universe 40 changes in room_display at a random moment, 0 to
// state.range(1) ms after the one before reached the wire (below the period of
// 25 ms the publisher is mostly busy: the worst case); idle passes of
// state.range(0) ms run the publisher (40 frames per second) until the E1.31
// packet of universe 40 with the new value arrives. Reports the median.
void BM_ChangeToWire(benchmark::State& state) {
  const int pass_ms = (int)state.range(0);
  const unsigned gap_ms = (unsigned)state.range(1);
  Sink sink;
  LoopRun run;
  if (!start_rig(state, &sink, &run)) return;
  char target[32];
  udp_format(&run.listen, target, sizeof target);
  std::string text(target);
  publish_stop();
  publish_add_target(text.c_str());
  publish_set_rate(PUBLISH_RATE_DEFAULT);
  std::memset(&room_display, 0, sizeof room_display);
  publish_idle();
  std::mt19937 random(21);
  std::vector<double> times;
  std::vector<uint8_t> buf(2048);
  const int lamp = 39 * 512 + 100;  // B/...: universe 40, channel 101
  uint8_t value = 0;
  for (auto _ : state) {
    // A change lands anywhere in the publisher's period.
    uint64_t until = platform_ticks_ms() + random() % (gap_ms + 1);
    while (platform_ticks_ms() < until) {
      publish_idle();
      udp_wait_readable(sink.fd, pass_ms);
      drain(sink.fd);
    }
    value = (uint8_t)(value % 250 + 1);
    reinterpret_cast<uint8_t*>(&room_display)[lamp] = value;
    auto t0 = std::chrono::steady_clock::now();
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(2)) {
      publish_idle();
      auto pass_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pass_ms);
      do {
        long n;
        while (!seen && (n = udp_receive(sink.fd, buf.data(), buf.size(), nullptr)) >= 0) {
          SacnPacket p;
          if (sacn_parse(buf.data(), (size_t)n, &p) == SACN_DATA && p.universe == 40 && p.slots[lamp % 512] == value)
            seen = true;
        }
        if (!seen) udp_wait_readable(sink.fd, 1);
      } while (!seen && std::chrono::steady_clock::now() < pass_end);
    }
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!seen) {
      state.SkipWithError("the change never reached the wire");
      break;
    }
    times.push_back(took);
    state.SetIterationTime(took);
  }
  if (!times.empty()) {
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2] * 1000.0;
    state.counters["p90_ms"] = times[times.size() * 9 / 10] * 1000.0;
    state.counters["limit_ms"] = 2000.0 / PUBLISH_RATE_DEFAULT;
  }
  publish_stop();
  stop_loop(&run);
  udp_close(sink.fd);
}
BENCHMARK(BM_ChangeToWire)->Args({1, 60})->Args({10, 60})->Args({1, 20})->Args({10, 20})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
