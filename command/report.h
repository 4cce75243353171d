// Failure reports of the commands: a failed load (picture, texture, movie,
// script) and an unknown command print their console message, a failed load
// one more line with the file's name and the reason its reader recorded.
// A sink, when one is installed (the headless renderer installs one), is
// handed every report as well, while the failing command still runs.
#pragma once

// message: the console line as printed; reason: the second line, or null.
typedef void (*CommandFailureSink)(const char* message, const char* reason);

void command_set_failure_sink(CommandFailureSink sink);
// Prints message and hands it to the sink.
void command_report_failure(const char* message);
// Prints message, then "  \"NAME\": REASON" with the reason load_reason holds
// (just the reason when name is empty), and hands both to the sink.
void command_report_load_failure(const char* message, const char* name);
