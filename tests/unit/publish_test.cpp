// The publisher on real loopback sockets: its schedule, the frames it sends
// (read back with the frame decoder), the texts it refuses and a refusing
// target, which is reported once.
#include "effects/publish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "effects/stream_frame.h"
#include "platform/udp.h"
#include "room/room.h"
#include "test_support.h"

namespace {

TEST(Publish, Schedule) {
  const struct {
    bool changed;
    double now, last, rate;
    bool due;
  } cases[] = {
      {true, 10.0, 9.9, 10, true},    {true, 10.0, 9.95, 10, false}, {false, 10.0, 9.5, 10, false},
      {false, 10.0, 9.0, 10, true},   {true, 0.0, -1e9, 40, true},   {true, 10.001, 10.0, 1000, true},
      {true, 10.0, 9.5, 1, false},    {false, 10.5, 9.5, 1, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(publish_due(c.changed, c.now, c.last, c.rate), c.due) << c.now << " " << c.last << " " << c.rate;
}

struct Receiver {
  int fd;
  std::string target;
  Receiver() {
    fd = udp_open();
    // Port 0 lets the system pick a free port, so tests running side by side do not collide. The
    // number is known only after the bind, which is why udp_local_address follows it.
    UdpAddress at = udp_address(0x7f000001u, 0);
    udp_bind(fd, &at);
    // take() reads until nothing is left; on a blocking socket its last read would hang.
    udp_set_nonblocking(fd);
    UdpAddress bound;
    udp_local_address(fd, &bound);
    // The port is stored in network byte order and must be turned round before it is printed as a
    // number.
    target = "127.0.0.1:" + std::to_string(udp_net_to_host16(bound.port));
  }
  ~Receiver() { udp_close(fd); }
  // Frames waiting now; the last one's lamps go to lamps.
  int take(std::vector<uint8_t>* lamps) {
    // One buffer serves all receivers and is overwritten by the next datagram, so a frame is
    // decoded before the loop reads on.
    static uint8_t buf[STREAM_BUFFER_BYTES];
    int n = 0;
    // Gives a datagram just sent time to arrive. When none is expected, the wait runs out and the
    // count stays 0.
    udp_wait_readable(fd, 50);
    long got;
    while ((got = udp_receive(fd, buf, sizeof buf, nullptr)) >= 0) {
      // A datagram that fails the check is not counted, so the frame counts in the tests also
      // vouch for the header.
      if (!stream_datagram_valid(buf, (size_t)got)) continue;
      // Cleared before decoding, so no lamp of an earlier frame can pass for one of this frame.
      lamps->assign(ROOM_LAMP_COUNT, 0);
      stream_frame_decode(buf + STREAM_HEADER_BYTES, lamps->data());
      ++n;
    }
    return n;
  }
};

class PublishTest : public ::testing::Test {
 protected:
  // Targets, rate, console and room_display are global. Stopping first drops what an earlier test
  // left, and the cleared console makes lines_with count this test's lines alone.
  void SetUp() override {
    publish_stop();
    console_clear();
    std::memset(&room_display, 0, sizeof room_display);
  }
  void TearDown() override { publish_stop(); }
  // Counts the console lines that contain the text anywhere; the line need not be equal to it.
  int lines_with(const char* text) {
    int n = 0;
    for (const std::string& line : printed())
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }
};

TEST_F(PublishTest, SendsChangesAtTheRateAndRefreshesOnceASecond) {
  Receiver rx;
  publish_add_target(rx.target.c_str());
  publish_set_rate(10);
  std::vector<uint8_t> lamps;
  // The first lamp of W1 and the last of B, index 80 * 104 - 1 = 8319, so a frame cut short or
  // shifted fails the memcmp below.
  room_display.w1[0] = 11;
  room_display.b[80 * 104 - 1] = 12;
  // The added text is opened in this pass, which also prints the line and sends the first frame;
  // the count and the message are therefore checked after it.
  publish_idle_at(100.0);
  EXPECT_EQ(publish_target_count(), 1);
  EXPECT_EQ(lines_with(("  publishing to " + rx.target + ", at most 10 frames per second").c_str()), 1);
  ASSERT_EQ(rx.take(&lamps), 1);
  EXPECT_EQ(std::memcmp(lamps.data(), &room_display, ROOM_LAMP_COUNT), 0);

  // Times count from the last frame sent. After 100.00 the change made at 100.06 has to wait for
  // 100.10; from there the refresh falls on 101.10, so 101.09 is still quiet. The change at 101.25
  // comes 0.15 s after that refresh and goes out at once.
  const struct {
    double now;
    int change;  // -1: none, else the new value of D/0/0
    int frames;
  } steps[] = {
      {100.05, -1, 0}, {100.06, 40, 0},  // changed, but 0.1 s have not passed
      {100.10, -1, 1},                   // the change goes out at the rate
      {100.50, -1, 0}, {101.09, -1, 0},  // nothing changes: quiet ...
      {101.10, -1, 1},                   // ... but for the refresh once a second
      {101.25, 41, 1},
  };
  for (const auto& s : steps) {
    // The value is set in one step and may be sent in a later one that changes nothing, so the
    // publisher has to compare with the last frame sent, not with the last pass.
    if (s.change >= 0) room_display.d[0] = (Shade)s.change;
    publish_idle_at(s.now);
    EXPECT_EQ(rx.take(&lamps), s.frames) << s.now;
    if (s.frames > 0) {
      EXPECT_EQ(lamps[stream_frame_store_offset(SURFACE_D)], room_display.d[0]) << s.now;
    }
  }
  // The first frame at 100.0 and the three at 100.10, 101.10 and 101.25.
  EXPECT_EQ(publish_frames_sent(), 4);
}

TEST_F(PublishTest, EveryPassSendsEveryCall) {
  Receiver rx;
  publish_add_target(rx.target.c_str());
  publish_every_pass(true);
  std::vector<uint8_t> lamps;
  int frames = 0;
  for (int i = 0; i < 5; ++i) {
    // Time stands still and no lamp changes, so the normal schedule would send one frame; the
    // other four come from publish_every_pass.
    publish_idle_at(50.0);
    frames += rx.take(&lamps);
  }
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(lines_with("one frame per rendered frame"), 1);
}

TEST_F(PublishTest, RefusedTextsSayWhy) {
  Receiver rx;
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"127.0.0.1", "  publish=127.0.0.1: needs HOST:PORT with a port of 1 to 65535"},
      {"127.0.0.1:0", "  publish=127.0.0.1:0: needs HOST:PORT with a port of 1 to 65535"},
      {"no.such.host.invalid:5", "  publish=no.such.host.invalid:5: needs HOST:PORT with a port of 1 to 65535"},
      {"239.1.2.3:5000", "  publish=239.1.2.3:5000 refused: a multicast address; publish sends to single hosts only (unicast)"},
      {"255.255.255.255:5000", "  publish=255.255.255.255:5000 refused: the broadcast address; publish sends to single hosts only (unicast)"},
      {":5000", "  publish=:5000 refused: no address to send to; publish sends to single hosts only (unicast)"},
  };
  for (const auto& c : cases) publish_add_target(c.text);
  // One more than fits, all the same address: duplicates are not merged, each takes a place, and
  // the last is turned away. The refused texts before them must not have used up any place.
  for (int i = 0; i < PUBLISH_TARGETS_MAX + 1; ++i) publish_add_target(rx.target.c_str());
  // The messages checked below are counted after this single pass.
  publish_idle_at(1.0);
  for (const auto& c : cases) EXPECT_EQ(lines_with(c.line), 1) << c.line;
  EXPECT_EQ(publish_target_count(), PUBLISH_TARGETS_MAX);
  EXPECT_EQ(lines_with(("  publish=" + rx.target + " ignored: at most 8 targets").c_str()), 1);
}

TEST_F(PublishTest, ARefusingTargetIsReportedOnceAndKept) {
  std::string closed;
  {
    // Going through a real Receiver gives a port that was free a moment ago and has no listener
    // now. A datagram to it is answered with an ICMP error, which the sender can see as a refused
    // connection on a later call.
    Receiver gone;  // its port is closed again when it goes
    closed = gone.target;
  }
  Receiver rx;
  publish_add_target(closed.c_str());
  publish_add_target(rx.target.c_str());
  std::vector<uint8_t> lamps;
  int frames = 0;
  for (int i = 0; i < 40; ++i) {
    room_display.w2[0] = (Shade)i;
    // The passes lie 0.1 s apart, from 10.0 to 13.9, and the lamp changes between them, so each
    // has a frame due and the failing target gets many chances to be reported again.
    publish_idle_at(10.0 + i * 0.1);
    frames += rx.take(&lamps);
  }
  EXPECT_EQ(frames, 40) << "the other target is served all along";
  EXPECT_EQ(publish_target_count(), 2);
  EXPECT_EQ(lines_with(("  publish to " + closed + " failed: Connection refused (retrying)").c_str()), 1);
  EXPECT_EQ(lines_with("failed"), 1);
}

// The command line names targets (matched without regard to case) and the rate,
// clamped to 1..1000; the texts stay in argv until the first idle pass opens them.
TEST_F(PublishTest, OptionsNameTargetsAndTheRate) {
  Receiver rx;
  const struct {
    const char* rate;
    const char* line;
  } cases[] = {{"publishrate=5000", "at most 1000 frames per second"},
               {"PublishRate=0", "at most 1 frames per second"},
               {"publishrate=25", "at most 25 frames per second"}};
  for (const auto& c : cases) {
    // Without the stop, targets of the earlier rounds would stay and the count below would grow
    // past 1.
    publish_stop();
    console_clear();
    // Must live until publish_idle_at has run, because the parser keeps the text in argv and does
    // not open it.
    std::string target = "PUBLISH=" + rx.target;
    // The first entry is the program name. The rate stands after the target and still applies to
    // it, since targets open later.
    std::vector<char*> argv = {const_cast<char*>("VeloraPreview"), &target[0], const_cast<char*>(c.rate)};
    app_parse_options((int)argv.size(), argv.data());
    publish_idle_at(1.0);
    EXPECT_EQ(publish_target_count(), 1) << c.rate;
    EXPECT_EQ(lines_with(c.line), 1) << c.rate;
  }
}

}  // namespace
