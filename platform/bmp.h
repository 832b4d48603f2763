// BMP files: save a 32-bit image, load a BMP into an existing image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/files.h"
#include "platform/image.h"
#include "platform/progress.h"

std::vector<uint8_t> encodeBmp(const Image* image);
// The exact 32-bit form: 54-byte header ("BM", file size, offset 54, info size 40,
// width, positive height, 1 plane, 32 bpp, no compression, image size,
// 2834 x 2834 pixels per metre, 0, 0), rows bottom-up as blue, green, red, alpha.

uint64_t bmpFileSize(const Image* image);
// Size in bytes of encodeBmp(image); 0 when there is none.

bool writeBmp(NewFile& file, const Image* image, const Progress* progress, int64_t total);
// Writes the bytes of encodeBmp(image) to file, header and rows streamed from
// the image through one small buffer. Reports the bytes written so far out
// of total (which may count more work after the file) to progress.
// False without an image or when a write failed.

bool bmpSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height);
// Reads width and height (rows, whichever way they are stored) from the
// header of a BMP held in memory; false when it is no BMP loadBmpBytes takes.

bool saveBmp(const Image* image, const std::string& path);
// Writes encodeBmp(image) to path. False when the image is null, the path does
// not end in ".bmp" (any case), or the file could not be written completely.

bool loadBmpBytes(Image* target, const uint8_t* data, size_t size);
// Copies the common area (smaller width x smaller height from the top-left) of
// a BMP held in memory into target. 32-bit keeps the fourth byte as alpha,
// 24-bit gets alpha 0xFF. Any malformed, truncated, unsupported or hostile data
// is refused (false) and target is left unchanged; nothing is read past size.

bool loadBmp(Image* target, const std::string& path);
// loadBmpBytes on the whole file at path; false when it cannot be read.
