// The datagram layer: dotted addresses read exactly as the C library's inet_addr
// reads them, byte order, and real sockets on loopback.
#include "platform/udp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(UdpInetAddr, AgreesWithTheCLibrary) {
  const char* const cases[] = {
      "127.0.0.1", "0.0.0.0", "255.255.255.255", "1.2.3.4", "10.0.0.1", "192.168.0.5",
      "1", "0", "4294967295", "4294967296", "1.2", "1.16777215", "1.16777216", "1.2.3",
      "1.2.65535", "1.2.65536", "1.2.3.4.5", "256.1.1.1", "1.256.1.1", "1.2.3.256",
      "0x7f.1", "0X7F.0.0.1", "0x", "0x.1", "0xg", "0xffffffff", "0x100000000", "017.0.0.1",
      "08.0.0.1", "0777", "00000000000000000000001", "99999999999999999999999", "", " 1.2.3.4",
      "1.2.3.4 ", "1.2.3.4\t", "1.2.3.4x", "1.2.3.", ".1.2.3", "1..2", "-1", "+1", "1.-2",
      "1.2.3.4 junk", "a.b.c.d", "localhost", "1.2.3.04", "1.2.3.09", "0x1.0x2.0x3.0x4",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(inet_addr(text), udp_inet_addr(text, std::strlen(text)));
  }
}

TEST(UdpInetAddr, ReadsOnlyTheGivenLength) {
  EXPECT_EQ(inet_addr("127.0.0.1"), udp_inet_addr("127.0.0.1:2323", 9));
  // Ten characters take in the colon, which makes the whole text invalid instead of ending the
  // address.
  EXPECT_EQ(UDP_ADDRESS_NONE, udp_inet_addr("127.0.0.1:2323", 10));
  EXPECT_EQ(UDP_ADDRESS_NONE, udp_inet_addr("127.0.0.1", 0));
}

TEST(UdpByteOrder, MatchesTheSystem) {
  for (uint32_t v : {0u, 1u, 0x1234u, 0xffffu, 0x12345678u, 0xffffffffu}) {
    EXPECT_EQ(htonl(v), udp_host_to_net32(v));
    EXPECT_EQ(v, udp_net_to_host32(udp_host_to_net32(v)));
    // The cast keeps the low 16 bits, so 0x12345678 is tested here as 0x5678.
    EXPECT_EQ(htons(static_cast<uint16_t>(v)), udp_host_to_net16(static_cast<uint16_t>(v)));
    EXPECT_EQ(static_cast<uint16_t>(v), udp_net_to_host16(udp_host_to_net16(static_cast<uint16_t>(v))));
  }
}

TEST(UdpFormat, DottedAddressAndPort) {
  // udp_address takes address and port in host order: 0x7f000102 is 127.0.1.2.
  UdpAddress a = udp_address(0x7f000102, 2323);
  char out[32];
  udp_format(&a, out, sizeof out);
  EXPECT_EQ(std::string("127.0.1.2:2323"), out);
}

TEST(UdpSocket, SendsAndReceivesOnLoopback) {
  int rx = udp_open();
  int tx = udp_open();
  ASSERT_NE(UDP_INVALID, rx);
  ASSERT_NE(UDP_INVALID, tx);
  // Port 0 lets the system choose a free port, and udp_local_address then tells which one, so the
  // test depends on no fixed port.
  UdpAddress any_port = udp_address(0x7f000001, 0);
  ASSERT_TRUE(udp_bind(rx, &any_port));
  // Without this, the receive on the empty socket below would wait forever.
  ASSERT_TRUE(udp_set_nonblocking(rx));
  UdpAddress at;
  ASSERT_TRUE(udp_local_address(rx, &at));
  EXPECT_NE(0, at.port);

  uint8_t buf[64];
  EXPECT_EQ(-1, udp_receive(rx, buf, sizeof buf, nullptr));  // nothing waiting: no block
  EXPECT_EQ(5, udp_send(tx, "hello", 5, &at));
  // Both datagrams are queued before the first read, so the reads below must return them one at a
  // time, 5 bytes and then 0. A result of 0 is therefore a datagram, and -1 means none was there.
  EXPECT_EQ(0, udp_send(tx, "", 0, &at));
  ASSERT_TRUE(udp_wait_readable(rx, 2000));
  UdpAddress from;
  EXPECT_EQ(5, udp_receive(rx, buf, sizeof buf, &from));
  EXPECT_EQ(0, std::memcmp(buf, "hello", 5));
  // Only the address is compared: tx was never bound, so the system picked its port.
  EXPECT_EQ(udp_host_to_net32(0x7f000001), from.addr);
  ASSERT_TRUE(udp_wait_readable(rx, 2000));
  EXPECT_EQ(0, udp_receive(rx, buf, sizeof buf, nullptr));  // an empty datagram is one too
  EXPECT_FALSE(udp_wait_readable(rx, 0));

  // The port is now taken: a second bind fails with the system's reason.
  int again = udp_open();
  // rx has to be open still, because it is what holds the port.
  EXPECT_FALSE(udp_bind(again, &at));
  EXPECT_NE(std::string(""), udp_last_error());
  udp_close(again);
  udp_close(tx);
  udp_close(rx);
}

TEST(Udp, HostPortTexts) {
  const struct {
    const char* text;
    bool ok;
    uint32_t host_addr;
    uint16_t port;
  } cases[] = {
      {"127.0.0.1:2323", true, 0x7f000001u, 2323},
      {"127.0.0.9", true, 0x7f000009u, 7},  // no port: the default
      {":6454", true, 0, 6454},  // every local address
      {"127.0.0.1:65535", true, 0x7f000001u, 65535},
      {"127.0.0.1:0", false, 0, 0},
      {"127.0.0.1:65536", false, 0, 0},
      {"127.0.0.1:", false, 0, 0},
      {"127.0.0.1:12x", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    // Filled with junk first, so the zero address expected for ":6454" must really be written by
    // the parser.
    UdpAddress a = udp_address(0xdeadbeefu, 1);
    ASSERT_EQ(udp_parse_host_port(c.text, 7, &a), c.ok) << c.text;
    // For a refused text only the return value is checked, not what is left in a.
    if (!c.ok) continue;
    EXPECT_EQ(udp_net_to_host32(a.addr), c.host_addr) << c.text;
    EXPECT_EQ(udp_net_to_host16(a.port), c.port) << c.text;
  }
  UdpAddress a;
  EXPECT_FALSE(udp_parse_host_port(nullptr, 7, &a));
}

TEST(Udp, OnlyUnicastAddressesAreTargets) {
  const struct {
    uint32_t host_addr;
    bool unicast;
  } cases[] = {
      {0x7f000001u, true},  {0x0a000001u, true},  {0xdfffffffu, true}, {0u, false},
      {0xe0000001u, false}, {0xefff0001u, false}, {0xffffffffu, false}, {0xf0000001u, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(udp_not_unicast(udp_host_to_net32(c.host_addr)) == nullptr, c.unicast) << std::hex << c.host_addr;
}

// A connected socket hears of a closed port: the refusal of one datagram comes
// back as the error of a later send, and the socket stays usable.
TEST(Udp, ConnectedSendReportsARefusingPeer) {
  int probe = udp_open();
  UdpAddress any = udp_address(0x7f000001u, 0);
  ASSERT_TRUE(udp_bind(probe, &any));
  UdpAddress closed;
  // The system's own choice of port is noted before closing, which gives a port that was free a
  // moment ago.
  ASSERT_TRUE(udp_local_address(probe, &closed));
  udp_close(probe);  // nothing listens there now

  int fd = udp_open();
  ASSERT_TRUE(udp_set_nonblocking(fd));
  ASSERT_TRUE(udp_connect(fd, &closed));
  bool refused = false;
  // The refusal arrives some time after the datagram that caused it, so the first send can
  // succeed. Up to 20 tries with waits of at most 5 ms give it about 100 ms to show.
  for (int i = 0; i < 20 && !refused; ++i) {
    // The error text is read straight after the failed send, before the wait makes another system
    // call. A failure for another reason leaves refused false and the loop goes on.
    if (udp_send_connected(fd, "x", 1) == -1) refused = std::strstr(udp_last_error(), "refused") != nullptr;
    udp_wait_readable(fd, 5);
  }
  EXPECT_TRUE(refused);
  udp_close(fd);
}

}  // namespace
