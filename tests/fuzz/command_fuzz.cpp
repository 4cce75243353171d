// Feeds arbitrary bytes as one command line to the interpreter. Commands only
// read files (ScriptLoad, ImageBmp, ImageJpg may open whatever name the input
// gives), so nothing on disk changes. Names under /dev, /proc and /sys are left
// out: reading a device such as /dev/zero never ends. After every input the
// exit request, the pending script and the runner state are put back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "command/command.h"
#include "command/script.h"

static bool names_special_files(const char* line) {
  return std::strstr(line, "/dev") != nullptr || std::strstr(line, "/proc") != nullptr ||
         std::strstr(line, "/sys") != nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> line(data, data + size);
  line.push_back('\0');
  if (names_special_files(line.data())) return 0;
  command_execute(line.data());
  app_exit_requested = false;
  script_clear_pending();
  script_set_state(SCRIPT_RUNNING);
  return 0;
}
