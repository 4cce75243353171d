// A plain reference for the movie readers, written straight on the formats'
// formatted-input patterns (fscanf/sscanf with the patterns as they stand) and
// on their step lists, one value at a time. Slow but easy to check by eye; the
// unit tests and the fuzz target compare the fast readers with it.
#pragma once
#include <string>

#include "movie/movie.h"

Movie* reference_load_lights(const char* name);
Movie* reference_load_mini(const char* name);
Movie* reference_load_xml(const char* name);
Movie* reference_load_binary(const char* name);

// Empty when both movies (or both nones) agree in format, info entries, frames,
// durations and values; otherwise a description of the first difference.
std::string reference_compare(const Movie* want, const Movie* got);
