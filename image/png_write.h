// PNG encoding of 8-bit RGB pictures into memory, through libpng. The same
// pixels always give the same bytes (no time stamp or other varying chunk).
// Used by the headless renderer for its numbered frames.
#pragma once
#include <cstddef>
#include <vector>

// rgb: width * height pixels of red, green, blue bytes, rows top first and
// not padded. Replaces *out with the PNG file. Returns 1, or 0 when libpng
// refuses (sizes of 0 or beyond what PNG allows).
int png_encode_rgb(const unsigned char* rgb, int width, int height, std::vector<unsigned char>* out);
