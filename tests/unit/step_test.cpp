// Stepping across the box: every edge, the corners, and properties checked on
// every lamp in every direction.
#include "room/step.h"

#include <gtest/gtest.h>

#include "tests/unit/test_support.h"

#include <string>

namespace {

// The direction codes follow a numeric keypad without its middle key: 1 to 3 point down, 4 and 6
// sideways, 7 to 9 up. 5 is no direction.
const Direction ALL_DIRS[8] = {DIR_DOWNLEFT, DIR_DOWN, DIR_DOWNRIGHT, DIR_LEFT,
                               DIR_RIGHT,    DIR_UPLEFT, DIR_UP,      DIR_UPRIGHT};


bool same(PixelRef a, PixelRef b) { return a.surface == b.surface && a.x == b.x && a.y == b.y; }

std::string name_of(PixelRef p) {
  char buf[10];
  pixel_format(p, buf);
  return buf;
}

// Diagonals are the odd codes, except 5, which stands for no direction.
bool is_diagonal(Direction d) { return d == 1 || d == 3 || d == 7 || d == 9; }

// Both coordinates must be extreme. A lamp on one edge only is no corner, because a diagonal from
// it still lands on the neighbouring surface.
bool is_corner(PixelRef p) {
  int c = surface_columns(p.surface), r = surface_rows(p.surface);
  return (p.x == 0 || p.x == c - 1) && (p.y == 0 || p.y == r - 1);
}

// Calls f for surfaces 1 to 6, row by row, with the bounds read from each surface's own size.
// EveryLampEveryDirection compares the number of calls with ROOM_LAMP_COUNT, so a wrong surface
// size shows up there.
template <typename F>
void for_every_lamp(F f) {
  for (int s = 1; s <= 6; s++)
    for (int y = 0; y < surface_rows((SurfaceId)s); y++)
      for (int x = 0; x < surface_columns((SurfaceId)s); x++) f(px(s, x, y));
}

TEST(DirectionRotate, Table) {
  // Plain ints, so that codes outside the eight directions can be tried too. Such a code survives
  // whole turns (12 by 8 stays 12) and becomes 0 on any other turn (5 by 1). INT32_MIN is a
  // multiple of 8, so it must leave DIR_LEFT alone, although it has no positive counterpart in 32
  // bits.
  struct {
    int d, n, want;
  } cases[] = {
      {DIR_RIGHT, 2, DIR_DOWN},   {DIR_RIGHT, -2, DIR_UP},     {DIR_UP, 4, DIR_DOWN},
      {DIR_DOWN, 1, DIR_DOWNLEFT}, {DIR_DOWNRIGHT, 1, DIR_DOWN}, {DIR_DOWN, -1, DIR_DOWNRIGHT},
      {DIR_LEFT, 3, DIR_UPRIGHT}, {DIR_UP, -9, DIR_UPLEFT},    {DIR_UP, 17, DIR_UPRIGHT},
      {5, 0, 5},                  {5, 1, 0},                   {0, 3, 0},
      {0, 0, 0},                  {12, 0, 12},                 {12, 8, 12},
      {10, -1, 0},                {DIR_LEFT, INT32_MIN, DIR_LEFT},
  };
  for (const auto& c : cases)
    EXPECT_EQ(direction_rotate((Direction)c.d, c.n), c.want) << c.d << " by " << c.n;
}

TEST(DirectionRotate, FollowsTheClockwiseCycleAndUndoes) {
  // One eighth turn clockwise per entry, starting from down: down, down-left, left, up-left, up,
  // up-right, right, down-right.
  const Direction cycle[8] = {2, 1, 4, 7, 8, 9, 6, 3};
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(direction_rotate(cycle[i], 1), cycle[(i + 1) % 8]);
    for (int n = -20; n <= 20; n++) {
      Direction r = direction_rotate(cycle[i], n);
      // The % operator keeps the sign of a negative operand, hence the second + 8. For i = 0 and n
      // = -20, -20 % 8 is -4, which becomes index 4: down turned by two and a half rounds is up.
      EXPECT_EQ(r, cycle[((i + n) % 8 + 8) % 8]) << (int)cycle[i] << " " << n;
      EXPECT_EQ(direction_rotate(r, -n), cycle[i]);
    }
    EXPECT_EQ(direction_rotate(cycle[i], 8), cycle[i]);
    EXPECT_EQ(direction_rotate(cycle[i], -8), cycle[i]);
  }
}

// One expected step. to_dir is the heading in the terms of the surface arrived at, so it can
// differ from d after crossing an edge. A step that leaves the room's lamps has PIXEL_NONE and
// DIR_NONE here.
struct StepCase {
  PixelRef from;
  Direction d;
  PixelRef to;
  Direction to_dir;
};

// Inside a surface, each of the 24 edges, the turns, and the corners.
TEST(RoomStep, Table) {
  // The expected values follow from how the edges meet. Column x at the top of W2 touches ceiling
  // column 103 at row x, so (5, 0) going up arrives at (103, 5) heading left. W3 faces the other
  // way, so its column x meets ceiling column 103 - x: 10 becomes 93. W4 column x meets row 79 -
  // x: 10 becomes 69.
  const StepCase cases[] = {
      // inside
      {px(1, 5, 5), DIR_DOWN, px(1, 5, 6), DIR_DOWN},
      {px(5, 50, 40), DIR_DOWN, px(5, 50, 39), DIR_DOWN},  // ceiling: down decreases the row
      {px(5, 50, 40), DIR_UPRIGHT, px(5, 51, 41), DIR_UPRIGHT},
      {px(6, 50, 40), DIR_DOWN, px(6, 50, 41), DIR_DOWN},
      {px(3, 10, 10), DIR_UPLEFT, px(3, 9, 9), DIR_UPLEFT},
      // W1
      {px(1, 0, 5), DIR_LEFT, px(4, 79, 5), DIR_LEFT},
      {px(1, 103, 5), DIR_RIGHT, px(2, 0, 5), DIR_RIGHT},
      {px(1, 7, 0), DIR_UP, px(5, 7, 0), DIR_UP},
      {px(1, 5, 31), DIR_DOWN, px(6, 5, 0), DIR_DOWN},
      // W2
      {px(2, 0, 9), DIR_LEFT, px(1, 103, 9), DIR_LEFT},
      {px(2, 79, 9), DIR_RIGHT, px(3, 0, 9), DIR_RIGHT},
      {px(2, 5, 0), DIR_UP, px(5, 103, 5), DIR_LEFT},
      {px(2, 5, 31), DIR_DOWN, px(6, 103, 5), DIR_LEFT},
      // W3
      {px(3, 0, 3), DIR_LEFT, px(2, 79, 3), DIR_LEFT},
      {px(3, 103, 3), DIR_RIGHT, px(4, 0, 3), DIR_RIGHT},
      {px(3, 0, 0), DIR_UP, px(5, 103, 79), DIR_DOWN},
      {px(3, 10, 0), DIR_UP, px(5, 93, 79), DIR_DOWN},
      {px(3, 10, 31), DIR_DOWN, px(6, 93, 79), DIR_UP},
      // W4
      {px(4, 0, 4), DIR_LEFT, px(3, 103, 4), DIR_LEFT},
      {px(4, 79, 4), DIR_RIGHT, px(1, 0, 4), DIR_RIGHT},
      {px(4, 10, 0), DIR_UP, px(5, 0, 69), DIR_RIGHT},
      {px(4, 10, 31), DIR_DOWN, px(6, 0, 69), DIR_RIGHT},
      // D
      {px(5, 20, 0), DIR_DOWN, px(1, 20, 0), DIR_DOWN},
      {px(5, 20, 79), DIR_UP, px(3, 83, 0), DIR_DOWN},
      {px(5, 0, 30), DIR_LEFT, px(4, 49, 0), DIR_DOWN},
      {px(5, 103, 0), DIR_RIGHT, px(2, 0, 0), DIR_DOWN},
      {px(5, 103, 30), DIR_RIGHT, px(2, 30, 0), DIR_DOWN},
      // B
      {px(6, 20, 0), DIR_UP, px(1, 20, 31), DIR_UP},
      {px(6, 20, 79), DIR_DOWN, px(3, 83, 31), DIR_UP},
      {px(6, 0, 79), DIR_LEFT, px(4, 0, 31), DIR_UP},
      {px(6, 0, 30), DIR_LEFT, px(4, 49, 31), DIR_UP},
      {px(6, 103, 30), DIR_RIGHT, px(2, 30, 31), DIR_UP},
      // diagonals over one edge: the sideways part runs along the new surface
      {px(2, 6, 0), DIR_UPLEFT, px(5, 103, 5), DIR_DOWNLEFT},
      {px(4, 10, 31), DIR_DOWNRIGHT, px(6, 0, 68), DIR_UPRIGHT},
      {px(1, 103, 5), DIR_DOWNRIGHT, px(2, 0, 6), DIR_DOWNRIGHT},
      {px(1, 5, 0), DIR_UPRIGHT, px(5, 6, 0), DIR_UPRIGHT},
      // corners
      {px(1, 0, 31), DIR_DOWNLEFT, PIXEL_NONE, DIR_NONE},
      {px(1, 103, 0), DIR_UPRIGHT, PIXEL_NONE, DIR_NONE},
      {px(5, 0, 0), DIR_DOWNLEFT, PIXEL_NONE, DIR_NONE},
      {px(6, 103, 79), DIR_DOWNRIGHT, PIXEL_NONE, DIR_NONE},
      {px(2, 0, 0), DIR_UPLEFT, PIXEL_NONE, DIR_NONE},
  };
  for (const StepCase& c : cases) {
    PixelRef q;
    Direction e;
    room_step(c.from, c.d, &q, &e);
    EXPECT_TRUE(same(q, c.to)) << name_of(c.from) << " dir " << (int)c.d << " gave " << name_of(q);
    EXPECT_EQ(e, c.to_dir) << name_of(c.from) << " dir " << (int)c.d;
  }
}

TEST(RoomStep, InvalidInputGivesNone) {
  const PixelRef from[] = {PIXEL_NONE, px(0, 5, 5), px(7, 5, 5), px(255, 0, 0),
                           // off its own surface: no neighbours either
                           px(2, 80, 5), px(1, 5, 32), px(4, 65535, 0)};
  // Codes 0 to 12 include the eight real directions, so a bad lamp has to give none even when the
  // direction is good.
  for (PixelRef p : from)
    for (int d = 0; d <= 12; d++) {
      // The outputs start as a real lamp and a real direction. If room_step returned without
      // writing them, these values would remain and fail the checks.
      PixelRef q = px(1, 1, 1);
      Direction e = 9;
      room_step(p, (Direction)d, &q, &e);
      EXPECT_TRUE(same(q, PIXEL_NONE)) << (int)p.surface << " " << d;
      EXPECT_EQ(e, 0);
    }
  // The reverse case: a good lamp in the middle of W1 with codes that are no direction.
  for (int d : {0, 5, 10, 255}) {
    PixelRef q;
    Direction e;
    room_step(px(1, 5, 5), (Direction)d, &q, &e);
    EXPECT_TRUE(same(q, PIXEL_NONE)) << d;
    EXPECT_EQ(e, 0);
  }
}

// The outputs may be the same variables as the inputs. expect_loop depends on this, since it walks
// by feeding each result straight back in.
TEST(RoomStep, AdvancesInPlace) {
  PixelRef p = px(2, 5, 0);
  Direction d = DIR_UP;
  room_step(p, d, &p, &d);
  EXPECT_TRUE(same(p, px(5, 103, 5)));
  EXPECT_EQ(d, DIR_LEFT);
}

// Every step from every lamp lands on a lamp or on none; none only on a
// diagonal from a corner lamp, which happens exactly once per surface corner;
// and stepping back with both directions half-turned returns exactly.
TEST(RoomStepProperties, EveryLampEveryDirection) {
  int nones = 0, lamps = 0;
  for_every_lamp([&](PixelRef p) {
    lamps++;
    for (Direction d : ALL_DIRS) {
      PixelRef q;
      Direction e;
      room_step(p, d, &q, &e);
      if (q.surface == SURFACE_NONE) {
        nones++;
        // This shows only that a none comes from a corner diagonal. The total of 24 after the loop
        // supplies the rest: with 6 surfaces of 4 corners, a missing or extra none changes the
        // count.
        EXPECT_TRUE(is_diagonal(d) && is_corner(p)) << name_of(p) << " dir " << (int)d;
        EXPECT_EQ(e, DIR_NONE);
        EXPECT_TRUE(same(q, PIXEL_NONE));
        continue;
      }
      // A failed ASSERT returns from the lambda alone: the remaining directions of this lamp are
      // skipped and the walk goes on with the next lamp.
      ASSERT_TRUE(pixel_valid(q)) << name_of(p) << " dir " << (int)d;
      ASSERT_EQ(is_diagonal(e), is_diagonal(d));
      PixelRef back;
      Direction back_dir;
      // Four eighths make the half turn. From W2 (5, 0) up the step gives ceiling (103, 5) heading
      // left; turned to right, it leads back to W2 (5, 0) heading down, which is up half-turned.
      room_step(q, direction_rotate(e, 4), &back, &back_dir);
      EXPECT_TRUE(same(back, p)) << name_of(p) << " dir " << (int)d << " via " << name_of(q)
                                 << " back to " << name_of(back);
      EXPECT_EQ(back_dir, direction_rotate(d, 4)) << name_of(p) << " dir " << (int)d;
    }
  });
  EXPECT_EQ(lamps, ROOM_LAMP_COUNT);
  EXPECT_EQ(nones, 6 * 4);
}

// n straight steps from p along d come back to p with d, and not earlier.
void expect_loop(PixelRef p, Direction d, int n) {
  PixelRef q = p;
  Direction e = d;
  // Takes n - 1 steps and leaves the last for after the loop. Only the position is compared, so
  // passing p early fails whatever the heading. Both failures return at once, as further steps
  // would only repeat the error.
  for (int i = 1; i < n; i++) {
    room_step(q, e, &q, &e);
    if (same(q, p)) {
      ADD_FAILURE() << name_of(p) << " dir " << (int)d << " back after " << i;
      return;
    }
    if (q.surface == SURFACE_NONE) {
      ADD_FAILURE() << name_of(p) << " dir " << (int)d << " ran into none";
      return;
    }
  }
  room_step(q, e, &q, &e);
  EXPECT_TRUE(same(q, p)) << name_of(p) << " dir " << (int)d << " ended at " << name_of(q);
  EXPECT_EQ(e, d) << name_of(p) << " dir " << (int)d;
}

TEST(RoomStepProperties, StraightRunsCloseIntoLoops) {
  for_every_lamp([](PixelRef p) {
    // Relies on the walls being numbered below the ceiling and floor; for_every_lamp never passes
    // surface 0, which would also count as a wall here.
    const bool wall = p.surface <= SURFACE_W4;
    const bool long_wall = p.surface == SURFACE_W1 || p.surface == SURFACE_W3;
    // Around the walls: 104 + 80 + 104 + 80.
    if (wall) {
      expect_loop(p, DIR_RIGHT, 368);
      expect_loop(p, DIR_LEFT, 368);
    }
    // Over ceiling and floor: 32 + 80 + 32 + 80 through W1 and W3,
    // 32 + 104 + 32 + 104 through W2 and W4.
    const int vertical = wall ? (long_wall ? 224 : 272) : 224;
    expect_loop(p, DIR_UP, vertical);
    expect_loop(p, DIR_DOWN, vertical);
    if (!wall) {
      // On the ceiling and floor, left and right lead over W4 and W2, so this is the longer loop
      // of 272, while up and down lead over W1 and W3.
      expect_loop(p, DIR_RIGHT, 272);
      expect_loop(p, DIR_LEFT, 272);
    }
  });
}

}  // namespace
