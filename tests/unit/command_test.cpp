// The interpreter: ignored lines, keyword order and results, prefix matching,
// and the commands help, Exit, Quit, Console and Time.
#include <gtest/gtest.h>

#include "tests/unit/test_support.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/clock.h"
#include "command/command.h"
#include "command/script.h"
#include "console/console.h"
#include "render/camera.h"

namespace {

const char* const UNKNOWN = "  unknown command (type \"help\" for list of commands)";



// The value of the last "  current time is %f" line; NAN when it is not one.
double reported_time() {
  const std::string prefix = "  current time is ";
  std::string row = last_printed();
  // A row shorter than the prefix compares as unequal, so the pointer below stays inside the row.
  // NAN then makes EXPECT_NEAR fail, because comparisons with NAN are false.
  if (row.compare(0, prefix.size(), prefix) != 0) return NAN;
  return std::strtod(row.c_str() + prefix.size(), nullptr);
}


// Commands act on global state, so each test starts with a cleared, visible console, no exit
// request, a reset camera, and the script state at SCRIPT_RUNNING with wake time 0. The clock is
// not reset: a test that checks the time sets it first.
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_clear();
    console_visible = true;
    app_exit_requested = false;
    camera_reset();
    script_clear_pending();
    script_set_state(SCRIPT_RUNNING);
    script_set_wake_time(0.0);
  }
  void TearDown() override {
    app_exit_requested = false;
    script_set_state(SCRIPT_RUNNING);
  }
};

TEST_F(CommandTest, IgnoredLinesPrintNothingAndGoOn) {
  // A leading blank, ';' or '#' drops the line even when a keyword follows: "  help" prints
  // nothing and ";exit" leaves the exit flag down.
  for (const char* line : {"", " ", "  help", " xyz", ";", "; comment", "#", "#help", ";exit"}) {
    SCOPED_TRACE(line);
    console_clear();
    EXPECT_EQ(0, run(line));
    EXPECT_TRUE(printed().empty());
    EXPECT_FALSE(app_exit_requested);
  }
}

TEST_F(CommandTest, TabAtStartIsNotIgnored) {
  EXPECT_EQ(1, run("\thelp"));
  EXPECT_EQ(UNKNOWN, last_printed());
}

TEST_F(CommandTest, UnmatchedLineReportsAndYields) {
  // "he", "tim" and "po" are only beginnings of help, time and pos: the line must contain the full
  // keyword, so an abbreviation does not match. "\xff" is negative where char is signed.
  for (const char* line : {"xyz", "he", "tim", "po", "e", "1", "\xff"}) {
    SCOPED_TRACE(line);
    console_clear();
    EXPECT_EQ(1, run(line));
    std::vector<std::string> rows = printed();
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(UNKNOWN, rows[0]);
  }
}

TEST_F(CommandTest, HelpPrintsFiftyNineLinesWhateverFollows) {
  for (const char* line : {"help", "HELP", "Help", "helpme", "help anything at all"}) {
    SCOPED_TRACE(line);
    console_clear();
    EXPECT_EQ(1, run(line));
    std::vector<std::string> rows = printed();
    // ASSERT rather than EXPECT, because the fixed indexes below, up to rows[54], would read past
    // the end of a shorter vector.
    ASSERT_EQ(59u, rows.size());
    EXPECT_EQ("  Exit, Quit: end program", rows.front());
    EXPECT_EQ("  TrackingStop: stop tracking", rows.back());
    EXPECT_EQ("    p?: position of cam, f?: front direction of cam", rows[8]);
    EXPECT_EQ("  Time [<seconds>]: get / set time", rows[22]);
    EXPECT_EQ("    pixel: e.g. W1/0/0, direction: e.g. right, color 256 is transparent", rows[38]);
    EXPECT_EQ("  AnimStop: stop simple animatin", rows[40]);
    EXPECT_EQ("  TickerColor <no> [<foreground> <background>]", rows[54]);
  }
}

TEST_F(CommandTest, HelpLongLineIsStoredInFull) {
  run("help");
  // The two literals join into one row of 122 characters, so a store that cut or wrapped rows at a
  // smaller width would fail here.
  EXPECT_EQ("  AnimStart <pixel map> <pre map> <no. map> <post map> <interval>: start a simple animation with "
            "specified mapping methods",
            printed()[39]);
}

TEST_F(CommandTest, ExitAndQuitRequestTheEndSilently) {
  for (const char* line : {"exit", "Exit", "exitnow", "QUIT", "quit please"}) {
    SCOPED_TRACE(line);
    console_clear();
    // Lowered for each line, otherwise the first "exit" would leave it raised and the later lines
    // would pass without doing anything.
    app_exit_requested = false;
    EXPECT_EQ(1, run(line));
    EXPECT_TRUE(app_exit_requested);
    EXPECT_TRUE(printed().empty());
  }
}

TEST_F(CommandTest, KeywordNeedsNoSeparator) {
  EXPECT_EQ(0, run("lines"));
  EXPECT_EQ("  line drawn from pixel ?/?/? into direction ??? (0 pixels) in color 0", last_printed());
  EXPECT_EQ(0, run("rectangle"));
  EXPECT_EQ("  filled rectangle drawn from pixel ?/?/? into direction ??? (0x0 pixels) in color 0", last_printed());
  EXPECT_EQ(0, run("pixelW1/2/3 9"));
  EXPECT_EQ("  pixel W1/2/3 has now got color 9", last_printed());
}

TEST_F(CommandTest, TimerRunsTimeWithArgumentR) {
  clock_set(500.0);
  EXPECT_EQ(0, run("timer"));
  EXPECT_LT(clock_now(), 1.0);  // "r" reads as 0
  EXPECT_NEAR(0.0, reported_time(), 0.5);
}

TEST_F(CommandTest, ConsoleSwitch) {
  struct Case {
    bool before;
    const char* line;
    bool after;
  };
  // "Console on" from true and "Console off" from false keep their state, which shows that these
  // words set the switch. A missing or other argument, like "xyz" or "o", flips it.
  const Case cases[] = {
      {true, "Console", false},        {false, "Console", true},         {true, "Console on", true},
      {false, "Console on", true},     {true, "Console off", false},     {false, "Console off", false},
      {true, "console xyz", false},    {false, "CONSOLE ONE", true},     {true, "console offset", false},
      {false, "Console   on", true},   {true, "Console o", false},       {true, "consoleoff", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    console_visible = c.before;
    EXPECT_EQ(0, run(c.line));
    EXPECT_EQ(c.after, console_visible);
    EXPECT_EQ(c.after ? "  console is now turned on" : "  console is now turned off", last_printed());
  }
}

TEST_F(CommandTest, TimeSetsClampedClockAndReports) {
  struct Case {
    const char* line;
    double value;
  };
  // The clock is held within -86400 to 86400. Text without a number reads as 0, "1e999" overflows
  // to infinity and ends at the upper bound, and "nan" ends at the lower one, so a changed clamp
  // must keep that result for NAN.
  const Case cases[] = {
      {"Time 100000", 86400.0}, {"Time -5", -5.0},       {"Time abc", 0.0},        {"time -100000", -86400.0},
      {"TIME 12.5", 12.5},      {"Time Time", 0.0},      {"Time 1e999", 86400.0},  {"Time nan", -86400.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(0, run(c.line));
    EXPECT_NEAR(c.value, clock_now(), 0.5);
    EXPECT_NEAR(c.value, reported_time(), 0.5);
  }
}

TEST_F(CommandTest, TimeAloneOnlyReports) {
  clock_set(12.345);
  EXPECT_EQ(0, run("Time"));
  EXPECT_NEAR(12.345, clock_now(), 0.5);
  EXPECT_NEAR(12.345, reported_time(), 0.5);
  EXPECT_EQ(6u, last_printed().size() - last_printed().find('.') - 1);  // "%f": six decimals
  // Trailing blanks count as no argument; read as one, they would give 0 and move the clock away
  // from 12.345.
  EXPECT_EQ(0, run("Time   "));
  EXPECT_NEAR(12.345, clock_now(), 0.5);
}

// The whole table in matching order: keyword, its command's result, and whether
// the command is built in this program yet.
struct KeywordCase {
  const char* keyword;
  int result;
  bool built;
};

// No keyword here is the beginning of another, so a line matches at most one and the order cannot
// change the outcome. A new keyword that breaks this makes the order matter.
const KeywordCase KEYWORDS[] = {
    {"help", 1, true},           {"exit", 1, true},           {"quit", 1, true},
    {"start", 0, true},          {"pos", 0, true},            {"front", 0, true},
    {"camptshow", 0, true},     {"camptclr", 0, true},      {"camptset", 0, true},
    {"camptins", 0, true},      {"camptdel", 0, true},      {"camptspeed", 0, true},
    {"camptreftime", 0, true},  {"cammove", 0, true},       {"console", 0, true},
    {"backgr", 0, true},        {"antialias", 0, true},     {"backloadbmp", 1, true},
    {"backloadjpg", 1, true},   {"backunload", 1, true},    {"pixtexloadbmp", 1, true},
    {"pixtexloadjpg", 1, true}, {"pixtexunload", 1, true},  {"time", 0, true},
    {"scriptload", 1, true},     {"scriptreplace", 1, true},  {"scriptunload", 1, true},
    {"scriptstart", 1, true},    {"scriptstop", 1, true},     {"scriptwaitabs", 1, true},
    {"scriptwaitrel", 1, true},  {"pixel", 0, true},          {"line", 0, true},
    {"rect", 0, true},           {"imagebmp", 1, true},       {"imagejpg", 1, true},
    {"colorset", 0, true},       {"colorrandom", 0, true},    {"textwrite", 0, true},
    {"animstart", 1, true},  {"animstop", 1, true},  {"lifestep", 1, true},
    {"lifestart", 1, true},  {"lifestop", 1, true},  {"wormstart", 1, true},
    {"wormstop", 1, true},  {"streamrecvstart", 1, true},  {"streamrecvstop", 1, true},
    {"moviestat", 0, true},      {"moviefile", 0, true},      {"moviepos", 0, true},
    {"tickerstat", 0, true},    {"tickertext", 0, true},    {"tickerpos", 0, true},
    {"tickercolor", 0, true},   {"tickerreftime", 0, true}, {"tickerspeed", 0, true},
    {"trackingstart", 1, true}, {"trackingstop", 1, true},
};

TEST_F(CommandTest, TableHasOneEntryPerKeyword) {
  // Catches a keyword added to or removed from the program without the same change in KEYWORDS,
  // which the loop below depends on.
  EXPECT_EQ(COMMAND_KEYWORD_COUNT, static_cast<int>(sizeof KEYWORDS / sizeof KEYWORDS[0]));
}

TEST_F(CommandTest, EveryKeywordGivesItsResult) {
  for (const KeywordCase& k : KEYWORDS) {
    std::string upper(k.keyword);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const std::string& line : {std::string(k.keyword), upper}) {
      SCOPED_TRACE(line);
      console_clear();
      // Saved because the bare "console" keyword flips it, and put back after the checks.
      bool visible = console_visible;
      // A command not built yet answers exactly like an unmatched line.
      EXPECT_EQ(k.built ? k.result : 1, run(line));
      std::vector<std::string> rows = printed();
      bool unknown = rows.size() == 1 && rows[0] == UNKNOWN;
      EXPECT_EQ(!k.built, unknown);
      console_visible = visible;
      app_exit_requested = false;
      script_set_state(SCRIPT_RUNNING);
    }
  }
}

TEST_F(CommandTest, NoHelpKeywordAnswersAsUnknown) {
  // Every keyword the help names ("  Keyword ..." or "  Exit, Quit: ...") has its
  // command; the indented explanation lines name none, and "help" is not listed.
  ASSERT_EQ(1, run("help"));
  std::vector<std::string> keywords = {"help"};
  for (const std::string& row : printed()) {
    if (row.compare(0, 4, "    ") == 0) continue;
    // The keyword runs from index 2 to the first blank or colon: in "  Time [<seconds>]: ..." that
    // is index 6, so 4 characters are taken. "  Exit, Quit: ..." gives "Exit,", whose comma is cut
    // next.
    std::string head = row.substr(2, row.find_first_of(" :", 2) - 2);
    if (head == "Exit,") head = "Exit";
    keywords.push_back(head);
    if (head == "Exit") keywords.push_back("Quit");
  }
  // Help is counted through the first element and Quit through the Exit row, so a keyword missing
  // from the help text makes the sizes differ.
  ASSERT_EQ(static_cast<size_t>(COMMAND_KEYWORD_COUNT), keywords.size());
  for (const std::string& line : keywords) {
    SCOPED_TRACE(line);
    console_clear();
    run(line);
    for (const std::string& row : printed()) EXPECT_NE(UNKNOWN, row);
    app_exit_requested = false;
    script_set_state(SCRIPT_RUNNING);
  }
}

TEST_F(CommandTest, BlanksAfterKeywordAreSkippedButTabsAreNot) {
  EXPECT_EQ(0, run("Pixel     W1/1/1 4"));
  EXPECT_EQ("  pixel W1/1/1 has now got color 4", last_printed());
  EXPECT_EQ(0, run("Time\t5"));  // the tab starts the argument, which reads as 5 under atof rules
  EXPECT_NEAR(5.0, clock_now(), 0.5);
  EXPECT_EQ(0, run("Console\ton"));  // "\ton" is neither on nor off: toggles
  // SetUp leaves the console visible, so reading the argument as "on" would have kept it true;
  // false proves the toggle.
  EXPECT_FALSE(console_visible);
}

}  // namespace
