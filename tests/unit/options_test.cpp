// Command-line options, the window configuration and the exit handler.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "command/script.h"
#include "console/log.h"
#include "platform/platform.h"
#include "render/view_kind.h"

namespace {

// argv for args (which must outlive it), ending in a null pointer.
std::vector<char*> argv_of(std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers lead into the strings themselves, so adding to or changing args afterwards may
  // leave them dangling.
  for (std::string& a : args) argv.push_back(&a[0]);
  // The vector is now one longer than the argument count, so callers pass the size of args and not
  // of argv.
  argv.push_back(nullptr);
  return argv;
}

// The arguments stay alive until the next parse: render= points into them,
// as it does into the real argv.
void parse(std::vector<std::string> args) {
  // Static, so that strings and pointers outlive the call; the strings of the previous call end
  // when kept is replaced.
  static std::vector<std::string> kept;
  static std::vector<char*> argv;
  kept = std::move(args);
  // The program name takes slot 0, as in a real argv. It has to go in before argv_of runs, because
  // the insertion moves the other strings.
  kept.insert(kept.begin(), "VeloraPreview");
  argv = argv_of(kept);
  app_parse_options(static_cast<int>(kept.size()), argv.data());
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened gives "", the same as an empty one, so a comparison with "" holds
  // in both cases.
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string pending() {
  const char* p = script_pending();
  // A null pointer, meaning no pending text, is turned into "" so that tests can compare strings.
  return p ? p : "";
}

// The options land in globals: window_config, render_config, the pending script and the log. The
// fixture therefore sets the configuration and script text before each test, and gives it a
// directory of its own for log files.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_config_defaults();
    script_set_pending("scriptload VeloraPreview.ini");
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/velora-options-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // The log is closed before its directory is removed, and no open log passes to the next test.
    log_close();
    script_free();
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST_F(OptionsTest, WindowAndFullscreenValues) {
  struct Case {
    std::vector<std::string> args;
    // The rows fix the ranges: width 640 to 6400, height 400 to 4000, depth 1 to 256, rate 10 to
    // 1000. 4294967936 is 2^32 + 640, so a parser that wrapped at 32 bits would give 640 in place
    // of 6400.
    int width, height, depth, rate;
    // The last valid option decides. A window= after a fullscreen= changes the size and this flag
    // but keeps depth and rate, and a fullscreen= without its @rate part changes nothing at all.
    bool fullscreen;
  } cases[] = {
      {{}, 640, 480, 16, 60, true},
      {{"window=100x100"}, 640, 400, 16, 60, false},
      {{"window=9000x9000"}, 6400, 4000, 16, 60, false},
      {{"window=-5x-5"}, 640, 400, 16, 60, false},
      {{"window=4294967936x500"}, 6400, 500, 16, 60, false},  // beyond int, still the top bound
      {{"window=800"}, 640, 480, 16, 60, true},
      {{"window=x600"}, 640, 480, 16, 60, true},
      {{"Window=1024X768"}, 640, 480, 16, 60, true},  // the separator is a lower-case x
      {{"WINDOW=1024x768"}, 1024, 768, 16, 60, false},
      {{"windows=800x600"}, 640, 480, 16, 60, true},
      {{"xwindow=800x600"}, 640, 480, 16, 60, true},
      {{"fullscreen=800x600:32"}, 640, 480, 16, 60, true},
      {{"fullscreen=800x600:0@5"}, 800, 600, 1, 10, true},
      {{"fullscreen=99999x1:999@99999"}, 6400, 400, 256, 1000, true},
      {{"FullScreen=1024x768:32@75junk"}, 1024, 768, 32, 75, true},
      {{"window=800x600", "fullscreen=1024x768:32@75"}, 1024, 768, 32, 75, true},
      {{"fullscreen=1024x768:32@75", "window=800x600"}, 800, 600, 32, 75, false},
      {{"window=800x600", "window=1000x700"}, 1000, 700, 16, 60, false},
      {{"window=800x600", "fullscreen=1x1:1"}, 800, 600, 16, 60, false},
      {{"nonsense", "window=700x500"}, 700, 500, 16, 60, false},
  };
  for (const Case& c : cases) {
    // Options change only what they name, so without this reset the values of one row would carry
    // over into the next.
    app_config_defaults();
    parse(c.args);
    std::string all;
    for (const std::string& a : c.args) all += a + " ";
    SCOPED_TRACE(all);
    EXPECT_EQ(window_config.width, c.width);
    EXPECT_EQ(window_config.height, c.height);
    EXPECT_EQ(window_config.depth, c.depth);
    EXPECT_EQ(window_config.rate, c.rate);
    EXPECT_EQ(window_config.fullscreen, c.fullscreen);
  }
}

TEST_F(OptionsTest, DefaultsAreFullscreen640x480) {
  // SetUp has already set the defaults; spoiling two fields first makes sure that the call below
  // does the work.
  window_config.width = 1;
  window_config.fullscreen = false;
  app_config_defaults();
  EXPECT_EQ(window_config.width, 640);
  EXPECT_EQ(window_config.height, 480);
  EXPECT_EQ(window_config.depth, 16);
  EXPECT_EQ(window_config.rate, 60);
  EXPECT_TRUE(window_config.fullscreen);
}

TEST_F(OptionsTest, LastScriptOptionReplacesThePendingText) {
  // With no script option the text from SetUp has to survive the parse.
  parse({});
  EXPECT_EQ(pending(), "scriptload VeloraPreview.ini");
  parse({"SCRIPT=a.txt", "script=b.txt"});
  EXPECT_EQ(pending(), "scriptload b.txt");
  // The rest of the argument is taken whole, space included, without quotes around it.
  parse({"script=my dir/c.txt"});
  EXPECT_EQ(pending(), "scriptload my dir/c.txt");
}

TEST_F(OptionsTest, LongScriptNameIsCutTo255Characters) {
  std::string name(300, 'n');
  parse({"script=" + name});
  std::string p = pending();
  ASSERT_EQ(p.size(), 255u);
  // "scriptload " takes 11 of the 255 characters, which leaves 244 of the 300 letters.
  EXPECT_EQ(p, "scriptload " + name.substr(0, 255 - 11));
}

TEST_F(OptionsTest, LogOptionOpensTheNamedFile) {
  std::string a = path("a.log");
  parse({"LOG=" + a});
  log_write("Console", "first line");
  // The log is still open here, so the line must reach the file as soon as it is written, not at
  // closing.
  EXPECT_NE(read_file(a).find("Console: first line"), std::string::npos);
}

TEST_F(OptionsTest, LaterLogOptionClosesTheEarlierOne) {
  std::string a = path("a.log"), b = path("b.log");
  parse({"log=" + a, "log=" + b});
  log_write("Console", "to b");
  // The first file receives nothing, since both options are handled before the first line is
  // logged.
  EXPECT_EQ(read_file(a), "");
  EXPECT_NE(read_file(b).find("to b"), std::string::npos);
}

TEST_F(OptionsTest, EmptyLogNameLeavesNoLog) {
  std::string a = path("a.log");
  // An empty name closes the log opened just before it and opens no other.
  parse({"log=" + a, "log="});
  log_write("Console", "nowhere");
  EXPECT_EQ(read_file(a), "");
  // And a fresh empty name on its own creates nothing.
  parse({"log="});
  log_write("Console", "nowhere either");
  EXPECT_EQ(read_file(a), "");
}

TEST_F(OptionsTest, ShutdownFreesTheScriptAndClosesTheLog) {
  std::string a = path("a.log");
  parse({"log=" + a, "script=x.txt"});
  log_write("Console", "before exit");
  // Logging after this must be a harmless call that writes nowhere. TearDown closes the log and
  // frees the script once more, so both have to bear being done twice.
  app_shutdown();
  log_write("Console", "after exit");
  std::string text = read_file(a);
  EXPECT_NE(text.find("before exit"), std::string::npos);
  EXPECT_EQ(text.find("after exit"), std::string::npos);
  EXPECT_EQ(pending(), "");
}

TEST_F(OptionsTest, RenderOptionsClampAndLastOneWins) {
  struct Case {
    std::vector<std::string> args;
    std::string path;  // "" for none
    // The default is 25 and the range 1 to 240.
    int fps;
    double seconds;
    // Tells a given 0 from no option: seconds=-4 and seconds=nan both end as 0.0 but count as
    // given, while seconds=abc does not. The upper bound, 86400, is one day.
    bool seconds_given;
  } cases[] = {
      {{}, "", 25, 0.0, false},
      {{"render=out/"}, "out/", 25, 0.0, false},
      {{"RENDER=show.mp4", "fps=30", "seconds=12.5"}, "show.mp4", 30, 12.5, true},
      {{"fps=0"}, "", 1, 0.0, false},
      {{"fps=999"}, "", 240, 0.0, false},
      {{"fps=junk"}, "", 25, 0.0, false},  // a number that does not parse is ignored
      {{"fps="}, "", 25, 0.0, false},
      {{"fps=30", "fps=abc"}, "", 30, 0.0, false},
      {{"seconds=abc"}, "", 25, 0.0, false},
      {{"seconds="}, "", 25, 0.0, false},
      {{"fps=12x", "seconds=3.5s"}, "", 12, 3.5, true},  // the number before the rest counts
      {{"fps=50", "fps=10"}, "", 10, 0.0, false},
      {{"seconds=-4"}, "", 25, 0.0, true},
      {{"seconds=100000"}, "", 25, 86400.0, true},
      {{"seconds=nan"}, "", 25, 0.0, true},
      {{"render=a/", "render=b.webm"}, "b.webm", 25, 0.0, false},
      {{"renders=x/"}, "", 25, 0.0, false},
  };
  for (const Case& c : cases) {
    app_config_defaults();
    parse(c.args);
    std::string label = c.args.empty() ? "(none)" : c.args.back();
    // The null check comes first because a std::string must not be built from a null pointer. The
    // path points into the arguments kept by parse, so it is compared before the next row replaces
    // them.
    EXPECT_EQ(render_config.path ? std::string(render_config.path) : "", c.path) << label;
    EXPECT_EQ(render_config.fps, c.fps) << label;
    EXPECT_DOUBLE_EQ(render_config.seconds, c.seconds) << label;
    EXPECT_EQ(render_config.seconds_given, c.seconds_given) << label;
  }
}

TEST_F(OptionsTest, RenderRequestedOnlyByRenderOption) {
  std::vector<std::string> with = {"VeloraPreview", "window=800x600", "Render=x/"};
  std::vector<std::string> without = {"VeloraPreview", "window=800x600", "fps=10", "xrender=x/"};
  // Looping over addresses lets the body tell the lists apart: the expected answer is simply
  // whether this is the first one.
  for (auto* args : {&with, &without}) {
    std::vector<char*> argv = argv_of(*args);
    // The question is put to argv directly, without app_parse_options, so it must ignore the case
    // of the option and reject xrender= by itself.
    EXPECT_EQ(app_render_requested((int)args->size(), argv.data()), args == &with);
  }
}

TEST_F(OptionsTest, SeedRepeatsTheRandomSequence) {
  // Parsing the seed option restarts the generator; eight draws make it very unlikely that two
  // different seeds agree by chance.
  auto draws = [](const char* seed) {
    parse({seed});
    std::vector<int> v;
    for (int i = 0; i < 8; ++i) v.push_back(platform_random());
    return v;
  };
  const std::vector<int> first = draws("seed=42");
  EXPECT_EQ(draws("SEED=42"), first);
  EXPECT_NE(draws("seed=43"), first);
}

}  // namespace

namespace {

// view= picks the view; a word it does not know leaves the one before.
TEST(ViewOptionTest, ViewOptionPicksTheViewAndKeepsItOnAnUnknownWord) {
  // The option name and its word match in either case, and an empty word counts as unknown.
  struct Case {
    std::vector<std::string> args;
    ViewKind kind;
  } cases[] = {
      {{}, VIEW_ROOM},
      {{"view=net"}, VIEW_NET},
      {{"VIEW=Outside"}, VIEW_OUTSIDE},
      {{"view=net", "view=room"}, VIEW_ROOM},
      {{"view=outside", "view=sideways"}, VIEW_OUTSIDE},
      {{"view="}, VIEW_ROOM},
  };
  for (const Case& c : cases) {
    app_config_defaults();
    parse(c.args);
    EXPECT_EQ(view_kind, c.kind) << (c.args.empty() ? "(none)" : c.args.back());
  }
  // view_kind is a global and this test has no fixture, so the last row's view is reset for
  // whatever runs next in the process.
  app_config_defaults();
}

}  // namespace
