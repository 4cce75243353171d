// Drawing primitives on room_content: fills, lines and rectangles folding over
// edges, grey pictures, and the in-place per-lamp map.
#include "room/draw.h"

#include <gtest/gtest.h>

#include "tests/unit/test_support.h"

#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

namespace {


typedef std::tuple<int, int, int> Lamp;  // surface, column, row

template <typename F>
void for_every_lamp(F f) {
  for (int s = 1; s <= 6; s++)
    for (int y = 0; y < surface_rows((SurfaceId)s); y++)
      for (int x = 0; x < surface_columns((SurfaceId)s); x++) f(px(s, x, y));
}

// The lamps of room_content that are not 0.
std::set<Lamp> lit_lamps() {
  std::set<Lamp> lit;
  for_every_lamp([&](PixelRef p) {
    if (room_get_pixel(p) != 0) lit.insert(Lamp(p.surface, p.x, p.y));
  });
  return lit;
}

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override { memset(&room_content, 0, sizeof room_content); }
};

TEST_F(DrawTest, FillSetsEveryLamp) {
  room_fill(123);
  for_every_lamp([](PixelRef p) { ASSERT_EQ(room_get_pixel(p), 123); });
}

TEST_F(DrawTest, FillRandomVisitsLampsInOrderWithTheLibraryGenerator) {
  srand(4711);
  room_fill_random(10, 60);
  srand(4711);
  for_every_lamp([](PixelRef p) { ASSERT_EQ(room_get_pixel(p), 10 + platform_random() % 50); });
}

TEST_F(DrawTest, FillRandomSwapsBoundsAndNeverProducesHi) {
  srand(1);
  room_fill_random(200, 100);
  int count[256] = {0};
  for_every_lamp([&](PixelRef p) { count[room_get_pixel(p)]++; });
  for (int v = 0; v < 256; v++) {
    if (v >= 100 && v < 200) {
      EXPECT_GT(count[v], 0) << v;
    } else {
      EXPECT_EQ(count[v], 0) << v;
    }
  }

  room_fill_random(0, 255);
  memset(count, 0, sizeof count);
  for_every_lamp([&](PixelRef p) { count[room_get_pixel(p)]++; });
  EXPECT_EQ(count[255], 0);
  EXPECT_GT(count[0], 0);
  EXPECT_GT(count[254], 0);
}

// Equal bounds leave no range to draw from; every lamp gets that shade instead
// of a division by zero.
TEST_F(DrawTest, FillRandomWithEqualBoundsGivesThatShade) {
  for (int v : {0, 77, 255}) {
    room_fill_random((Shade)v, (Shade)v);
    for_every_lamp([&](PixelRef p) { ASSERT_EQ(room_get_pixel(p), v); });
  }
}

TEST_F(DrawTest, LinesFoldOverEdgesAndStopAtCorners) {
  room_draw_line(px(1, 100, 5), DIR_RIGHT, 8, 9);
  EXPECT_EQ(lit_lamps(), (std::set<Lamp>{{1, 100, 5}, {1, 101, 5}, {1, 102, 5}, {1, 103, 5},
                                         {2, 0, 5},   {2, 1, 5},   {2, 2, 5},   {2, 3, 5}}));
  EXPECT_EQ(room_get_pixel(px(2, 3, 5)), 9);

  SetUp();
  room_draw_line(px(1, 1, 30), DIR_DOWNLEFT, 5, 9);
  EXPECT_EQ(lit_lamps(), (std::set<Lamp>{{1, 1, 30}, {1, 0, 31}}));

  SetUp();
  room_draw_line(px(2, 5, 1), DIR_UP, 4, 9);  // folds onto the ceiling and turns left
  EXPECT_EQ(lit_lamps(), (std::set<Lamp>{{2, 5, 1}, {2, 5, 0}, {5, 103, 5}, {5, 102, 5}}));

  SetUp();
  room_draw_line(px(1, 10, 10), DIR_RIGHT, 0, 9);
  room_draw_line(PIXEL_NONE, DIR_RIGHT, 10, 9);
  room_draw_line(px(1, 10, 10), DIR_NONE, 10, 9);  // first lamp, then none
  EXPECT_EQ(lit_lamps(), (std::set<Lamp>{{1, 10, 10}}));
}

TEST_F(DrawTest, LineAroundTheWallsClosesOnItself) {
  room_draw_line(px(3, 0, 7), DIR_LEFT, 368, 1);
  EXPECT_EQ(lit_lamps().size(), 368u);
  room_draw_line(px(3, 0, 7), DIR_LEFT, 369, 2);
  EXPECT_EQ(lit_lamps().size(), 368u);
}

TEST_F(DrawTest, RectanglesPlaceRowsOnTheRightHandSide) {
  room_draw_rect(px(1, 0, 0), DIR_RIGHT, 3, 2, 5);
  EXPECT_EQ(lit_lamps(), (std::set<Lamp>{{1, 0, 0}, {1, 1, 0}, {1, 2, 0},
                                         {1, 0, 1}, {1, 1, 1}, {1, 2, 1}}));
  EXPECT_EQ(room_get_pixel(px(1, 2, 1)), 5);

  SetUp();
  room_draw_rect(px(1, 0, 0), DIR_DOWN, 3, 2, 5);
  EXPECT_EQ(lit_lamps(), (std::set<Lamp>{{1, 0, 0}, {1, 0, 1}, {1, 0, 2},
                                         {4, 79, 0}, {4, 79, 1}, {4, 79, 2}}));

  SetUp();
  room_draw_rect(px(1, 0, 0), DIR_RIGHT, 0, 5, 5);
  room_draw_rect(px(1, 0, 0), DIR_RIGHT, 5, 0, 5);
  EXPECT_TRUE(lit_lamps().empty());
}

// The row starts cross onto the floor and turn; the rows turn with them.
TEST_F(DrawTest, RectangleRowsTurnOntoTheFloor) {
  room_draw_rect(px(2, 10, 30), DIR_RIGHT, 2, 4, 5);
  EXPECT_EQ(lit_lamps(), (std::set<Lamp>{{2, 10, 30}, {2, 11, 30}, {2, 10, 31}, {2, 11, 31},
                                         {6, 103, 10}, {6, 103, 11}, {6, 102, 10}, {6, 102, 11}}));
}

TEST_F(DrawTest, ImageShadesAreTheMeanOfTheThreeBytes) {
  const unsigned char pic[8] = {255, 0, 0, 10, 20, 31, 0, 0};
  room_draw_image(px(1, 5, 5), DIR_RIGHT, 2, 1, pic);
  EXPECT_EQ(room_get_pixel(px(1, 5, 5)), 85);
  EXPECT_EQ(room_get_pixel(px(1, 6, 5)), 20);
  EXPECT_EQ(lit_lamps().size(), 2u);
}

// Rows are padded to 4 bytes; the padding must not be read as a pixel.
TEST_F(DrawTest, ImageRowsFollowTheStoredStride) {
  // 3 x 2 picture: stride 12 (9 bytes + 3 padding), padding set to 255.
  const unsigned char pic[24] = {
      3, 3, 3,  6, 6, 6,  9, 9, 9,  255, 255, 255,
      30, 30, 30,  60, 60, 60,  90, 90, 90,  255, 255, 255,
  };
  room_draw_image(px(1, 10, 10), DIR_RIGHT, 3, 2, pic);
  const int want[2][3] = {{3, 6, 9}, {30, 60, 90}};
  for (int r = 0; r < 2; r++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(room_get_pixel(px(1, 10 + c, 10 + r)), want[r][c]);
  EXPECT_EQ(lit_lamps().size(), 6u);

  // Drawn downwards the picture turns a quarter clockwise: row 0 runs down
  // from the start lamp, row 1 lies to its left.
  SetUp();
  room_draw_image(px(1, 10, 10), DIR_DOWN, 3, 2, pic);
  for (int r = 0; r < 2; r++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(room_get_pixel(px(1, 10 - r, 10 + c)), want[r][c]);
  EXPECT_EQ(lit_lamps().size(), 6u);
}

TEST_F(DrawTest, ImageWithNoPixelsDrawsNothing) {
  const unsigned char pic[4] = {90, 90, 90, 0};
  room_draw_image(px(1, 0, 0), DIR_RIGHT, 1, 1, nullptr);
  room_draw_image(px(1, 0, 0), DIR_RIGHT, -1, 1, pic);
  room_draw_image(px(1, 0, 0), DIR_RIGHT, 1, -3, pic);
  room_draw_image(px(1, 0, 0), DIR_RIGHT, 0, 1, pic);
  EXPECT_TRUE(lit_lamps().empty());
}

std::vector<Lamp>* visited;
int seen_user;

Shade record_visit(PixelRef p, int user) {
  visited->push_back(Lamp(p.surface, p.x, p.y));
  seen_user = user;
  return (Shade)(p.x + p.y);
}

TEST_F(DrawTest, ForEachVisitsEveryLampOnceInOrder) {
  std::vector<Lamp> order;
  visited = &order;
  room_for_each(record_visit, 31);
  EXPECT_EQ(seen_user, 31);
  std::vector<Lamp> want;
  for_every_lamp([&](PixelRef p) { want.push_back(Lamp(p.surface, p.x, p.y)); });
  EXPECT_EQ(order, want);
  for_every_lamp([](PixelRef p) { ASSERT_EQ(room_get_pixel(p), (Shade)(p.x + p.y)); });
  room_for_each(nullptr, 0);  // no visitor: nothing happens
}

// Returns the shade of the lamp to the left; column 0 starts each row with row + 1.
Shade copy_from_left(PixelRef p, int) {
  if (p.x == 0) return (Shade)(p.y + 1);
  return room_get_pixel(px(p.surface, p.x - 1, p.y));
}

// There is no second buffer: the value written for the left neighbour in this
// pass is what the visitor reads, so column 0 spreads along the whole row.
TEST_F(DrawTest, ForEachVisitorSeesValuesAlreadyWrittenInThisPass) {
  room_for_each(copy_from_left, 0);
  for_every_lamp([](PixelRef p) { ASSERT_EQ(room_get_pixel(p), (Shade)(p.y + 1)); });
}

}  // namespace
