#include "console/log.h"

#include <gtest/gtest.h>

#include <cctype>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

static std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_close();
    char tmpl[] = "/tmp/log_testXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    log_close();
    for (const std::string& p : made) unlink(p.c_str());
    rmdir(dir.c_str());
  }
  std::string path(const char* name) {
    made.push_back(dir + "/" + name);
    return made.back();
  }
  std::string dir;
  std::vector<std::string> made;
};

TEST_F(LogTest, LineLayoutAndLocalTimeStamp) {
  std::string p = path("a.log");
  log_open(p.c_str());
  time_t before = time(nullptr);
  log_write("Console", "hello world");
  time_t after = time(nullptr);
  log_close();

  std::string content = read_file(p);
  // "YYYY-MM-DD HH:MM:SS Console: hello world\n": digits where the pattern has 9.
  const std::string layout = "9999-99-99 99:99:99 Console: hello world\n";
  ASSERT_EQ(content.size(), layout.size()) << content;
  for (size_t i = 0; i < layout.size(); ++i) {
    if (layout[i] == '9') {
      ASSERT_TRUE(isdigit((unsigned char)content[i])) << content;
    } else {
      ASSERT_EQ(layout[i], content[i]) << content;
    }
  }

  struct tm stamp = {};
  stamp.tm_year = std::stoi(content.substr(0, 4)) - 1900;
  stamp.tm_mon = std::stoi(content.substr(5, 2)) - 1;
  stamp.tm_mday = std::stoi(content.substr(8, 2));
  stamp.tm_hour = std::stoi(content.substr(11, 2));
  stamp.tm_min = std::stoi(content.substr(14, 2));
  stamp.tm_sec = std::stoi(content.substr(17, 2));
  stamp.tm_isdst = -1;
  time_t t = mktime(&stamp);  // read back as local time
  EXPECT_GE(t, before - 1);
  EXPECT_LE(t, after + 1);
}

TEST_F(LogTest, EachLineIsOnDiskBeforeClose) {
  std::string p = path("b.log");
  log_open(p.c_str());
  log_write("Console", "one");
  EXPECT_EQ(read_lines(p).size(), 1u);
  log_write("Other", "two");
  std::vector<std::string> lines = read_lines(p);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(20), "Other: two");
}

TEST_F(LogTest, EmptyOrMissingPiecesWriteNothing) {
  std::string p = path("c.log");
  log_write("Console", "no log open");  // nowhere to go, no harm
  log_open(p.c_str());
  log_write("", "text");
  log_write("Console", "");
  log_write(nullptr, "text");
  log_write("Console", nullptr);
  log_close();
  log_write("Console", "after close");
  EXPECT_EQ(read_file(p), "");
}

TEST_F(LogTest, LongMessageWhole) {
  std::string p = path("d.log");
  std::string text(400, 'x');
  text[399] = 'E';
  log_open(p.c_str());
  log_write("Console", text.c_str());
  log_close();
  std::vector<std::string> lines = read_lines(p);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(20), "Console: " + text);
}

TEST_F(LogTest, SecondOpenClosesTheFirst) {
  std::string first = path("first.log");
  std::string second = path("second.log");
  log_open(first.c_str());
  log_open(second.c_str());
  log_write("Console", "line");
  log_close();
  struct stat st;
  ASSERT_EQ(stat(first.c_str(), &st), 0);  // created ...
  EXPECT_EQ(st.st_size, 0);                // ... and left empty
  ASSERT_EQ(read_lines(second).size(), 1u);
}

TEST_F(LogTest, ExistingFileIsReplaced) {
  std::string p = path("e.log");
  {
    std::ofstream out(p);
    out << "old content\nmore\n";
  }
  log_open(p.c_str());
  log_write("Console", "new");
  log_close();
  std::vector<std::string> lines = read_lines(p);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(20), "Console: new");
}

TEST_F(LogTest, UncreatableOrEmptyNameLeavesNoLog) {
  std::string p = path("f.log");
  log_open(p.c_str());
  log_open((dir + "/missing/dir/x.log").c_str());
  log_write("Console", "lost");
  log_open("");
  log_write("Console", "lost too");
  log_open(nullptr);
  log_close();
  EXPECT_EQ(read_file(p), "");
}
