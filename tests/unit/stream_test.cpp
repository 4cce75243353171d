// The stream receiver: address texts, the datagram check, the frame layout on
// every surface, and the receiver on real loopback sockets (frames, requests
// to a proxy and their timing, strangers under a proxy, failed starts).
#include "effects/stream.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "room/draw.h"
#include "tests/unit/test_support.h"

namespace {

const uint32_t LOOPBACK = 0x7f000001;    // 127.0.0.1
const uint32_t LOOPBACK_2 = 0x7f000002;  // 127.0.0.2

std::string text_of(const UdpAddress& a) {
  char out[32];
  udp_format(&a, out, sizeof out);
  return out;
}

TEST(StreamAddress, TextsWithTheirDefaultPorts) {
  struct Case {
    const char* text;
    uint16_t default_port;
    const char* want;
  };
  const Case cases[] = {
      {"0.0.0.0:2323", 2323, "0.0.0.0:2323"},
      {":2323", 2323, "0.0.0.0:2323"},
      {"2323", 2323, "0.0.0.0:2323"},
      {"", 2323, "0.0.0.0:2323"},
      {"5000", 2323, "0.0.0.0:5000"},
      {"127.0.0.1:99999", 2323, "127.0.0.1:2323"},
      {"127.0.0.1:abc", 2323, "127.0.0.1:2323"},
      {"127.0.0.1:-1", 2323, "127.0.0.1:2323"},
      {"127.0.0.1:65535", 2323, "127.0.0.1:65535"},
      {"127.0.0.1:0", 2323, "127.0.0.1:0"},
      {"127.0.0.1:", 2323, "127.0.0.1:2323"},
      {"127.0.0.1: 77", 2323, "127.0.0.1:77"},
      {"127.0.0.1:+78x", 2323, "127.0.0.1:78"},
      {"127.0.0.1:99999999999999999999", 2323, "127.0.0.1:2323"},
      {"192.168.0.5", 4242, "0.0.0.0:192"},  // a bare address reads as a port
      {"10.0.0.1", 2323, "0.0.0.0:10"},
      {"10.1.1.1:4242", 4242, "10.1.1.1:4242"},
      {"nohost:5", 4242, "0.0.0.0:5"},
      {"300.1.1.1:5", 4242, "0.0.0.0:5"},
      {"127.1:6", 4242, "127.0.0.1:6"},
      {"0x7f.0.0.2:7", 4242, "127.0.0.2:7"},
      {"1.2.3.4:5:6", 4242, "1.2.3.4:5"},
      {"abc", 4242, "0.0.0.0:4242"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    UdpAddress a = stream_parse_address(c.text, c.default_port);
    EXPECT_EQ(UDP_FAMILY_INET, a.family);
    EXPECT_EQ(std::string(c.want), text_of(a));
  }
}

std::vector<uint8_t> frame_datagram(size_t size = STREAM_DATAGRAM_MIN) {
  std::vector<uint8_t> d(size, 0);
  const uint8_t header[12] = {0x23, 0x54, 0x26, 0x66, 0, 112, 1, 112, 0, 1, 0, 255};
  if (size > 0) std::memcpy(d.data(), header, size < 12 ? size : 12);
  return d;
}

TEST(StreamDatagram, HeaderAndLength) {
  struct Case {
    const char* what;
    size_t size;
    int offset;  // byte to change, -1 none
    uint8_t value;
    bool valid;
  };
  const Case cases[] = {
      {"exact frame", 41228, -1, 0, true},
      {"longer frame", 41300, -1, 0, true},
      {"largest datagram", 65507, -1, 0, true},
      {"one byte short", 41227, -1, 0, false},
      {"header only", 12, -1, 0, false},
      {"empty", 0, -1, 0, false},
      {"magic #", 41228, 0, '$', false},
      {"magic f", 41228, 3, 'g', false},
      {"height 111", 41228, 5, 111, false},
      {"height high byte", 41228, 4, 1, false},
      {"width 367", 41228, 7, 111, false},
      {"width high byte", 41228, 6, 0, false},
      {"channels 3", 41228, 9, 3, false},
      {"channels 0", 41228, 9, 0, false},
      {"channels high byte", 41228, 8, 1, false},
      {"maximum 254", 41228, 11, 254, false},
      {"maximum high byte", 41228, 10, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> d = frame_datagram(c.size);
    if (c.offset >= 0) d[static_cast<size_t>(c.offset)] = c.value;
    EXPECT_EQ(c.valid, stream_datagram_valid(d.data(), d.size()));
  }
  EXPECT_FALSE(stream_datagram_valid(nullptr, 41228));
}

// Where frame (row, column) lands; surface 0 for the unused blocks.
struct Placement {
  int f, c;
  int surface, x, y;
};

// The corners of every block of the unfolded room, and unused places.
const Placement CORNERS[] = {
    // ceiling next to W1: row 39 - f, column c
    {0, 0, 5, 0, 39}, {0, 103, 5, 103, 39}, {39, 0, 5, 0, 0}, {39, 103, 5, 103, 0},
    // ceiling next to W3, half a turn: row 40 + f, column 287 - c
    {0, 184, 5, 103, 40}, {0, 287, 5, 0, 40}, {39, 184, 5, 103, 79}, {39, 287, 5, 0, 79},
    // the walls
    {40, 0, 1, 0, 0}, {40, 103, 1, 103, 0}, {71, 0, 1, 0, 31}, {71, 103, 1, 103, 31},
    {40, 104, 2, 0, 0}, {40, 183, 2, 79, 0}, {71, 104, 2, 0, 31}, {71, 183, 2, 79, 31},
    {40, 184, 3, 0, 0}, {40, 287, 3, 103, 0}, {71, 184, 3, 0, 31}, {71, 287, 3, 103, 31},
    {40, 288, 4, 0, 0}, {40, 367, 4, 79, 0}, {71, 288, 4, 0, 31}, {71, 367, 4, 79, 31},
    // floor next to W1: row f - 72, column c
    {72, 0, 6, 0, 0}, {72, 103, 6, 103, 0}, {111, 0, 6, 0, 39}, {111, 103, 6, 103, 39},
    // floor next to W3: row 151 - f, column 287 - c
    {72, 184, 6, 103, 79}, {72, 287, 6, 0, 79}, {111, 184, 6, 103, 40}, {111, 287, 6, 0, 40},
    // inside blocks
    {72, 184, 6, 103, 79}, {20, 50, 5, 50, 19}, {55, 300, 4, 12, 15},
    // unused corners of the frame
    {0, 104, 0, 0, 0}, {0, 183, 0, 0, 0}, {39, 288, 0, 0, 0}, {0, 367, 0, 0, 0},
    {72, 104, 0, 0, 0}, {111, 183, 0, 0, 0}, {72, 288, 0, 0, 0}, {111, 367, 0, 0, 0},
};

int lamps_with(Shade v) {
  int n = 0;
  for (int s = 1; s <= 6; ++s) {
    const Shade* a = room_buffer_surface(&room_content, static_cast<SurfaceId>(s));
    for (int i = 0; i < surface_columns(static_cast<SurfaceId>(s)) * surface_rows(static_cast<SurfaceId>(s)); ++i) {
      n += a[i] == v;
    }
  }
  return n;
}

TEST(StreamFrame, EveryBlockCornerLandsOnItsLamp) {
  std::vector<uint8_t> pixels(STREAM_PIXEL_BYTES, 0);
  for (const Placement& p : CORNERS) {
    SCOPED_TRACE(std::to_string(p.f) + "/" + std::to_string(p.c));
    std::fill(pixels.begin(), pixels.end(), 0);
    pixels[static_cast<size_t>(p.f * STREAM_FRAME_COLUMNS + p.c)] = 200;
    room_fill(9);
    stream_apply_frame(pixels.data());
    if (p.surface == 0) {
      EXPECT_EQ(ROOM_LAMP_COUNT, lamps_with(0));  // an unused byte reaches no lamp
    } else {
      EXPECT_EQ(200, room_get_pixel(px(p.surface, p.x, p.y)));
      EXPECT_EQ(ROOM_LAMP_COUNT - 1, lamps_with(0));  // and every other lamp was written
    }
  }
}

TEST(StreamFrame, WholeFramesFollowTheLayoutOnEveryLamp) {
  // Two frames whose byte pairs tell every frame position apart (i mod 251 and
  // i / 251), checked on every lamp against the layout written out per surface.
  std::vector<uint8_t> pixels(STREAM_PIXEL_BYTES);
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i / (pass ? 251 : 1)) % 251);
    stream_apply_frame(pixels.data());
    auto at = [&](int f, int c) { return pixels[static_cast<size_t>(f * STREAM_FRAME_COLUMNS + c)]; };
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 104; ++x) {
        ASSERT_EQ(at(40 + y, x), room_get_pixel(px(1, x, y)));
        ASSERT_EQ(at(40 + y, 184 + x), room_get_pixel(px(3, x, y)));
      }
      for (int x = 0; x < 80; ++x) {
        ASSERT_EQ(at(40 + y, 104 + x), room_get_pixel(px(2, x, y)));
        ASSERT_EQ(at(40 + y, 288 + x), room_get_pixel(px(4, x, y)));
      }
    }
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 104; ++x) {
        Shade ceiling = y < 40 ? at(39 - y, x) : at(y - 40, 287 - x);
        Shade floor = y < 40 ? at(72 + y, x) : at(151 - y, 287 - x);
        ASSERT_EQ(ceiling, room_get_pixel(px(5, x, y))) << x << "," << y;
        ASSERT_EQ(floor, room_get_pixel(px(6, x, y))) << x << "," << y;
      }
    }
  }
}

// ---- the receiver on real sockets

// A loopback port that was free a moment ago.
uint16_t free_port(uint32_t host = LOOPBACK) {
  int fd = udp_open();
  UdpAddress a = udp_address(host, 0);
  udp_bind(fd, &a);
  udp_local_address(fd, &a);
  udp_close(fd);
  return udp_net_to_host16(a.port);
}

// A socket of the test: a sender of frames, or a proxy that reads requests.
struct Peer {
  int fd;
  UdpAddress at;
  explicit Peer(uint32_t host = LOOPBACK) {
    fd = udp_open();
    at = udp_address(host, 0);
    udp_bind(fd, &at);
    udp_local_address(fd, &at);
  }
  ~Peer() { udp_close(fd); }
  void send_to(uint16_t port, const std::vector<uint8_t>& d) const {
    UdpAddress to = udp_address(LOOPBACK, port);
    ASSERT_EQ(static_cast<long>(d.size()), udp_send(fd, d.data(), d.size(), &to));
  }
  // The requests that arrived within wait_ms, as "BBBB"/"BBBC" texts.
  std::vector<std::string> requests(int wait_ms = 300) const {
    std::vector<std::string> out;
    uint8_t buf[64];
    while (udp_wait_readable(fd, wait_ms)) {
      UdpAddress from;
      long n = udp_receive(fd, buf, sizeof buf, &from);
      if (n == 12 && std::memcmp(buf + 4, "\0\0\0\0\0\0\0\0", 8) == 0) out.emplace_back(reinterpret_cast<char*>(buf), 4);
      else out.push_back("other");
      wait_ms = 50;
    }
    return out;
  }
  std::string name() const { return text_of(at); }
};

std::vector<uint8_t> shade_frame(Shade v, size_t size = STREAM_DATAGRAM_MIN) {
  std::vector<uint8_t> d = frame_datagram(size);
  if (d.size() > 12) std::fill(d.begin() + 12, d.end(), v);
  return d;
}

std::string receive_text(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

class StreamReceiver : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_set(0);
    room_fill(1);
    port = free_port();
  }
  void TearDown() override { stream_stop(); }
  // Lets queued datagrams reach the socket, then runs one idle step.
  void receive() {
    usleep(20000);
    stream_receive();
  }
  uint16_t port;
};

TEST_F(StreamReceiver, AppliesValidFramesAndDropsTheRest) {
  ASSERT_TRUE(stream_start(receive_text(port).c_str(), nullptr));
  EXPECT_TRUE(stream_running());
  Peer sender;
  sender.send_to(port, shade_frame(10));
  receive();
  EXPECT_EQ(ROOM_LAMP_COUNT, lamps_with(10));

  std::vector<std::vector<uint8_t>> bad = {shade_frame(200, 41227), shade_frame(200, 12), shade_frame(200, 0)};
  for (int offset : {3, 5, 7, 9, 11}) {
    bad.push_back(shade_frame(200));
    bad.back()[static_cast<size_t>(offset)] ^= 0x40;
  }
  for (const std::vector<uint8_t>& d : bad) sender.send_to(port, d);
  receive();
  EXPECT_EQ(ROOM_LAMP_COUNT, lamps_with(10));

  sender.send_to(port, shade_frame(50, 41300));
  receive();
  EXPECT_EQ(ROOM_LAMP_COUNT, lamps_with(50));
}

TEST_F(StreamReceiver, TwoQueuedFramesLeaveTheSecond) {
  ASSERT_TRUE(stream_start(receive_text(port).c_str(), nullptr));
  Peer sender;
  std::vector<uint8_t> first = shade_frame(30);
  first[12] = 99;  // frame (0, 0): D row 39, column 0
  sender.send_to(port, first);
  sender.send_to(port, shade_frame(40));
  receive();
  EXPECT_EQ(ROOM_LAMP_COUNT, lamps_with(40));
}

// The receiver's socket, found among this process's descriptors by its port.
int receiver_socket(uint16_t port) {
  for (int fd = 0; fd < 1024; ++fd) {
    UdpAddress a;
    if (fcntl(fd, F_GETFD) != -1 && udp_local_address(fd, &a) && udp_net_to_host16(a.port) == port) return fd;
  }
  return -1;
}

TEST_F(StreamReceiver, OneIdleStepReadsAtMostAThousandDatagrams) {
  ASSERT_TRUE(stream_start(receive_text(port).c_str(), nullptr));
  int fd = receiver_socket(port);
  ASSERT_GE(fd, 0);
  int want = 4 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &want, sizeof want);
  int got = 0;
  socklen_t len = sizeof got;
  getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &got, &len);
  if (got < (2 << 20)) GTEST_SKIP() << "the system allows a receive buffer of only " << got << " bytes";

  // 1000 stray datagrams, then a frame: a flood that arrives as fast as it is
  // read must not hold the idle pass, so the frame waits for the next step.
  Peer sender;
  std::vector<uint8_t> stray(12, 0x42);
  for (int i = 0; i < STREAM_DATAGRAMS_PER_PASS; ++i) sender.send_to(port, stray);
  sender.send_to(port, shade_frame(66));
  usleep(50000);
  long applied = stream_frames_applied();
  stream_receive();
  EXPECT_EQ(applied, stream_frames_applied());
  EXPECT_EQ(ROOM_LAMP_COUNT, lamps_with(1));
  stream_receive();
  EXPECT_EQ(applied + 1, stream_frames_applied());
  EXPECT_EQ(ROOM_LAMP_COUNT, lamps_with(66));
}

TEST_F(StreamReceiver, WithoutAProxyEverySenderCounts) {
  ASSERT_TRUE(stream_start(receive_text(port).c_str(), nullptr));
  Peer stranger(LOOPBACK_2);
  stranger.send_to(port, shade_frame(70));
  receive();
  EXPECT_EQ(ROOM_LAMP_COUNT, lamps_with(70));
}

TEST_F(StreamReceiver, UnderAProxyOnlyItsAddressCounts) {
  Peer proxy(LOOPBACK_2);
  Peer proxy_other_port(LOOPBACK_2);
  Peer stranger(LOOPBACK);
  ASSERT_TRUE(stream_start(receive_text(port).c_str(), proxy.name().c_str()));
  EXPECT_EQ(std::vector<std::string>{"BBBB"}, proxy.requests());
  stranger.send_to(port, shade_frame(200));
  receive();
  EXPECT_EQ(ROOM_LAMP_COUNT, lamps_with(1));
  proxy_other_port.send_to(port, shade_frame(80));
  receive();
  EXPECT_EQ(ROOM_LAMP_COUNT, lamps_with(80));
  proxy.send_to(port, shade_frame(81));
  stranger.send_to(port, shade_frame(201));
  receive();
  EXPECT_EQ(ROOM_LAMP_COUNT, lamps_with(81));
}

TEST_F(StreamReceiver, SubscribesEveryTenSecondsAndCancelsOnStop) {
  Peer proxy;
  ASSERT_TRUE(stream_start(receive_text(port).c_str(), proxy.name().c_str()));
  // Requests come from the receiving socket.
  uint8_t buf[16];
  UdpAddress from;
  ASSERT_TRUE(udp_wait_readable(proxy.fd, 1000));
  ASSERT_EQ(12, udp_receive(proxy.fd, buf, sizeof buf, &from));
  EXPECT_EQ(0, std::memcmp(buf, STREAM_SUBSCRIBE, 12));
  EXPECT_EQ(receive_text(port), text_of(from));

  struct Step {
    double clock;
    int subscribes;
  };
  // Renewals at the first idle step at or after 10 and 20 seconds.
  const Step steps[] = {{5, 0}, {9.9, 0}, {10.05, 1}, {15, 0}, {19.9, 0}, {20.2, 1}, {20.3, 0}, {25, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.clock);
    clock_set(s.clock);
    stream_receive();
    EXPECT_EQ(std::vector<std::string>(static_cast<size_t>(s.subscribes), "BBBB"), proxy.requests(s.subscribes ? 300 : 30));
  }
  stream_stop();
  EXPECT_FALSE(stream_running());
  EXPECT_EQ(std::vector<std::string>{"BBBC"}, proxy.requests());
  stream_stop();  // already off: nothing more
  EXPECT_TRUE(proxy.requests(50).empty());
}

TEST_F(StreamReceiver, ANewStartCancelsAtTheOldProxyFirst) {
  Peer old_proxy;
  Peer new_proxy;
  ASSERT_TRUE(stream_start(receive_text(port).c_str(), old_proxy.name().c_str()));
  EXPECT_EQ(std::vector<std::string>{"BBBB"}, old_proxy.requests());
  ASSERT_TRUE(stream_start(receive_text(port).c_str(), new_proxy.name().c_str()));  // same port: the old socket closed
  EXPECT_EQ(std::vector<std::string>{"BBBC"}, old_proxy.requests());
  EXPECT_EQ(std::vector<std::string>{"BBBB"}, new_proxy.requests());
  ASSERT_TRUE(stream_start(receive_text(port).c_str(), nullptr));
  EXPECT_EQ(std::vector<std::string>{"BBBC"}, new_proxy.requests());
  stream_stop();
  EXPECT_TRUE(new_proxy.requests(50).empty());
}

TEST_F(StreamReceiver, AFailedStartLeavesItOffWithTheReason) {
  Peer taken;
  std::string at = taken.name();
  Peer proxy;
  EXPECT_FALSE(stream_start(at.c_str(), proxy.name().c_str()));
  EXPECT_FALSE(stream_running());
  EXPECT_EQ(at, text_of(stream_receive_address()));
  EXPECT_NE(std::string(""), stream_failure());
  EXPECT_TRUE(proxy.requests(50).empty());  // no subscribe from a receiver that is off
  stream_receive();
  stream_stop();
  EXPECT_TRUE(proxy.requests(50).empty());

  // 192.0.2.1 is not an address of this host: binding fails, nothing is sent.
  EXPECT_FALSE(stream_start("192.0.2.1:2323", nullptr));
  EXPECT_FALSE(stream_running());
}

TEST(StreamCommands, MessagesAndWords) {
  uint16_t port = free_port();
  console_clear();
  EXPECT_EQ(1, run("StreamRecvStart 127.0.0.1:" + std::to_string(port) + "   "));
  EXPECT_EQ(std::vector<std::string>{"  trying to receive stream"}, printed());
  EXPECT_TRUE(stream_running());
  EXPECT_EQ(receive_text(port), text_of(stream_receive_address()));

  Peer proxy;
  console_clear();
  // Words end at their blanks; a third word is ignored.
  EXPECT_EQ(1, run("streamrecvstart 127.0.0.1:" + std::to_string(port) + "  " + proxy.name() + " extra words"));
  EXPECT_EQ(std::vector<std::string>{"BBBB"}, proxy.requests());
  EXPECT_EQ(receive_text(port), text_of(stream_receive_address()));

  console_clear();
  EXPECT_EQ(1, run("StreamRecvStop"));
  EXPECT_EQ(std::vector<std::string>{"  stopped receiving stream"}, printed());
  EXPECT_EQ(std::vector<std::string>{"BBBC"}, proxy.requests());
  EXPECT_EQ(1, run("StreamRecvStop now"));  // also when nothing runs
  EXPECT_EQ("  stopped receiving stream", last_printed());

  Peer taken;
  console_clear();
  EXPECT_EQ(1, run("StreamRecvStart " + taken.name()));
  ASSERT_EQ(2u, printed().size());
  EXPECT_EQ("  trying to receive stream", printed()[0]);
  EXPECT_EQ("  could not receive stream at " + taken.name() + ": Address already in use", printed()[1]);
  EXPECT_FALSE(stream_running());
}

}  // namespace
