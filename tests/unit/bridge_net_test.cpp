#include <gtest/gtest.h>

#include "bridge/net.h"
#include "platform/udp.h"

namespace {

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
