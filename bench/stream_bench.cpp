// The stream receiver: one frame laid onto the room, the datagram check, and
// floods of 10,000 datagrams through a real loopback socket (sent in bursts
// that fit the socket's receive buffer, each burst read by one idle step).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "effects/stream.h"
#include "room/room.h"

namespace {

std::vector<uint8_t> frame_datagram(size_t size) {
  std::vector<uint8_t> d(size, 0);
  const uint8_t header[12] = {0x23, 0x54, 0x26, 0x66, 0, 112, 1, 112, 0, 1, 0, 255};
  std::memcpy(d.data(), header, size < 12 ? size : 12);
  for (size_t i = 12; i < size; ++i) d[i] = static_cast<uint8_t>(i * 7);
  return d;
}

void BM_StreamApplyFrame(benchmark::State& state) {
  std::vector<uint8_t> d = frame_datagram(STREAM_DATAGRAM_MIN);
  for (auto _ : state) {
    stream_apply_frame(d.data() + STREAM_HEADER_BYTES);
    benchmark::DoNotOptimize(room_content.b[0]);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(STREAM_PIXEL_BYTES));
}
BENCHMARK(BM_StreamApplyFrame);

void BM_StreamDatagramCheck(benchmark::State& state) {
  std::vector<uint8_t> d = frame_datagram(STREAM_DATAGRAM_MIN);
  for (auto _ : state) benchmark::DoNotOptimize(stream_datagram_valid(d.data(), d.size()));
}
BENCHMARK(BM_StreamDatagramCheck);

// A receiver on a free loopback port and a sender aimed at it.
struct Loopback {
  int sender;
  UdpAddress to;
  bool ok;
  Loopback() {
    int probe = udp_open();
    UdpAddress a = udp_address(0x7f000001, 0);
    udp_bind(probe, &a);
    udp_local_address(probe, &a);
    udp_close(probe);
    std::string text = "127.0.0.1:" + std::to_string(udp_net_to_host16(a.port));
    ok = stream_start(text.c_str(), nullptr);
    to = a;
    sender = udp_open();
  }
  ~Loopback() {
    udp_close(sender);
    stream_stop();
  }
};

// state.range(0): datagram size; state.range(1): datagrams per burst.
void BM_StreamFlood10000(benchmark::State& state) {
  const long total = 10000;
  size_t size = static_cast<size_t>(state.range(0));
  long burst = state.range(1);
  std::vector<uint8_t> d = frame_datagram(size);
  Loopback link;
  if (!link.ok) {
    state.SkipWithError("receiver did not start");
    return;
  }
  long applied_before = stream_frames_applied();
  long sent = 0;
  for (auto _ : state) {
    for (long n = 0; n < total; n += burst) {
      for (long k = 0; k < burst; ++k) sent += udp_send(link.sender, d.data(), d.size(), &link.to) >= 0;
      stream_receive();
    }
  }
  long applied = stream_frames_applied() - applied_before;
  state.SetItemsProcessed(state.iterations() * total);
  state.SetBytesProcessed(state.iterations() * total * static_cast<int64_t>(size));
  state.counters["applied_share"] = sent > 0 ? static_cast<double>(applied) / static_cast<double>(sent) : 0.0;
}
BENCHMARK(BM_StreamFlood10000)
    ->Args({41228, 3})    // whole frames
    ->Args({41228, 1})
    ->Args({12, 100})     // small foreign datagrams (requests sent by mistake)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
