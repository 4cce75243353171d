// Small helpers the unit tests share: lamp references, the console's history
// rows, and running a command line on a private copy as the callers do.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "command/command.h"
#include "console/console.h"
#include "room/room.h"

inline PixelRef px(int s, int x, int y) {
  PixelRef p;
  p.surface = (uint8_t)s;
  p.x = (uint16_t)x;
  p.y = (uint16_t)y;
  return p;
}

// Every history row above the input row, oldest first.
inline std::vector<std::string> printed() {
  std::vector<std::string> out;
  for (int r = 0; r < console_buffer.input_row; ++r) {
    const char* p = reinterpret_cast<const char*>(console_buffer.rows[r]);
    out.emplace_back(p, strnlen(p, CONSOLE_COLUMNS));
  }
  return out;
}

inline std::string last_printed() {
  std::vector<std::string> rows = printed();
  return rows.empty() ? std::string("<nothing>") : rows.back();
}

// The interpreter may change the line, so it gets a copy of its own.
inline int run(const std::string& line) {
  std::vector<char> copy(line.begin(), line.end());
  copy.push_back('\0');
  return command_execute(copy.data());
}
