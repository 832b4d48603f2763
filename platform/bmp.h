// BMP files: save a 32-bit image, load a BMP into an existing image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/image.h"

// The exact 32-bit form: 54-byte header ("BM", file size, offset 54, info size 40,
// width, positive height, 1 plane, 32 bpp, no compression, image size,
// 2834 x 2834 pixels per metre, 0, 0), rows bottom-up as blue, green, red, alpha.
std::vector<uint8_t> encodeBmp(const Image* image);

// Writes encodeBmp(image) to path. False when the image is null, the path does
// not end in ".bmp" (any case), or the file could not be written completely.
bool saveBmp(const Image* image, const std::string& path);

// Copies the common area (smaller width x smaller height from the top-left) of
// a BMP held in memory into target. 32-bit keeps the fourth byte as alpha,
// 24-bit gets alpha 0xFF. Any malformed, truncated, unsupported or hostile data
// is refused (false) and target is left unchanged; nothing is read past size.
bool loadBmpBytes(Image* target, const uint8_t* data, size_t size);

// loadBmpBytes on the whole file at path; false when it cannot be read.
bool loadBmp(Image* target, const std::string& path);
