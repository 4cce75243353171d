// Helper programs: PATH search, fork and exec with pipes, waiting.
#include "platform/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

std::string platform_find_program(const char* program) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The <= lets a trailing colon yield one last empty entry; an empty entry means the current
  // directory, so ":/bin" tries "." and then "/bin".
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + program;
    struct stat st;
    // access alone would also accept a directory, whose execute bit means that it can be searched.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

static void close_pair(int* fds) {
  if (fds[0] >= 0) close(fds[0]);
  if (fds[1] >= 0) close(fds[1]);
}

// Closes every pipe made so far and returns -1 with errno kept.
static int spawn_failed(int* in, int* out, int* err) {
  // close may overwrite errno, and the caller needs the one from pipe2 or fork.
  const int saved = errno;
  close_pair(in);
  close_pair(out);
  close_pair(err);
  errno = saved;
  return -1;
}

int platform_spawn(const std::vector<std::string>& args, bool pipe_in, bool pipe_out, bool pipe_err,
                   int stderr_to, ChildProcess* child) {
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  if ((pipe_in && pipe2(in, O_CLOEXEC) != 0) || (pipe_out && pipe2(out, O_CLOEXEC) != 0) ||
      (pipe_err && pipe2(err, O_CLOEXEC) != 0)) {
    return spawn_failed(in, out, err);
  }
  std::vector<char*> argv;
  // Built before fork, so the child needs no allocation. The pointers refer to the strings in
  // args.
  for (const std::string& a : args) argv.push_back((char*)a.c_str());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return spawn_failed(in, out, err);
  if (pid == 0) {
    setpgid(0, 0);
    const int null_in = open("/dev/null", O_RDONLY);
    const int null_out = open("/dev/null", O_WRONLY);
    // dup2 copies lack close-on-exec, so the chosen streams survive execv while the original pipe
    // ends close.
    dup2(pipe_in ? in[0] : null_in, 0);
    dup2(pipe_out ? out[1] : null_out, 1);
    dup2(pipe_err ? err[1] : stderr_to >= 0 ? stderr_to : null_out, 2);
    execv(argv[0], argv.data());
    // _exit leaves the stdio buffers copied from the parent unflushed. A failed execv thus shows
    // up only as status 127 from platform_wait, after platform_spawn has returned 0.
    _exit(127);
  }
  // If the parent kept the child's write ends, reading its output would never reach the end.
  if (in[0] >= 0) close(in[0]);
  if (out[1] >= 0) close(out[1]);
  if (err[1] >= 0) close(err[1]);
  child->pid = pid;
  child->stdin_fd = in[1];
  child->stdout_fd = out[0];
  child->stderr_fd = err[0];
  return 0;
}

int platform_wait(ChildProcess* child) {
  // Closing comes before waiting: a child that reads its input to the end would otherwise never
  // finish.
  for (int* fd : {&child->stdin_fd, &child->stdout_fd, &child->stderr_fd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  if (child->pid <= 0) return -1;
  int status = 0;
  while (waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
  }
  child->pid = 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
