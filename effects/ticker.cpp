// Ticker slots and their drawing: a window of width columns along a direction
// through which the text scrolls, entering at the far end and leaving at the
// start pixel, one column per 1/speed seconds.
#include "effects/ticker.h"

#include <cstring>

#include "platform/clock.h"
#include "room/text.h"

namespace {

struct TickerSlot {
  int enabled;
  char text[TICKER_TEXT_MAX + 1];
  PixelRef start;
  Direction direction;
  int width;
  uint16_t foreground;
  uint16_t background;
  // Clock time in seconds from which the scroll position is counted.
  double reftime;
  double speed;
};

TickerSlot slots[TICKER_COUNT];

// The single range check for the slot number: on null the setters do nothing and the getters
// return a default or leave their outputs untouched.
TickerSlot* slot_at(unsigned slot) { return slot < TICKER_COUNT ? &slots[slot] : nullptr; }

}  // namespace

void ticker_init_all() {
  // Zeroed static storage alone would leave speed at 0, which holds the text still and which the
  // setter does not allow.
  for (TickerSlot& t : slots) {
    t.enabled = 0;
    t.text[0] = '\0';
    t.start = PIXEL_NONE;
    t.direction = DIR_NONE;
    t.width = TICKER_WIDTH_MIN;
    t.foreground = 255;
    t.background = 0;
    t.reftime = 0.0;
    t.speed = 1.0;
  }
}

int ticker_get_enabled(unsigned slot) {
  const TickerSlot* t = slot_at(slot);
  return t ? t->enabled : 0;
}

// Leaves reftime alone, so a ticker switched on again appears where the clock puts it, not at the
// start of its text.
void ticker_set_enabled(unsigned slot, int enabled) {
  if (TickerSlot* t = slot_at(slot)) t->enabled = enabled;
}

int ticker_get_text_length(unsigned slot) {
  const TickerSlot* t = slot_at(slot);
  return t ? static_cast<int>(std::strlen(t->text)) : 0;
}

// The pointer leads into the slot itself, so a later ticker_set_text changes what it shows.
const char* ticker_get_text(unsigned slot) {
  const TickerSlot* t = slot_at(slot);
  return t ? t->text : "";
}

void ticker_set_text(unsigned slot, const char* text) {
  TickerSlot* t = slot_at(slot);
  if (t == nullptr) return;
  // Longer text is cut at TICKER_TEXT_MAX bytes, which leaves room for the terminator; null clears
  // the text.
  size_t n = text ? strnlen(text, TICKER_TEXT_MAX) : 0;
  if (n > 0) std::memcpy(t->text, text, n);
  t->text[n] = '\0';
}

void ticker_get_position(unsigned slot, PixelRef* start, Direction* dir, int* width) {
  const TickerSlot* t = slot_at(slot);
  if (t == nullptr) return;
  *start = t->start;
  *dir = t->direction;
  *width = t->width;
}

void ticker_set_position(unsigned slot, PixelRef start, Direction dir, int width) {
  TickerSlot* t = slot_at(slot);
  if (t == nullptr) return;
  t->start = start;
  t->direction = dir;
  t->width = clamp_int(width, TICKER_WIDTH_MIN, TICKER_WIDTH_MAX);
}

void ticker_get_colors(unsigned slot, int* fg, int* bg) {
  const TickerSlot* t = slot_at(slot);
  if (t == nullptr) return;
  *fg = t->foreground;
  *bg = t->background;
}

void ticker_set_colors(unsigned slot, int fg, int bg) {
  TickerSlot* t = slot_at(slot);
  if (t == nullptr) return;
  t->foreground = static_cast<uint16_t>(clamp_int(fg, 0, COLOR_TRANSPARENT));
  t->background = static_cast<uint16_t>(clamp_int(bg, 0, COLOR_TRANSPARENT));
}

double ticker_get_reftime(unsigned slot) {
  const TickerSlot* t = slot_at(slot);
  return t ? t->reftime : 0.0;
}

void ticker_set_reftime(unsigned slot, double seconds) {
  if (TickerSlot* t = slot_at(slot)) t->reftime = clamp_double(seconds, -86400.0, 86400.0);
}

double ticker_get_speed(unsigned slot) {
  const TickerSlot* t = slot_at(slot);
  return t ? t->speed : 0.0;
}

void ticker_set_speed(unsigned slot, double columns_per_second) {
  // Position is elapsed time times speed, so a change while running makes the text jump: 10 s
  // after reftime, going from 1 to 2 moves it from column 10 to 20, before wrapping.
  if (TickerSlot* t = slot_at(slot)) t->speed = clamp_double(columns_per_second, 1.0, 100.0);
}

// The position is worked out afresh from now and nothing is accumulated, so late or skipped passes
// do not slow the text.
void ticker_update(unsigned slot, double now) {
  const TickerSlot* t = slot_at(slot);
  if (t == nullptr || t->enabled == 0) return;
  const unsigned width = static_cast<unsigned>(t->width);
  // A round covers the text and the window, so the text leaves completely before it enters again:
  // 30 columns of text in a window of 10 give 40.
  const unsigned period = text_width(t->text) + width;
  // The + 0.5 moves the text half a column period earlier than a plain floor.
  double at = float_mod((now - t->reftime) * t->speed + 0.5, static_cast<double>(period));
  // A clock far outside the reference range could leave the remainder outside
  // 0..period; such a value shows the blank window of position 0.
  unsigned position = (at >= 0.0 && at <= static_cast<double>(period)) ? static_cast<unsigned>(at) : 0;
  unsigned lead = 0;
  unsigned skip = 0;
  // While the text enters, lead blank columns come before it; after that, skip counts its columns
  // already gone. With width 10, position 3 gives lead 7 and skip 0, position 25 gives lead 0 and
  // skip 15.
  if (position < width) {
    lead = width - position;
  } else {
    skip = position - width;
  }
  text_draw_window(t->text, t->start, t->direction, t->foreground, t->background, DRAW_DISPLAY, lead, skip,
                   width);
}

void ticker_update_all() {
  // One clock reading serves the whole pass, so slots with equal settings stay in step.
  const double now = clock_now();
  for (unsigned i = 0; i < TICKER_COUNT; ++i) ticker_update(i, now);
}
