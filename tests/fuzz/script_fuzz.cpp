// Feeds arbitrary bytes as a script file: they are written to a temporary file,
// loaded into the pending text and run line by line until the text is used up
// or a step bound is reached (a script may load further files). Inputs naming
// /dev, /proc or /sys are left out, since reading a device may never end.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "command/script.h"

static char name[64];

static void remove_file() { unlink(name); }

static bool names_special_files(const uint8_t* data, size_t size) {
  for (const char* word : {"/dev", "/proc", "/sys"}) {
    if (memmem(data, size, word, std::strlen(word)) != nullptr) return true;
  }
  return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (names_special_files(data, size)) return 0;
  if (name[0] == '\0') {
    std::snprintf(name, sizeof name, "/tmp/velora_fuzz_%d.script", static_cast<int>(getpid()));
    std::atexit(remove_file);
  }
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);

  script_clear_pending();
  int lines = script_append_file(name);
  if (lines < 0) abort();  // the file exists and the pending text was empty
  // Every line consumed removes at least one character, so the bound only
  // matters when a script loads files itself.
  for (long step = 0; step < 4 * static_cast<long>(size) + 64 && script_pending()[0] != '\0'; ++step) {
    script_step();
  }
  app_exit_requested = false;
  script_clear_pending();
  script_set_state(SCRIPT_RUNNING);
  return 0;
}
