// Finding and running helper programs (ffmpeg): the search along PATH, and a
// child process with its standard input, output and error on pipes or files.
// Used by the headless renderer's video output and by velora-movie.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// The full name of an executable regular file called program along PATH, or
// "" when there is none.
std::string platform_find_program(const char* program);

struct ChildProcess {
  pid_t pid;       // 0 when not running
  int stdin_fd;    // our end of its standard input, or -1
  int stdout_fd;   // our end of its standard output, or -1
  int stderr_fd;   // our end of its standard error, or -1
};

// Starts args[0] (a full name) with args (no terminating null needed), in a
// process group of its own. Each pipe flag gives it a pipe for that stream;
// otherwise stdin reads /dev/null, stdout goes to /dev/null and stderr to
// stderr_to (a descriptor, or -1 for /dev/null). Our ends are close-on-exec.
// Returns 0, or -1 with errno set.
int platform_spawn(const std::vector<std::string>& args, bool pipe_in, bool pipe_out, bool pipe_err,
                   int stderr_to, ChildProcess* child);
// Closes our pipe ends and waits; the exit status, or -1 when killed.
int platform_wait(ChildProcess* child);
