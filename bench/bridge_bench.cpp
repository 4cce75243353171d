// The bridge's hot paths: packets parsed per second (E1.31 and Art-Net, alone
// and through the merge), a frame built from the universes, and the time from
// the last universe of a frame to its datagram, in process and through the
// real receive loop on loopback sockets.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bridge/artnet.h"
#include "bridge/bridge.h"
#include "bridge/bridge_main.h"
#include "effects/stream_frame.h"
#include "bridge/sacn.h"
#include "bridge/universes.h"
#include "room/room.h"
#include "tests/unit/bridge_packets.h"

namespace {

std::vector<Bytes> room_packets(uint8_t value, uint8_t sequence) {
  std::vector<Bytes> out;
  for (int u = 0; u < BRIDGE_UNIVERSE_COUNT; ++u) {
    SacnSpec s;
    s.universe = (uint16_t)(1 + u);
    s.sequence = sequence;
    s.slots.assign(512, value);
    out.push_back(sacn_data_packet(s));
  }
  return out;
}

void BM_SacnParse(benchmark::State& state) {
  Bytes b = sacn_data_packet(SacnSpec());
  SacnPacket p;
  for (auto _ : state) benchmark::DoNotOptimize(sacn_parse(b.data(), b.size(), &p));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SacnParse);

void BM_ArtnetParse(benchmark::State& state) {
  Bytes b = artnet_dmx_packet(1, std::vector<uint8_t>(512, 7));
  ArtnetPacket p;
  for (auto _ : state) benchmark::DoNotOptimize(artnet_parse(b.data(), b.size(), &p));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArtnetParse);

// Parse, sequence check, merge and frame decision for a full universe.
void BM_BridgeSacnPacket(benchmark::State& state) {
  BridgeConfig c = {1, 40.0};
  bridge_core_reset(&c);
  std::vector<std::vector<Bytes>> rounds;
  for (int r = 0; r < 256; ++r) rounds.push_back(room_packets((uint8_t)r, (uint8_t)r));
  size_t i = 0;
  double now = 0.0;
  for (auto _ : state) {
    const Bytes& b = rounds[(i / BRIDGE_UNIVERSE_COUNT) % 256][i % BRIDGE_UNIVERSE_COUNT];
    benchmark::DoNotOptimize(bridge_core_sacn(b.data(), b.size(), now));
    benchmark::DoNotOptimize(bridge_core_frame_due(now));
    ++i;
    now += 1e-6;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BridgeSacnPacket);

void BM_BridgeArtnetPacket(benchmark::State& state) {
  BridgeConfig c = {1, 40.0};
  bridge_core_reset(&c);
  std::vector<Bytes> packets;
  for (int u = 0; u < BRIDGE_UNIVERSE_COUNT; ++u)
    packets.push_back(artnet_dmx_packet((uint16_t)(1 + u), std::vector<uint8_t>(512, (uint8_t)u)));
  size_t i = 0;
  for (auto _ : state) {
    const Bytes& b = packets[i % packets.size()];
    benchmark::DoNotOptimize(bridge_core_artnet(b.data(), b.size(), 0x0100007f, 6454, 0.0));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BridgeArtnetPacket);

void BM_FrameBuild(benchmark::State& state) {
  std::vector<uint8_t> lamps(ROOM_LAMP_COUNT, 9), out(STREAM_DATAGRAM_MIN);
  for (auto _ : state) {
    stream_frame_encode(lamps.data(), out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameBuild);

// From handing the core the last of 56 universes to a built frame.
void BM_LastUniverseToFrameInProcess(benchmark::State& state) {
  BridgeConfig c = {1, 1000.0};
  bridge_core_reset(&c);
  std::vector<std::vector<Bytes>> rounds;
  for (int r = 0; r < 256; ++r) rounds.push_back(room_packets((uint8_t)r, (uint8_t)r));
  std::vector<uint8_t> frame(STREAM_DATAGRAM_MIN);
  double now = 0.0;
  int r = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<Bytes>& round = rounds[r++ % 256];
    now += 0.01;
    for (int u = 0; u + 1 < BRIDGE_UNIVERSE_COUNT; ++u) bridge_core_sacn(round[u].data(), round[u].size(), now);
    state.ResumeTiming();
    const Bytes& last = round.back();
    bridge_core_sacn(last.data(), last.size(), now);
    if (!bridge_core_frame_due(now)) state.SkipWithError("no frame due after the last universe");
    stream_frame_encode(universes_values(), frame.data());
    bridge_core_frame_sent(now);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LastUniverseToFrameInProcess);

// The real receive loop in a thread, sockets on loopback, default rate: from
// sending the last universe to receiving the frame datagram that carries it.
void BM_LastUniverseToFrameUdp(benchmark::State& state) {
  int rx = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at = {};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(rx, reinterpret_cast<sockaddr*>(&at), sizeof at);
  socklen_t al = sizeof at;
  getsockname(rx, reinterpret_cast<sockaddr*>(&at), &al);
  char to[32];
  std::snprintf(to, sizeof to, "127.0.0.1:%u", (unsigned)ntohs(at.sin_port));
  const char* host = "127.0.0.214";
  // A port that is free on host, so the loop listens beside whatever holds 5568.
  int probe = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in free_at = {};
  free_at.sin_family = AF_INET;
  inet_pton(AF_INET, host, &free_at.sin_addr);
  bind(probe, reinterpret_cast<sockaddr*>(&free_at), sizeof free_at);
  socklen_t fl = sizeof free_at;
  getsockname(probe, reinterpret_cast<sockaddr*>(&free_at), &fl);
  close(probe);
  char port[8];
  std::snprintf(port, sizeof port, "%u", (unsigned)ntohs(free_at.sin_port));
  std::vector<const char*> args = {"bridge", "--sacn", "--bind", host, "--sacn-port", port, "--to", to};
  std::thread loop([&] { bridge_main((int)args.size(), const_cast<char**>(args.data())); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int tx = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in dst = {};
  dst.sin_family = AF_INET;
  dst.sin_port = free_at.sin_port;
  inet_pton(AF_INET, host, &dst.sin_addr);
  std::vector<uint8_t> frame(65536);
  int r = 1;
  auto send_round = [&](const std::vector<Bytes>& round) {
    for (const Bytes& b : round) sendto(tx, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&dst), sizeof dst);
  };
  auto wait_value = [&](uint8_t value) {
    pollfd p = {rx, POLLIN, 0};
    while (poll(&p, 1, 1000) > 0) {
      ssize_t n = recv(rx, frame.data(), frame.size(), 0);
      // The floor's last lamp comes from the last universe.
      if (n == (ssize_t)STREAM_DATAGRAM_MIN && frame[STREAM_HEADER_BYTES + 72 * STREAM_FRAME_COLUMNS + 184] == value)
        return true;
    }
    return false;
  };
  send_round(room_packets(0, 0));  // makes all 56 sources known
  wait_value(0);
  for (auto _ : state) {
    uint8_t value = (uint8_t)(r % 255 + 1);
    std::vector<Bytes> round = room_packets(value, (uint8_t)r);
    ++r;
    Bytes last = round.back();
    round.pop_back();
    std::this_thread::sleep_for(std::chrono::milliseconds(26));  // past the rate gap (40 per second)
    send_round(round);
    // Let the bridge take in the others (well inside the 25 ms deadline), so the
    // time is the last universe's alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    auto t0 = std::chrono::steady_clock::now();
    sendto(tx, last.data(), last.size(), 0, reinterpret_cast<sockaddr*>(&dst), sizeof dst);
    bool ok = wait_value(value);
    auto t1 = std::chrono::steady_clock::now();
    if (!ok) {
      state.SkipWithError("no frame");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  raise(SIGTERM);  // the bridge's handler ends its loop
  loop.join();
  close(tx);
  close(rx);
}
BENCHMARK(BM_LastUniverseToFrameUdp)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
