// LVGL's compressed glyph bitmaps: each row XORed with the row above it
// (the first row as it is), then the values run-length coded as LVGL's
// decoder reads them. Values are `bpp` bits wide, written from the high bit
// of each byte; the decoder keeps its state across rows.
//
// The code, as the decoder reads it: a value; when a value equals the one
// before, each further 1 bit repeats it, a 0 bit is followed by a new
// value; the 11th 1 bit in a row of repeats is followed by a 6-bit count C,
// which gives C - 1 further repeats and then a new value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

void appendLvglCompressed(const std::vector<uint8_t>& values, int32_t width, int32_t height, int bpp,
                          std::vector<uint8_t>& out);
// Appends the code for a glyph of width x height values (each below
// 1 << bpp, rows top-down) to out, padded with zero bits to a whole byte.
// bpp is 2, 3 or 4 (what LVGL decodes).
