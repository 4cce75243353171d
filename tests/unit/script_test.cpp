// Scripts: reading files into the pending text, the runner's passes and states,
// timed waits on the program clock, and the seven Script commands.
#include <gtest/gtest.h>

#include "tests/unit/test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "command/command.h"
#include "command/report.h"
#include "command/script.h"
#include "console/console.h"
#include "room/room.h"

namespace {


// Echo rows begin with a mark of 9 characters and command messages with two blanks, so this counts
// the script lines run since the console was cleared. Comparing from position 0 also works on rows
// shorter than the mark.
int count_echoes() {
  int n = 0;
  for (const std::string& row : printed()) n += row.compare(0, 9, "[script] ") == 0 ? 1 : 0;
  return n;
}


// Copies the text, so a result stays valid while later steps change or free the pending buffer.
std::string pending() { return script_pending(); }

// Gives each test a directory of its own and a known start: nothing pending, runner running, wake
// time 0 and clock at 0. These are globals, so a test that left them changed would affect the next
// one.
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A char array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X characters.
    char pattern[] = "/tmp/script_test_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
    console_clear();
    script_clear_pending();
    script_set_state(SCRIPT_RUNNING);
    script_set_wake_time(0.0);
    clock_set(0.0);
  }
  void TearDown() override {
    // The files go first, since rmdir removes empty directories only. A name written several times
    // is listed several times; the later removals fail and are ignored.
    for (const std::string& f : files_) std::remove(f.c_str());
    rmdir(dir_.c_str());
    script_free();
    script_set_state(SCRIPT_RUNNING);
  }
  // Writes bytes into a file of the test's directory and gives its path.
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    // Binary mode keeps carriage returns and line feeds exactly as the test gives them.
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(nullptr, f);
    if (f == nullptr) return path;
    // The length comes from the string, so NUL bytes inside it reach the file as well.
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    files_.push_back(path);
    return path;
  }
  std::string dir_;
  std::vector<std::string> files_;
};

TEST_F(ScriptTest, AppendCountsAndCleansLines) {
  struct Case {
    const char* what;
    std::string bytes;
    int count;
    std::string text;
  };
  // The count is that of the lines kept, not of the line feeds in the file. The literal after \x1f
  // is split because a following b would be read as part of the hex number. The NUL case passes
  // its length, 11, since the text would otherwise end at the first NUL.
  const Case cases[] = {
      {"plain lines", "Pixel W1/0/0 1\nPixel W1/0/1 2\n", 2, "Pixel W1/0/0 1\nPixel W1/0/1 2\n"},
      {"last line without line feed", "a\nb", 2, "a\nb\n"},
      {"empty lines are dropped", "\n\na\n\r\n\t\nb\n\n", 2, "a\nb\n"},
      {"tabs and carriage returns removed", "\t\tPixel W1/0/0 5\r\n", 1, "Pixel W1/0/0 5\n"},
      {"control characters removed, high bytes kept", "a\x01\x1f" "b\x7f\xe9\xff\n", 1, "ab\x7f\xe9\xff\n"},
      {"NUL bytes removed like other control characters", std::string("Pix\0el\0 W1\n", 11), 1, "Pixel W1\n"},
      {"blank lines are kept", "   \n", 1, "   \n"},
      {"empty file", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Appending adds to what is there, so the text of the previous case has to go first.
    script_clear_pending();
    EXPECT_EQ(c.count, script_append_file(write("s.txt", c.bytes).c_str()));
    EXPECT_EQ(c.text, pending());
  }
}

TEST_F(ScriptTest, LongFileLineIsSplitIntoPieces) {
  std::string line(1500, 'x');
  EXPECT_EQ(2, script_append_file(write("long.txt", line + "\n").c_str()));
  // A piece holds at most 1023 characters, so 1500 become 1023 and 477. Each piece counts as a
  // line and gets a line feed, which means the runner will treat them as two commands.
  EXPECT_EQ(std::string(1023, 'x') + "\n" + std::string(477, 'x') + "\n", pending());

  // A line of exactly 1023 characters leaves its line feed as an empty piece.
  script_clear_pending();
  // The empty piece is dropped like an empty line, so the count is 2 and not 3.
  EXPECT_EQ(2, script_append_file(write("exact.txt", std::string(1023, 'y') + "\nz\n").c_str()));
  EXPECT_EQ(std::string(1023, 'y') + "\nz\n", pending());
}

TEST_F(ScriptTest, AppendAddsLineFeedAfterUnterminatedText) {
  // Without the added line feed the first new line would join the old one as "scriptload xPixel".
  // The second append finds the text already ended and adds nothing.
  script_set_pending("scriptload x");
  EXPECT_EQ(1, script_append_file(write("a.txt", "Pixel W1/0/0 1\n").c_str()));
  EXPECT_EQ("scriptload x\nPixel W1/0/0 1\n", pending());
  EXPECT_EQ(1, script_append_file(write("b.txt", "b\n").c_str()));
  EXPECT_EQ("scriptload x\nPixel W1/0/0 1\nb\n", pending());
}

TEST_F(ScriptTest, AppendFailures) {
  // All failures below have to leave this text as it is.
  script_set_pending("keep");
  EXPECT_EQ(-1, script_append_file((dir_ + "/missing.txt").c_str()));
  EXPECT_EQ(-1, script_append_file(""));
  EXPECT_EQ("keep", pending());
  // A directory opens for reading but yields a read error, not an empty script.
  EXPECT_EQ(-1, script_append_file(dir_.c_str()));
  EXPECT_EQ("keep", pending());
  // The same failure through the command: it prints the reason, which script_append_file does not
  // return.
  EXPECT_EQ(1, run("ScriptLoad " + dir_));
  EXPECT_EQ("  \"" + dir_ + "\": not a regular file (a folder)", last_printed());
  EXPECT_EQ("keep", pending());
}

TEST_F(ScriptTest, LimitIsTestedOnlyBeforeReading) {
  // 1024 pieces of 1023 characters and their line feeds: exactly the limit.
  std::string big;
  // 1024 * 1024 = 1048576 bytes in all.
  for (int i = 0; i < 1024; ++i) big += std::string(1023, 'p') + "\n";
  std::string path = write("big.txt", big);
  std::string small = write("small.txt", "a\n");
  script_set_pending("x");  // one load may go beyond the limit
  // One pending character is below the limit, so the whole file is taken, and the text ends up
  // longer than the limit. The next load is refused because of that length, however small its
  // file.
  EXPECT_EQ(1024, script_append_file(path.c_str()));
  EXPECT_GE(std::strlen(script_pending()), static_cast<size_t>(SCRIPT_TEXT_LIMIT));
  EXPECT_EQ(-1, script_append_file(small.c_str()));
  script_clear_pending();
  // Clearing the text makes loading possible again; the refusal leaves no lasting state.
  EXPECT_EQ(1, script_append_file(small.c_str()));
}

TEST_F(ScriptTest, SetPendingReplacesEverything) {
  script_append_file(write("a.txt", "a\nb\n").c_str());
  script_set_pending("Time 5");
  // No line feed is added here, and the step below still runs the unterminated line.
  EXPECT_EQ("Time 5", pending());
  EXPECT_EQ(0, script_step());
  EXPECT_EQ("", pending());
  EXPECT_EQ("[script] Time 5", printed().front());
}

TEST_F(ScriptTest, StepConsumesLinesFromTheFront) {
  // Having nothing to run returns 1, the value that ends a pass, so the runner does not spin on an
  // empty text.
  EXPECT_EQ(1, script_step());  // empty
  EXPECT_TRUE(printed().empty());

  // Lines of blanks are used up within one step, without an echo, and the result is the same as
  // for an empty text.
  script_set_pending("   \n  \n   ");  // blanks only: consumed silently
  EXPECT_EQ(1, script_step());
  EXPECT_EQ("", pending());
  EXPECT_TRUE(printed().empty());

  // One step skips blank lines until it finds something to echo, so the first takes two lines from
  // the front. Comments are echoed and let the pass go on with 0. The unknown xyz returns 1 and
  // ends it.
  script_set_pending("  \n   ; comment\n#x\n  xyz\nPixel W1/0/0 3\n");
  EXPECT_EQ(0, script_step());
  EXPECT_EQ("#x\n  xyz\nPixel W1/0/0 3\n", pending());
  EXPECT_EQ(0, script_step());
  EXPECT_EQ(1, script_step());  // leading blanks stripped, then unmatched
  EXPECT_EQ(0, script_step());
  EXPECT_EQ(1, script_step());
  const std::vector<std::string> expected = {
      "[script] ; comment",
      "[script] #x",
      "[script] xyz",
      "  unknown command (type \"help\" for list of commands)",
      "[script] Pixel W1/0/0 3",
      "  pixel W1/0/0 has now got color 3",
  };
  EXPECT_EQ(expected, printed());
}

TEST_F(ScriptTest, EchoIsCutButCommandGetsWholeLine) {
  std::string head = "TextWrite W1/0/0 right 255 256 ";
  // The head has 31 characters, so 269 letters fill the line up to 300.
  std::string line = head + std::string(300 - head.size(), 'a');
  script_set_pending(line.c_str());
  EXPECT_EQ(0, script_step());
  std::vector<std::string> rows = printed();
  ASSERT_EQ(2u, rows.size());
  // The echo row holds 255 characters: 9 for the mark and 246 of the line. The command's own
  // message counts all 269 letters, so the cut affects the echo alone.
  EXPECT_EQ("[script] " + line.substr(0, 246), rows[0]);
  EXPECT_EQ(255u, rows[0].size());
  EXPECT_EQ("  wrote 269 characters to W1/0/0 in direction right in color 255 on color 256", rows[1]);
}

TEST_F(ScriptTest, FortyFiveGoOnLinesRunInPassesOfTwenty) {
  std::string text;
  for (int i = 0; i < 45; ++i) text += "Pixel W1/" + std::to_string(i) + "/0 9\n";
  EXPECT_EQ(45, script_append_file(write("draw.txt", text).c_str()));
  // A pass runs at most 20 lines: 45 = 20 + 20 + 5. The fourth pass finds nothing left.
  for (int expected : {20, 20, 5, 0}) {
    console_clear();
    script_run();
    EXPECT_EQ(expected, count_echoes());
  }
  EXPECT_EQ(9, room_get_pixel(PixelRef{SURFACE_W1, 44, 0}));
  // Running out of text does not stop the runner, so lines appended later start by themselves.
  EXPECT_EQ(SCRIPT_RUNNING, script_state());
}

TEST_F(ScriptTest, YieldingLineEndsThePass) {
  // ImageBmp ends the pass after two of the 20 possible lines, even though its file does not
  // exist. The third line is left for the next pass.
  script_append_file(write("y.txt", "Pixel W1/0/0 1\nImageBmp W1/0/0 right none.bmp\nPixel W1/0/0 2\n").c_str());
  script_run();
  EXPECT_EQ(2, count_echoes());
  console_clear();
  script_run();
  EXPECT_EQ(1, count_echoes());
}

TEST_F(ScriptTest, StoppedRunnerDoesNothing) {
  // Stays pending while the runner is stopped and is run after ScriptStart.
  script_set_pending("Pixel W1/0/0 1");
  EXPECT_EQ(1, run("ScriptStop"));
  EXPECT_EQ("  script execution halted", printed().back());
  EXPECT_EQ(SCRIPT_STOPPED, script_state());
  console_clear();
  script_run();
  EXPECT_TRUE(printed().empty());
  EXPECT_EQ(1, run("ScriptStart"));
  EXPECT_EQ("  script execution goes on", printed().back());
  EXPECT_EQ(SCRIPT_RUNNING, script_state());
  script_run();
  EXPECT_EQ(1, count_echoes());
}

TEST_F(ScriptTest, WaitRelPausesUntilTheClockReachesIt) {
  clock_set(100.0);
  script_append_file(write("w.txt", "Pixel W1/0/0 1\nScriptWaitRel 2\nPixel W1/0/0 2\n").c_str());
  script_run();
  // The Pixel line and the wait itself; the wait ends the pass before the second Pixel line can
  // run.
  EXPECT_EQ(2, count_echoes());
  EXPECT_EQ(SCRIPT_WAITING, script_state());
  // The wake time is the clock at the command plus the argument, 100 + 2.
  EXPECT_NEAR(102.0, script_wake_time(), 0.5);
  EXPECT_EQ(1, room_get_pixel(PixelRef{SURFACE_W1, 0, 0}));

  // One second too early, so the pass leaves the lamp at 1.
  clock_set(101.0);
  script_run();
  EXPECT_EQ(1, room_get_pixel(PixelRef{SURFACE_W1, 0, 0}));
  // Reaching the wake time exactly is enough. The same pass then sets the runner going and already
  // runs the next line.
  clock_set(script_wake_time());
  script_run();
  EXPECT_EQ(SCRIPT_RUNNING, script_state());
  EXPECT_EQ(2, room_get_pixel(PixelRef{SURFACE_W1, 0, 0}));
}

TEST_F(ScriptTest, ClockBackLengthensWaitAndStartEndsIt) {
  clock_set(50.0);
  script_set_pending("Pixel W1/0/0 4");
  // What is stored is the clock time 52, not the seconds left. Setting the clock back does not
  // move it, so at 43 there are still 9 s to wait.
  run("ScriptWaitRel 2");  // wakes at 52
  clock_set(40.0);         // 10 s back; 3 s later the clock reads 43, not 53
  clock_set(43.0);
  script_run();
  EXPECT_EQ(SCRIPT_WAITING, script_state());
  EXPECT_EQ("Pixel W1/0/0 4", pending());
  // Ends the wait whatever the clock says, leaving the pending line for the next pass.
  run("ScriptStart");
  script_run();
  EXPECT_EQ("", pending());
  EXPECT_EQ(4, room_get_pixel(PixelRef{SURFACE_W1, 0, 0}));
}

TEST_F(ScriptTest, WaitMessagesAndClamps) {
  struct Case {
    double now;
    const char* line;
    double wake;
  };
  // Relative waits are held within 0 to 86400: 86398 + 5 = 86403 becomes 86400, and 10 - 100
  // becomes 0. Absolute ones may go down to -86400. A word in place of the number acts like 0, so
  // the absolute wait ends up at 0 and the relative one at the present time, 10.
  const Case cases[] = {
      {86398.0, "ScriptWaitRel 5", 86400.0}, {10.0, "ScriptWaitRel -100", 0.0},
      {10.0, "ScriptWaitRel 2.5", 12.5},     {10.0, "ScriptWaitAbs 100000", 86400.0},
      {10.0, "ScriptWaitAbs -100000", -86400.0}, {10.0, "ScriptWaitAbs 30", 30.0},
      {10.0, "ScriptWaitAbs Time", 0.0},      {10.0, "ScriptWaitRel Time", 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    console_clear();
    clock_set(c.now);
    // Starting from stopped shows that a wait command also brings a stopped runner into the
    // waiting state.
    script_set_state(SCRIPT_STOPPED);
    EXPECT_EQ(1, run(c.line));
    EXPECT_EQ(SCRIPT_WAITING, script_state());
    EXPECT_NEAR(c.wake, script_wake_time(), 0.1);
    std::vector<std::string> rows = printed();
    ASSERT_EQ(2u, rows.size());
    char now_text[64];
    std::snprintf(now_text, sizeof now_text, "  current time is %.0f.", c.now);
    // Checks the start of the row up to the decimal point, because the digits behind it depend on
    // the clock.
    EXPECT_EQ(0u, rows[0].find(now_text)) << rows[0];
    char wake_text[96];
    std::snprintf(wake_text, sizeof wake_text, "  script execution halted till time %f", script_wake_time());
    EXPECT_EQ(wake_text, rows[1]);
  }
}

TEST_F(ScriptTest, WaitWithoutArgumentKeepsWakeTime) {
  // Right after start-up the wake time is 0: the script resumes on the next pass.
  script_set_pending("Pixel W1/0/0 6");
  EXPECT_EQ(1, run("ScriptWaitAbs"));
  // The command still changes the state to waiting; it is the wake time alone that stays. Since
  // the clock has already reached 0, the next pass goes on.
  EXPECT_EQ("  script execution halted till time 0.000000", printed().back());
  script_run();
  EXPECT_EQ(SCRIPT_RUNNING, script_state());
  EXPECT_EQ(6, room_get_pixel(PixelRef{SURFACE_W1, 0, 0}));

  // A wake time other than 0 shows that the relative command without an argument does not add to
  // it or reset it.
  script_set_wake_time(77.0);
  EXPECT_EQ(1, run("ScriptWaitRel"));
  EXPECT_DOUBLE_EQ(77.0, script_wake_time());
}

TEST_F(ScriptTest, LoadReplaceUnloadMessages) {
  std::string two = write("two.txt", "a\nb\n");
  std::string missing = dir_ + "/missing.txt";
  struct Case {
    const char* setup;
    std::string line;
    std::vector<std::string> messages;
    std::string after;
  };
  // ScriptLoad leaves the old text alone when it fails. ScriptReplace drops it before trying the
  // new file, so a missing file leaves nothing pending. The setup without a line feed gives the
  // same result as the one with it.
  const std::vector<Case> cases = {
      {"x\n", "ScriptLoad " + two, {"  script loaded (2 lines)"}, "x\na\nb\n"},
      {"x", "scriptload " + two, {"  script loaded (2 lines)"}, "x\na\nb\n"},
      {"x\n", "ScriptLoad " + missing, {"  script could not be loaded", "  \"" + missing + "\": no such file"}, "x\n"},
      {"x\n", "ScriptLoad", {"  script could not be loaded", "  no file name given"}, "x\n"},
      {"x\n", "ScriptReplace " + two, {"  old script unloaded", "  new script loaded (2 lines)"}, "a\nb\n"},
      {"x\n", "ScriptReplace " + missing,
       {"  old script unloaded", "  new script could not be loaded", "  \"" + missing + "\": no such file"}, ""},
      {"x\n", "ScriptUnload", {"  script unloaded"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    console_clear();
    script_set_pending(c.setup);
    // Stopped is not the fixture's starting state, so a command that sets the runner going would
    // be noticed.
    script_set_state(SCRIPT_STOPPED);
    EXPECT_EQ(1, run(c.line));
    EXPECT_EQ(c.messages, printed());
    EXPECT_EQ(c.after, pending());
    EXPECT_EQ(SCRIPT_STOPPED, script_state());  // loading never changes the state
  }
}

TEST_F(ScriptTest, FileNameIsTheRestOfTheLine) {
  std::string path = write("with blanks.txt", "Pixel W1/0/0 1\n");
  // Blanks before the name are skipped, the one inside it belongs to it; no quotes are needed.
  EXPECT_EQ(1, run("ScriptLoad    " + path));
  EXPECT_EQ("  script loaded (1 lines)", printed().back());
}

TEST_F(ScriptTest, LoadInsideScriptRunsAfterPendingLines) {
  std::string inner = write("inner.txt", "Pixel W1/0/0 8\n");
  std::string outer = write("outer.txt", "ScriptLoad " + inner + "\nPixel W1/0/0 7\n");
  script_append_file(outer.c_str());
  // The first pass ends right after the load, which lets the test see the order: the rest of the
  // outer file stands before the inner one.
  script_run();  // ScriptLoad yields
  EXPECT_EQ("Pixel W1/0/0 7\nPixel W1/0/0 8\n", pending());
  script_run();
  // Both lines set the same lamp, so 8 shows that the loaded line ran last.
  EXPECT_EQ(8, room_get_pixel(PixelRef{SURFACE_W1, 0, 0}));
  EXPECT_EQ("", pending());
}

TEST_F(ScriptTest, ReplaceAndUnloadInsideScriptDiscardTheRest) {
  std::string other = write("other.txt", "Pixel W1/0/0 5\n");
  // The command runs from the very text it replaces. The Pixel line behind it is gone, and the new
  // line waits because the pass ends here.
  script_set_pending(("Pixel W1/0/0 1\nScriptReplace " + other + "\nPixel W1/0/0 2\n").c_str());
  script_run();
  EXPECT_EQ("Pixel W1/0/0 5\n", pending());
  // Unloading likewise drops the line after it, yet the runner stays running and would take up new
  // text.
  script_set_pending("ScriptUnload\nPixel W1/0/0 2\n");
  script_run();
  EXPECT_EQ("", pending());
  EXPECT_EQ(SCRIPT_RUNNING, script_state());
}

TEST_F(ScriptTest, ScriptLoadingItselfLoops) {
  std::string self = dir_ + "/self.txt";
  write("self.txt", "Pixel W1/0/0 1\nScriptLoad " + self + "\n");
  script_append_file(self.c_str());
  // A pass runs both lines, and the load puts the same two back before it ends the pass. The
  // pending text is therefore equally long after any number of passes, and the loop cannot hang a
  // single one.
  for (int pass = 0; pass < 5; ++pass) script_run();
  EXPECT_EQ("Pixel W1/0/0 1\nScriptLoad " + self + "\n", pending());
}

TEST_F(ScriptTest, FreeThenUseAgain) {
  script_set_pending("Pixel W1/0/0 1");
  script_free();
  // After script_free the pending text must still be an empty string and not null, since building
  // a std::string from null is undefined.
  EXPECT_EQ("", pending());
  EXPECT_EQ(1, script_step());
  script_set_pending("Pixel W1/0/0 2");
  EXPECT_EQ(0, script_step());
  EXPECT_EQ(2, room_get_pixel(PixelRef{SURFACE_W1, 0, 0}));
}

}  // namespace

// Failures name the file and line they come from: skipped empty lines, lines of
// blanks, a long line split into pieces, a nested load and the start-up command.
std::vector<std::string> failure_places;

// Called while the failing line is still being run, when its origin can be asked for. The sink is
// a plain function pointer and carries no data, so the places are collected in a global.
void record_failure_place(const char*, const char*) {
  ScriptOrigin o = script_current_origin();
  const char* file = script_origin_file(o);
  // Keeps the name behind the last slash, because the directory differs from run to run. Without a
  // slash rfind gives npos, and npos + 1 is 0, which keeps the whole name.
  std::string where = file ? std::string(file).substr(std::string(file).rfind('/') + 1) : std::string("-");
  // Text set from the start-up command belongs to no file, so it gets a fixed name; its line
  // number is expected as 0.
  if (o.file == SCRIPT_ORIGIN_COMMAND_LINE) where = "command line";
  failure_places.push_back(where + ":" + std::to_string(o.line));
}

TEST_F(ScriptTest, FailuresNameTheirFileAndLine) {
  write("inner.ini", "\nBogusInner\n");
  std::string text = "Bogus1\n\n   \n  Bogus4\r\n" + std::string(1500, 'B') + "\nScriptLoad " + dir_ +
                     "/inner.ini\n\tBogus7";
  std::string outer = write("outer.ini", text);
  failure_places.clear();
  command_set_failure_sink(record_failure_place);
  script_set_pending("scriptload /no/such/start.ini");
  // A failing line ends its pass, so the failures need several passes; the loop makes more than
  // enough, and the extra ones find nothing to do.
  for (int i = 0; i < 20; ++i) script_run();
  script_set_pending(("scriptload " + outer).c_str());
  for (int i = 0; i < 40; ++i) script_run();
  // The sink is global and would go on recording failures of later tests.
  command_set_failure_sink(nullptr);
  EXPECT_EQ(std::vector<std::string>({"command line:0", "outer.ini:1", "outer.ini:4", "outer.ini:5", "outer.ini:5",
                                      "outer.ini:7", "inner.ini:2"}),
            failure_places);
  // Outside a script step there is no origin.
  EXPECT_EQ(SCRIPT_ORIGIN_NONE, script_current_origin().file);
}
