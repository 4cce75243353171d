#include "console/log.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <algorithm>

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

namespace {

// Standard error of the calls in between, caught in a file.
struct StderrCapture {
  explicit StderrCapture(const std::string& path) : path(path) {
    fflush(stderr);
    saved = dup(2);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  std::string finish() {
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text = read_file(path);
    unlink(path.c_str());
    return text;
  }
  std::string path;
  int saved;
};

// Checks that every line is a whole log line; returns the texts after "Console: "
// (and "Log: " lines as "LOG <text>").
std::vector<std::string> whole_lines(const std::string& content) {
  std::vector<std::string> texts;
  EXPECT_TRUE(content.empty() || content.back() == '\n') << "a torn last line";
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line)) {
    bool stamped = line.size() > 20 && isdigit((unsigned char)line[0]) && line[4] == '-' && line[19] == ' ';
    EXPECT_TRUE(stamped) << "not a log line: " << line;
    if (!stamped) continue;
    std::string rest = line.substr(20);
    if (rest.compare(0, 9, "Console: ") == 0) {
      texts.push_back(rest.substr(9));
    } else if (rest.compare(0, 5, "Log: ") == 0) {
      texts.push_back("LOG " + rest.substr(5));
    } else {
      ADD_FAILURE() << "unknown source: " << line;
    }
  }
  return texts;
}

// Lines "line 0" .. "line n-1" padded to about 100 bytes.
std::string numbered(int i) { return "line " + std::to_string(i) + " " + std::string(80, 'x'); }

// Lost lines of texts: every "line i" missing between the first and the last
// one seen, and the sum of the counts the log gave for them.
void expect_counted(const std::vector<std::string>& texts, int total, const std::string& what) {
  int seen = 0, counted = 0, count_lines = 0;
  for (const std::string& t : texts) {
    if (t.compare(0, 5, "line ") == 0) seen++;
    if (t.compare(0, 4, "LOG ") == 0) {
      counted += std::stoi(t.substr(4));
      count_lines++;
    }
  }
  EXPECT_LT(seen, total) << what << ": nothing was lost, the test proves nothing";
  EXPECT_EQ(1, count_lines) << what;
  EXPECT_EQ(total, seen + counted) << what;
}

}  // namespace

// A log on a full file system (a 64 KiB tmpfs, mounted in a mount namespace of
// a child so it vanishes with it): lines that do not fit are lost whole, the loss
// is said once on standard error, and when space returns the log gets a count.
TEST_F(LogTest, FullDiskLeavesWholeLinesAndACount) {
  std::string mnt = dir + "/mnt";
  ASSERT_EQ(0, mkdir(mnt.c_str(), 0700));
  std::string copy = path("copy.log"), err = path("err.txt");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
      _exit(77);
    std::string log = mnt + "/a.log", filler = mnt + "/filler";
    StderrCapture capture(err);
    log_open(log.c_str());
    for (int i = 0; i < 10; i++) log_write("Console", numbered(i).c_str());
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
    char block[1000] = {};
    while (write(fd, block, sizeof block) > 0) {
    }
    close(fd);
    for (int i = 10; i < 60; i++) log_write("Console", numbered(i).c_str());
    unlink(filler.c_str());
    for (int i = 60; i < 65; i++) log_write("Console", numbered(i).c_str());
    log_close();
    std::string text = read_file(log);
    std::string errors = capture.finish();
    FILE* out = fopen(copy.c_str(), "w");
    fputs(text.c_str(), out);
    fclose(out);
    out = fopen(err.c_str(), "w");
    fputs(errors.c_str(), out);
    fclose(out);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  rmdir(mnt.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  std::vector<std::string> texts = whole_lines(read_file(copy));
  ASSERT_GE(texts.size(), 15u);
  for (int i = 0; i < 10; i++) EXPECT_EQ(numbered(i), texts[i]);
  for (int i = 0; i < 5; i++) EXPECT_EQ(numbered(60 + i), texts[texts.size() - 5 + i]);
  expect_counted(texts, 65, "full disk");
  std::string errors = read_file(err);
  EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
  EXPECT_NE(std::string::npos, errors.find("No space left on device")) << errors;
}

// A named pipe whose reader stops reading: writing never blocks, lines that do
// not fit the queue are lost whole, and once the reader reads again the rest
// comes through with the count.
TEST_F(LogTest, StalledPipeNeverBlocksAndCountsWhatItDropped) {
  std::string fifo = path("pipe");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  StderrCapture capture(path("err.txt"));
  log_open(fifo.c_str());
  const int total = 3000;  // 300 KB: more than the pipe and the queue hold
  for (int i = 0; i < total - 5; i++) log_write("Console", numbered(i).c_str());
  std::string got;
  char buf[65536];
  auto read_all = [&]() {
    ssize_t n;
    while ((n = read(reader, buf, sizeof buf)) > 0) got.append(buf, (size_t)n);
  };
  read_all();
  log_idle();
  read_all();
  for (int i = total - 5; i < total; i++) log_write("Console", numbered(i).c_str());
  log_idle();
  read_all();
  log_close();
  read_all();
  close(reader);
  std::string errors = capture.finish();
  std::vector<std::string> texts = whole_lines(got);
  ASSERT_GE(texts.size(), 5u);
  EXPECT_EQ(numbered(0), texts[0]);
  EXPECT_EQ(numbered(total - 1), texts.back());
  expect_counted(texts, total, "stalled pipe");
  EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
}
