#include "platform/file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/load_reason.h"

static const char* file_kind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a plain file";
}

// The operating system's answer for a name that did not open, in words.
static void file_open_failed(const char* name, int error) {
  if (error == ENOENT && name[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) != nullptr) {
      load_reason_set("no such file (relative names are taken from the working directory %s)", cwd);
      return;
    }
  }
  struct stat st;
  if (error == ENOENT) load_reason_set("no such file");
  else if (error == EACCES || error == EPERM) load_reason_set("permission denied");
  else if (stat(name, &st) == 0 && !S_ISREG(st.st_mode)) load_reason_set("not a regular file (%s)", file_kind(st.st_mode));
  else load_reason_set("cannot be opened: %s", strerror(error));
}

FILE* platform_open_regular(const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr) return nullptr;
  if (name[0] == '\0') {
    load_reason_set("no file name given");
    return nullptr;
  }
  // O_NONBLOCK keeps open() from waiting for a writer on a named pipe;
  // O_NOCTTY keeps a terminal device from becoming the controlling terminal.
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    file_open_failed(name, errno);
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fstat(fd, &st) != 0) load_reason_set("cannot be opened: %s", strerror(errno));
    else load_reason_set("not a regular file (%s)", file_kind(st.st_mode));
    close(fd);
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* f = fdopen(fd, mode);
  if (f == nullptr) {
    load_reason_set("cannot be opened: %s", strerror(errno));
    close(fd);
  }
  return f;
}
