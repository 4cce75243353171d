// The pending script text, file loading, and the runner with its three states.
// The text lives in one heap block; consumed lines are dropped from the front by
// moving a start offset, and the block is compacted when text is appended.
#include "command/script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "command/command.h"
#include "console/console.h"
#include "platform/file.h"
#include "platform/load_reason.h"

#include <string>
#include <vector>

namespace {

const int SCRIPT_PIECE_MAX = 1023;  // longest piece of a file line read at once

char* pending_block = nullptr;  // start..start+length is the pending text, NUL after it
size_t pending_start = 0;
size_t pending_length = 0;
size_t pending_capacity = 0;

// Where each pending line came from, one entry per line in the same order, so
// that failures can name the script file and line. Consumed entries are
// dropped from the front by moving origin_start, like the text.
std::vector<ScriptOrigin> origins;
size_t origin_start = 0;
std::vector<std::string> origin_files;  // file names; an origin's file indexes here
ScriptOrigin current_origin = {SCRIPT_ORIGIN_NONE, 0};

ScriptRunState run_state = SCRIPT_RUNNING;
double wake_time = 0.0;

char empty_text[1] = {'\0'};

// Makes room for extra more characters after the pending text (plus the NUL),
// moving the text to the front of the block. False when memory runs out.
bool pending_reserve(size_t extra) {
  if (pending_block != nullptr && pending_start > 0) {
    std::memmove(pending_block, pending_block + pending_start, pending_length + 1);
    pending_start = 0;
  }
  size_t need = pending_length + extra + 1;
  if (pending_block != nullptr && need <= pending_capacity) return true;
  size_t cap = pending_capacity < 256 ? 256 : pending_capacity;
  while (cap < need) cap *= 2;
  char* grown = static_cast<char*>(std::realloc(pending_block, cap));
  if (grown == nullptr) return false;
  if (pending_block == nullptr) grown[0] = '\0';
  pending_block = grown;
  pending_capacity = cap;
  return true;
}

bool pending_append(const char* text, size_t n) {
  if (!pending_reserve(n)) return false;
  std::memcpy(pending_block + pending_length, text, n);
  pending_length += n;
  pending_block[pending_length] = '\0';
  return true;
}

void origin_push(int file, int line) {
  if (origin_start > 0 && origin_start * 2 >= origins.size()) {
    origins.erase(origins.begin(), origins.begin() + (long)origin_start);
    origin_start = 0;
  }
  origins.push_back(ScriptOrigin{file, line});
}

// The index of a file name, added once: a script that loads itself in a loop
// does not grow the list.
int origin_file_index(const char* name) {
  for (size_t i = 0; i < origin_files.size(); ++i) {
    if (origin_files[i] == name) return (int)i;
  }
  origin_files.push_back(name);
  return (int)origin_files.size() - 1;
}

ScriptOrigin origin_pop() {
  if (origin_start >= origins.size()) return ScriptOrigin{SCRIPT_ORIGIN_NONE, 0};
  return origins[origin_start++];
}

char* pending_text() { return pending_block == nullptr ? empty_text : pending_block + pending_start; }

// Reads the next piece of a line like fgets with a 1024-byte buffer (at most
// 1023 characters, ending after a line feed) but keeps NUL bytes countable.
// Returns the number of characters read, 0 at the end of the file.
size_t read_piece(FILE* f, char* piece) {
  size_t n = 0;
  while (n < static_cast<size_t>(SCRIPT_PIECE_MAX)) {
    int ch = std::getc(f);
    if (ch == EOF) break;
    piece[n++] = static_cast<char>(ch);
    if (ch == '\n') break;
  }
  return n;
}

}  // namespace

void script_set_pending(const char* command) {
  script_clear_pending();
  if (command != nullptr && pending_append(command, std::strlen(command))) origin_push(SCRIPT_ORIGIN_COMMAND_LINE, 0);
}

int script_append_file(const char* name) {
  load_reason_clear();
  if (name == nullptr || name[0] == '\0') {
    load_reason_set("no file name given");
    return -1;
  }
  if (pending_length >= static_cast<size_t>(SCRIPT_TEXT_LIMIT)) {
    load_reason_set("too long a script: the lines still to run already hold %zu characters, the limit is %ld",
                    pending_length, SCRIPT_TEXT_LIMIT);
    return -1;
  }
  FILE* f = platform_open_regular(name, "r");
  if (f == nullptr) return -1;
  const size_t length_before = pending_length;
  const size_t origins_before = origins.size() - origin_start;
  if (pending_length > 0 && pending_text()[pending_length - 1] != '\n') pending_append("\n", 1);
  const int file = origin_file_index(name);
  char piece[SCRIPT_PIECE_MAX + 1];
  int count = 0;
  int line = 1;
  for (;;) {
    size_t n = read_piece(f, piece);
    if (n == 0) break;
    const int piece_line = line;
    if (piece[n - 1] == '\n') ++line;
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
      if (static_cast<unsigned char>(piece[i]) >= 32) piece[kept++] = piece[i];
    }
    if (kept == 0) continue;
    piece[kept++] = '\n';
    if (!pending_append(piece, kept)) break;
    origin_push(file, piece_line);
    ++count;
  }
  // A name that opens but cannot be read (a directory opens fine here) is a
  // failed load, not an empty script: leave the pending text as it was.
  const bool unreadable = std::ferror(f) != 0 && count == 0;
  std::fclose(f);
  if (unreadable) {
    load_reason_set("the file cannot be read");
    origins.resize(origin_start + origins_before);
    pending_length = length_before;
    pending_text()[pending_length] = '\0';
    return -1;
  }
  return count;
}

void script_run() {
  if (run_state == SCRIPT_WAITING && clock_now() >= wake_time) run_state = SCRIPT_RUNNING;
  if (run_state != SCRIPT_RUNNING) return;
  for (int i = 0; i < SCRIPT_LINES_PER_PASS; ++i) {
    if (script_step() != 0) break;
  }
}

int script_step() {
  if (pending_length == 0) return 1;
  char* text = pending_text();
  size_t skip = 0;
  while (skip < pending_length && (text[skip] == ' ' || text[skip] == '\n')) ++skip;
  if (skip == pending_length) {
    script_clear_pending();
    return 1;
  }
  size_t end = skip;
  while (end < pending_length && text[end] != '\n') ++end;
  size_t line_length = end - skip;

  // The command gets a writable copy of its own, and the line leaves the
  // pending text first, so a command may load or replace scripts freely.
  char* line = static_cast<char*>(std::malloc(line_length + 1));
  if (line == nullptr) return 1;
  for (size_t i = 0; i < skip; ++i) {
    if (text[i] == '\n') origin_pop();
  }
  ScriptOrigin origin = origin_pop();
  std::memcpy(line, text + skip, line_length);
  line[line_length] = '\0';
  size_t consumed = end < pending_length ? end + 1 : end;
  pending_start += consumed;
  pending_length -= consumed;

  char echo[256];
  std::snprintf(echo, sizeof echo, "[script] %s", line);
  console_print(echo);
  current_origin = origin;
  int result = command_execute(line);
  current_origin = ScriptOrigin{SCRIPT_ORIGIN_NONE, 0};
  std::free(line);
  return result;
}

void script_free() {
  std::free(pending_block);
  pending_block = nullptr;
  pending_start = 0;
  pending_length = 0;
  pending_capacity = 0;
  std::vector<ScriptOrigin>().swap(origins);
  std::vector<std::string>().swap(origin_files);
  origin_start = 0;
}

const char* script_pending() { return pending_text(); }

void script_clear_pending() {
  origins.clear();
  origin_start = 0;
  pending_start = 0;
  pending_length = 0;
  if (pending_block != nullptr) pending_block[0] = '\0';
}

ScriptOrigin script_current_origin() { return current_origin; }

const char* script_origin_file(ScriptOrigin origin) {
  if (origin.file < 0 || (size_t)origin.file >= origin_files.size()) return nullptr;
  return origin_files[(size_t)origin.file].c_str();
}

ScriptRunState script_state() { return run_state; }
void script_set_state(ScriptRunState s) { run_state = s; }
double script_wake_time() { return wake_time; }
void script_set_wake_time(double t) { wake_time = t; }
