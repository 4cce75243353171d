// velora-movie: videos and pictures to room movies and back. One file per
// command (import.cpp, export.cpp, info.cpp, template in picture.cpp), the
// option words and the error line shared here. Every failure prints one line
// "velora-movie: ..." on standard error and ends with status 1.
#pragma once
#include <string>

int tool_import(int argc, char** argv);
int tool_export(int argc, char** argv);
int tool_info(int argc, char** argv);
int tool_template(int argc, char** argv);

// Prints "velora-movie: <message>" and returns 1.
int tool_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reads the value of option `name` as a number in lo..hi; false (and the error
// printed) when it is missing, not a number or out of range.
bool tool_number(const char* name, const char* text, double lo, double hi, double* value);
// The same for whole numbers.
bool tool_integer(const char* name, const char* text, long lo, long hi, long* value);
// "WxH" with both in 1..max.
bool tool_size(const char* text, int max, int* width, int* height);
bool tool_is_folder(const char* path);
// Same folder, hidden temporary name: ".NAME.part" beside NAME.
std::string tool_temporary_name(const std::string& target);
