// Opening files by name: only regular files are handed out, and opening a named
// pipe without a writer or a device never blocks.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/file.h"

namespace {

// Checks that platform_open_regular hands out a readable stream for a regular file and null for
// the other kinds of name tried here. The files, the pipe, the socket and the link live in a
// temporary directory made for the test and removed after it.
class OpenRegular : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velora_file_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(0, std::system(cmd.c_str()));
  }
  std::string dir_;
};

TEST_F(OpenRegular, RegularFileIsReadInBlockingMode) {
  std::string name = dir_ + "/a.txt";
  FILE* w = std::fopen(name.c_str(), "w");
  ASSERT_NE(nullptr, w);
  std::fputs("line one\nline two\n", w);
  std::fclose(w);
  for (const char* mode : {"r", "rb"}) {
    SCOPED_TRACE(mode);
    FILE* f = platform_open_regular(name.c_str(), mode);
    ASSERT_NE(nullptr, f);
    char buf[64];
    ASSERT_NE(nullptr, std::fgets(buf, sizeof buf, f));
    EXPECT_STREQ("line one\n", buf);
    std::fclose(f);
  }
}

TEST_F(OpenRegular, EverythingElseFailsAtOnce) {
  std::string fifo = dir_ + "/pipe";
  // Nobody opens the writing end. A plain blocking open for reading would wait for a writer, so a
  // mistake here shows as a hanging test.
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::string sock_name = dir_ + "/sock";
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock_name.c_str());
  ASSERT_EQ(0, bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  // The link is not a device itself but leads to one, so the decision has to rest on the target.
  std::string link = dir_ + "/to_zero";
  ASSERT_EQ(0, symlink("/dev/zero", link.c_str()));

  const std::string names[] = {dir_, fifo, sock_name, "/dev/zero", "/dev/urandom", "/dev/null", link,
                               dir_ + "/missing", ""};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    FILE* f = platform_open_regular(name.c_str(), "rb");
    EXPECT_EQ(nullptr, f);
    // Reached with a stream just when the expectation above has failed; it keeps that failure from
    // leaking the file.
    if (f != nullptr) std::fclose(f);
  }
  EXPECT_EQ(nullptr, platform_open_regular(nullptr, "r"));
  close(sock);
}

}  // namespace
