// Key callbacks in both console modes: camera flight, console editing and
// scrolling, Escape, Enter and F4.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/keyboard.h"
#include "console/console.h"
#include "render/camera.h"

namespace {

// Calls the two key callbacks directly, without a window, and reads the outcome from the global
// console, camera and exit state they change. The fixture clears the console, resets the camera
// and drops the exit request before each test, but leaves console visibility alone. Each test
// therefore chooses the mode with show_console before its first key, since that mode decides
// whether keys fly the camera or edit the console.
const double EPS = 1e-9;
const double PI = 3.14159265358979323846;

std::string console_row(int row) {
  const unsigned char* r = console_buffer.rows[row];
  // The length is capped at the row width, so a row filled to its last column needs no terminating
  // zero.
  return std::string(reinterpret_cast<const char*>(r), strnlen(reinterpret_cast<const char*>(r), CONSOLE_COLUMNS));
}

// The n-th row above the input row (1 = the latest history line).
std::string history(int n) { return console_row(console_buffer.input_row - n); }

void type(const char* text) {
  for (const char* c = text; *c; c++) keyboard_on_key(static_cast<unsigned char>(*c), 0, 0);
}

// The camera stands where camera_reset puts it.
void expect_start_position() {
  // Exact comparison is intended: a reset or untouched camera holds these very values, with no
  // rounding from movement.
  EXPECT_EQ(camera_position.x, 7.28);
  EXPECT_EQ(camera_position.y, 5.6);
  EXPECT_EQ(camera_position.z, 2.24);
}

void press(int special, int times = 1) {
  for (int i = 0; i < times; i++) keyboard_on_special(special, 0, 0);
}

class KeyboardTest : public ::testing::Test {
 protected:
  // Console visibility is not set here and carries over from the previous test.
  void SetUp() override {
    console_clear();
    camera_reset();
    app_exit_requested = false;
  }
  void show_console(bool on) { console_visible = on; }
};

TEST_F(KeyboardTest, LeftTurnsByOneStepAndInsertMovesLeft) {
  show_console(false);
  press(KEY_LEFT);
  EXPECT_NEAR(camera_front.x, -std::sin(PI / 40), EPS);
  EXPECT_NEAR(camera_front.y, std::cos(PI / 40), EPS);
  EXPECT_NEAR(camera_front.z, 0, EPS);

  camera_reset();
  press(KEY_INSERT);
  EXPECT_NEAR(camera_position.x, 7.28 - 0.2, EPS);
  EXPECT_NEAR(camera_position.y, 5.6, EPS);
  EXPECT_NEAR(camera_position.z, 2.24, EPS);
}

TEST_F(KeyboardTest, EachCameraKeyMovesOrTurnsAsLabelled) {
  struct Case {
    int special;   // 0: use the character key
    unsigned char key;
    Vec3 dp;       // change of position
    Vec3 front;    // resulting front
  } cases[] = {
      {KEY_RIGHT, 0, {0, 0, 0}, {std::sin(PI / 40), std::cos(PI / 40), 0}},
      {KEY_UP, 0, {0, 0.2, 0}, {0, 1, 0}},
      {KEY_DOWN, 0, {0, -0.2, 0}, {0, 1, 0}},
      {KEY_PAGE_UP, 0, {0, 0, 0.2}, {0, 1, 0}},
      {KEY_PAGE_DOWN, 0, {0, 0, -0.2}, {0, 1, 0}},
      {KEY_HOME, 0, {0, 0, 0}, {0, std::cos(PI / 40), std::sin(PI / 40)}},
      {KEY_END, 0, {0, 0, 0}, {0, std::cos(PI / 40), -std::sin(PI / 40)}},
      {0, 127, {0.2, 0, 0}, {0, 1, 0}},  // Delete: to the right
      {0, 8, {0, 0, 0}, {0, 1, 0}},      // Backspace: nothing
      {0, 'a', {0, 0, 0}, {0, 1, 0}},
  };
  show_console(false);
  for (const Case& c : cases) {
    camera_reset();
    // A special code of 0 marks a character key, so each row goes to exactly one of the two
    // callbacks.
    if (c.special) press(c.special); else keyboard_on_key(c.key, 0, 0);
    SCOPED_TRACE(testing::Message() << "special " << c.special << " key " << int(c.key));
    EXPECT_NEAR(camera_position.x - 7.28, c.dp.x, EPS);
    EXPECT_NEAR(camera_position.y - 5.6, c.dp.y, EPS);
    EXPECT_NEAR(camera_position.z - 2.24, c.dp.z, EPS);
    EXPECT_NEAR(camera_front.x, c.front.x, EPS);
    EXPECT_NEAR(camera_front.y, c.front.y, EPS);
    EXPECT_NEAR(camera_front.z, c.front.z, EPS);
  }
}

// 40 steps of 4.5 degrees make 180 and 80 make 360. Returning to the start within EPS also shows
// that rounding does not build up over many turns.
TEST_F(KeyboardTest, EightyTurnsComeBackRoundFortyFaceBackwards) {
  show_console(false);
  for (int key : {KEY_LEFT, KEY_RIGHT}) {
    camera_reset();
    press(key, 40);
    EXPECT_NEAR(camera_front.x, 0, EPS);
    EXPECT_NEAR(camera_front.y, -1, EPS);
    press(key, 40);
    EXPECT_NEAR(camera_front.x, 0, EPS);
    EXPECT_NEAR(camera_front.y, 1, EPS);
    EXPECT_NEAR(camera_front.z, 0, EPS);
  }
}

TEST_F(KeyboardTest, ForwardStaysHorizontalWhenTilted) {
  show_console(false);
  press(KEY_HOME, 5);
  ASSERT_GT(camera_front.z, 0.3);
  press(KEY_UP);
  EXPECT_NEAR(camera_position.y, 5.8, EPS);
  EXPECT_NEAR(camera_position.z, 2.24, EPS);
}

TEST_F(KeyboardTest, HomeHeldStopsAtTheLimitAndSpaceLevels) {
  show_console(false);
  press(KEY_HOME, 30);
  // The front has length 1, so the arcsine of z is the pitch. Thirty steps would be 135 degrees if
  // nothing stopped them.
  EXPECT_NEAR(std::asin(camera_front.z), CAMERA_PITCH_LIMIT, EPS);
  EXPECT_NEAR(camera_front.x, 0, EPS);
  keyboard_on_key(' ', 0, 0);
  EXPECT_NEAR(camera_front.x, 0, EPS);
  EXPECT_NEAR(camera_front.y, 1, EPS);
  EXPECT_EQ(camera_front.z, 0);
}

// A hundred steps cover 20 units, more than the room measures in any direction. The way up from
// 2.24 to 4.28 is 10.2 steps, so the last step has to be shortened to end on the bound, not
// refused.
TEST_F(KeyboardTest, MovingIntoWallsStopsAtTheBounds) {
  show_console(false);
  press(KEY_UP, 100);
  EXPECT_NEAR(camera_position.y, 11.0, EPS);
  press(KEY_DOWN, 100);
  EXPECT_NEAR(camera_position.y, 0.2, EPS);
  press(KEY_PAGE_UP, 100);
  EXPECT_NEAR(camera_position.z, 4.28, EPS);
  press(KEY_PAGE_DOWN, 100);
  EXPECT_NEAR(camera_position.z, 0.2, EPS);
  press(KEY_INSERT, 100);
  EXPECT_NEAR(camera_position.x, 0.2, EPS);
  for (int i = 0; i < 100; i++) keyboard_on_key(127, 0, 0);
  EXPECT_NEAR(camera_position.x, 14.36, EPS);
}

// Position, heading and pitch are all changed first, so a reset that missed one of them would
// show.
TEST_F(KeyboardTest, EnterWithConsoleHiddenResetsThePose) {
  show_console(false);
  press(KEY_UP, 20);
  press(KEY_LEFT, 7);
  press(KEY_END, 3);
  keyboard_on_key(13, 0, 0);
  expect_start_position();
  EXPECT_EQ(camera_front.x, 0);
  EXPECT_EQ(camera_front.y, 1);
  EXPECT_EQ(camera_front.z, 0);
}

TEST_F(KeyboardTest, EscapeTwicePrintsBothMessagesInOrder) {
  show_console(true);
  keyboard_on_key(27, 0, 0);
  EXPECT_FALSE(console_visible);
  keyboard_on_key(27, 0, 0);
  EXPECT_TRUE(console_visible);
  // Higher numbers are older lines, so the off message comes first. It is recorded in the history
  // even though that key press hides the console.
  EXPECT_EQ(history(2), "[escape] => console off");
  EXPECT_EQ(history(1), "[escape] => console on");
}

TEST_F(KeyboardTest, TabDoesNothingInEitherMode) {
  for (bool shown : {true, false}) {
    show_console(shown);
    type("ab");
    // Copies the whole buffer so that a change anywhere in it is noticed, not just in the visible
    // text. The second pass goes on from the first one's state, which is harmless because each
    // pass compares with its own copy.
    ConsoleBuffer before = console_buffer;
    Vec3 p = camera_position, f = camera_front;
    keyboard_on_key(9, 0, 0);
    EXPECT_EQ(memcmp(&before, &console_buffer, sizeof before), 0);
    EXPECT_EQ(console_visible, shown);
    EXPECT_EQ(memcmp(&p, &camera_position, sizeof p), 0);
    EXPECT_EQ(memcmp(&f, &camera_front, sizeof f), 0);
  }
}

TEST_F(KeyboardTest, F4RequestsExitInBothModes) {
  for (bool shown : {true, false}) {
    // Without this the flag left by the first pass would let the second succeed even if F4 did
    // nothing.
    app_exit_requested = false;
    show_console(shown);
    press(KEY_F4);
    EXPECT_TRUE(app_exit_requested);
  }
}

TEST_F(KeyboardTest, ConsoleShownKeysEditAndScrollNotFly) {
  show_console(true);
  type("xy");
  keyboard_on_key(8, 0, 0);
  keyboard_on_key(' ', 0, 0);
  keyboard_on_key(200, 0, 0);
  keyboard_on_key(127, 0, 0);  // Delete: nothing while the console is shown
  // Backspace removes the y, then the space and byte 200, which is 0xC8, are added. This shows
  // that bytes above 127 are accepted as text.
  EXPECT_EQ(console_row(console_buffer.input_row), std::string("x \xC8"));

  press(KEY_RIGHT);
  EXPECT_EQ(console_buffer.first_column, 15);
  press(KEY_LEFT);
  EXPECT_EQ(console_buffer.first_column, 0);
  // These keys would turn or move the camera with the console hidden; here only the camera is
  // checked, and it must still be in its starting pose.
  press(KEY_HOME);
  press(KEY_END);
  press(KEY_INSERT);
  press(KEY_UP);
  press(KEY_PAGE_UP);
  expect_start_position();
  EXPECT_EQ(camera_front.y, 1);
}

// The typed line moves up into the history with the command's reply below it, and the input row is
// left empty with the cursor at column 0.
TEST_F(KeyboardTest, EnterRunsTheTypedLine) {
  show_console(true);
  type("Console off");
  keyboard_on_key(13, 0, 0);
  EXPECT_FALSE(console_visible);
  EXPECT_EQ(history(2), "Console off");
  EXPECT_EQ(history(1), "  console is now turned off");
  EXPECT_EQ(console_buffer.cursor_column, 0);
  EXPECT_EQ(console_row(console_buffer.input_row), "");
}

// The same command with a blank in front would hide the console if it ran. It stays visible, and
// the newest history line is the typed text with no reply after it. An empty line still moves the
// input row down by one.
TEST_F(KeyboardTest, EnterWithLeadingBlankOrEmptyLineRunsNothing) {
  show_console(true);
  type(" Console off");
  keyboard_on_key(10, 0, 0);
  EXPECT_TRUE(console_visible);
  EXPECT_EQ(history(1), " Console off");

  int row = console_buffer.input_row;
  keyboard_on_key(10, 0, 0);
  EXPECT_EQ(console_buffer.input_row, row + 1);
  EXPECT_EQ(history(1), "");
}

}  // namespace
