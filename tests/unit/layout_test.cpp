// The room layouts: the stream layout is the exact inverse of the stream
// receiver's frame placement, and the slot layout is what a movie slot at
// W1/0/0 direction right really draws (checked through the slot itself).
#include "room/layout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "effects/movie_slots.h"
#include "effects/stream.h"
#include "movie/movie_write.h"
#include "tests/unit/test_support.h"

namespace {

int lamp_key(PixelRef p) { return p.surface * 100000 + p.y * 1000 + p.x; }

TEST(Layout, StreamFrameOfTheRoomIsWhatTheReceiverApplies) {
  std::vector<uint8_t> frame(STREAM_PIXEL_BYTES);
  for (size_t i = 0; i < frame.size(); i++) frame[i] = (uint8_t)(i * 7 + i / 368);
  stream_apply_frame(frame.data());
  std::vector<uint8_t> back(STREAM_PIXEL_BYTES);
  layout_stream_from_room(&room_content, back.data());
  std::set<int> lamps;
  for (int f = 0; f < LAYOUT_STREAM_ROWS; f++) {
    for (int c = 0; c < LAYOUT_COLUMNS; c++) {
      const PixelRef p = layout_lamp(LAYOUT_STREAM, f, c);
      const size_t i = (size_t)f * LAYOUT_COLUMNS + c;
      if (p.surface == SURFACE_NONE) {
        EXPECT_EQ(back[i], 0);
        continue;
      }
      ASSERT_TRUE(pixel_valid(p));
      ASSERT_EQ(room_get_pixel(p), frame[i]) << f << "," << c;
      ASSERT_EQ(back[i], frame[i]) << f << "," << c;
      EXPECT_TRUE(lamps.insert(lamp_key(p)).second) << "lamp reached twice";
    }
  }
  EXPECT_EQ((int)lamps.size(), ROOM_LAMP_COUNT);
}

TEST(Layout, KnownPlaces) {
  struct Case {
    RoomLayout layout;
    int f, c;
    PixelRef lamp;
  } cases[] = {
      {LAYOUT_STREAM, 0, 0, px(SURFACE_D, 0, 39)},     {LAYOUT_STREAM, 0, 184, px(SURFACE_D, 103, 40)},
      {LAYOUT_STREAM, 111, 0, px(SURFACE_B, 0, 39)},   {LAYOUT_STREAM, 40, 367, px(SURFACE_W4, 79, 0)},
      {LAYOUT_STREAM, 10, 150, PIXEL_NONE},            {LAYOUT_SLOT, 0, 0, px(SURFACE_W1, 0, 0)},
      {LAYOUT_SLOT, 31, 367, px(SURFACE_W4, 79, 31)},  {LAYOUT_SLOT, 32, 5, px(SURFACE_B, 5, 0)},
      {LAYOUT_SLOT, 32, 104, px(SURFACE_B, 103, 0)},   {LAYOUT_SLOT, 71, 184, px(SURFACE_B, 103, 40)},
      {LAYOUT_SLOT, 72, 0, PIXEL_NONE},
  };
  for (const Case& k : cases) {
    const PixelRef p = layout_lamp(k.layout, k.f, k.c);
    EXPECT_EQ(lamp_key(p), lamp_key(k.lamp)) << layout_name(k.layout) << " " << k.f << "," << k.c;
  }
  EXPECT_EQ(layout_by_name("stream"), LAYOUT_STREAM);
  EXPECT_EQ(layout_by_name("slot"), LAYOUT_SLOT);
  EXPECT_EQ(layout_by_name("Slot"), -1);
}

// A slot plays a movie of the slot layout's size at W1/0/0 right; every visible
// place must show on its lamp, in two frames whose values tell column and row.
TEST(Layout, SlotLayoutIsWhatTheSlotDraws) {
  const std::string name = "/tmp/velora_layout_test_" + std::to_string(getpid()) + ".bfm";
  MovieWriter w;
  ASSERT_EQ(movie_writer_open(&w, name.c_str(), LAYOUT_SLOT_ROWS, LAYOUT_COLUMNS, 1, 255), 0);
  std::vector<unsigned char> by_column(LAYOUT_SLOT_ROWS * LAYOUT_COLUMNS), by_row(by_column.size());
  for (int f = 0; f < LAYOUT_SLOT_ROWS; f++) {
    for (int c = 0; c < LAYOUT_COLUMNS; c++) {
      by_column[f * LAYOUT_COLUMNS + c] = (unsigned char)(c % 256);
      by_row[f * LAYOUT_COLUMNS + c] = (unsigned char)(f + 72 * (c / 256));
    }
  }
  ASSERT_EQ(movie_writer_frame(&w, by_column.data(), 1000), 0);
  ASSERT_EQ(movie_writer_frame(&w, by_row.data(), 1000), 0);
  ASSERT_EQ(movie_writer_finish(&w), 0);
  movie_slots_init();
  ASSERT_EQ(movie_slot_load(0, name.c_str()), 0);
  movie_slot_set_position(0, px(SURFACE_W1, 0, 0), DIR_RIGHT);
  movie_slot_set_enabled(0, 1);
  const std::vector<unsigned char>* frames[2] = {&by_column, &by_row};
  std::set<int> lamps;
  for (int k = 0; k < 2; k++) {
    room_publish();
    movie_slot_play(0, movie_slot_state(0)->last_update + k * 1.0);
    for (int f = 0; f < LAYOUT_SLOT_ROWS; f++) {
      for (int c = 0; c < LAYOUT_COLUMNS; c++) {
        if (!layout_visible(LAYOUT_SLOT, f, c)) continue;
        const PixelRef p = layout_lamp(LAYOUT_SLOT, f, c);
        lamps.insert(lamp_key(p));
        ASSERT_EQ(room_get_display_pixel(p), (*frames[k])[f * LAYOUT_COLUMNS + c]) << f << "," << c;
      }
    }
  }
  // The four walls and the whole floor, each lamp shown by one place.
  EXPECT_EQ((int)lamps.size(), 4 * 32 * 184 / 2 + 104 * 80);
  movie_slots_free();
  unlink(name.c_str());
}

}  // namespace
