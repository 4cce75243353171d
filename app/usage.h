// What the program says about itself on the command line: the usage text of
// "--help" and "-h" (every option with its range) and the version of
// "--version". Both are printed before anything starts, and the program ends.
#pragma once
#include <cstdio>

#define APP_VERSION_TEXT "version 1.0 date 2005-03-24"

void app_print_usage(FILE* out);
void app_print_version(FILE* out);
// On standard output, then exit with status 0.
[[noreturn]] void app_print_usage_and_exit();
[[noreturn]] void app_print_version_and_exit();
