/*
 * Prints command failures on the console and passes them to one optional sink shared by all
 * commands. The reason for a failed load is fetched at the time of the report, so a command must
 * report before it starts another load.
 */
#include "command/report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "platform/load_reason.h"

static CommandFailureSink failure_sink = nullptr;

void command_set_failure_sink(CommandFailureSink sink) { failure_sink = sink; }

void command_report_failure(const char* message) {
  console_print(message);
  if (failure_sink != nullptr) failure_sink(message, nullptr);
}

void command_report_load_failure(const char* message, const char* name) {
  console_print(message);
  const char* reason = load_reason();
  if (reason[0] == '\0') reason = "the reader gave no reason";
  const bool named = name != nullptr && name[0] != '\0';
  // The quotes, colon, spaces and NUL take 7 bytes beside name and reason; 8 covers them.
  const size_t size = (named ? strlen(name) : 0) + strlen(reason) + 8;
  char* line = static_cast<char*>(malloc(size));
  if (line == nullptr) {
    if (failure_sink != nullptr) failure_sink(message, nullptr);
    return;
  }
  if (named) snprintf(line, size, "  \"%s\": %s", name, reason);
  else snprintf(line, size, "  %s", reason);
  console_print(line);
  // Both strings are only lent to the sink: line is freed right after the call, so a sink that
  // keeps it must copy it.
  if (failure_sink != nullptr) failure_sink(message, line);
  free(line);
}
