#include <gtest/gtest.h>

#include "bridge/net.h"
#include "platform/udp.h"

namespace {

TEST(BridgeNet, AddressTexts) {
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
    UdpAddress a = udp_address(0xdeadbeefu, 1);
    ASSERT_EQ(bridge_net_parse(c.text, 7, &a), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(udp_net_to_host32(a.addr), c.host_addr) << c.text;
    EXPECT_EQ(udp_net_to_host16(a.port), c.port) << c.text;
  }
  UdpAddress a;
  EXPECT_FALSE(bridge_net_parse(nullptr, 7, &a));
}

// A controller listening on every address and the bridge on one loopback
// address share the Art-Net port when both allow it.
TEST(BridgeNet, SharedPortBesideAWildcardListener) {
  int wide = udp_open();
  ASSERT_NE(wide, UDP_INVALID);
  ASSERT_TRUE(bridge_net_share_port(wide));
  UdpAddress any = udp_address(0, 0);
  ASSERT_TRUE(udp_bind(wide, &any));
  UdpAddress bound;
  ASSERT_TRUE(udp_local_address(wide, &bound));

  int narrow = udp_open();
  ASSERT_TRUE(bridge_net_share_port(narrow));
  UdpAddress one = udp_address(0x7f000002u, udp_net_to_host16(bound.port));
  EXPECT_TRUE(udp_bind(narrow, &one)) << udp_last_error();

  int plain = udp_open();  // without sharing the port stays taken
  EXPECT_FALSE(udp_bind(plain, &one));
  udp_close(plain);
  udp_close(narrow);
  udp_close(wide);
}

TEST(BridgeNet, JoinFailsOnAnUnknownInterface) {
  int fd = udp_open();
  ASSERT_NE(fd, UDP_INVALID);
  EXPECT_FALSE(bridge_net_join(fd, udp_host_to_net32(0xefff0001u), "no-such-if0"));
  udp_close(fd);
}

}  // namespace
