/*
 * Feeds a table of texts to bridge_loop_read_port and checks both its verdict and what it leaves
 * in the caller's port.
 */
#include <gtest/gtest.h>

#include "bridge/loop.h"

namespace {

// The texts of --sacn-port and --artnet-port: a whole decimal 1..65535 and nothing else.
TEST(BridgeLoop, PortTexts) {
  const struct {
    const char* text;
    bool ok;
    uint16_t port;
  } cases[] = {
      {"1", true, 1},
      {"5568", true, 5568},
      {"65535", true, 65535},
      {"007", true, 7},
      {"0", false, 0},
      {"65536", false, 0},
      {"99999999999999999999", false, 0},
      {"-1", false, 0},
      {"+5", false, 0},
      {" 5", false, 0},
      {"5 ", false, 0},
      {"5x", false, 0},
      {"0x10", false, 0},
      {"5.0", false, 0},
      {"", false, 0},
      {nullptr, false, 0},
  };
  for (const auto& c : cases) {
    // 4242 stands in no row, so a refused text that still wrote to the port would show in the
    // second check.
    uint16_t port = 4242;
    EXPECT_EQ(bridge_loop_read_port(c.text, &port), c.ok) << (c.text ? c.text : "(null)");
    EXPECT_EQ(port, c.ok ? c.port : 4242) << (c.text ? c.text : "(null)");
  }
}

}  // namespace
