/*
 * Keeps one reason text in a static buffer, where an empty first character means that nothing is
 * recorded yet.
 */
#include "platform/load_reason.h"

#include <cstdarg>
#include <cstdio>

static char reason_text[512];

void load_reason_clear() { reason_text[0] = '\0'; }

void load_reason_set(const char* format, ...) {
  if (reason_text[0] != '\0') return;
  va_list ap;
  va_start(ap, format);
  vsnprintf(reason_text, sizeof reason_text, format, ap);
  va_end(ap);
}

const char* load_reason() { return reason_text; }
