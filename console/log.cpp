#include "console/log.h"

#include <cstdio>
#include <ctime>

static FILE* log_file = nullptr;

void log_close() {
  if (log_file) {
    fclose(log_file);
    log_file = nullptr;
  }
}

void log_open(const char* name) {
  log_close();
  if (!name || !name[0]) return;
  log_file = fopen(name, "w");  // replaces an existing file; null when it cannot be made
}

void log_write(const char* source, const char* text) {
  if (!log_file || !source || !source[0] || !text || !text[0]) return;
  time_t now = time(nullptr);
  struct tm local;
  if (!localtime_r(&now, &local)) return;
  fprintf(log_file, "%04d-%02d-%02d %02d:%02d:%02d ", local.tm_year + 1900, local.tm_mon + 1,
          local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  fputs(source, log_file);
  fputs(": ", log_file);
  fputs(text, log_file);
  fputc('\n', log_file);
  // Each line goes to the file at once, so a crash or a kill loses nothing.
  fflush(log_file);
}
