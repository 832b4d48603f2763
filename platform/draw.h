// Drawing onto an image or the screen (pass screen() from screen.h).
// Every operation clips to the target; coordinates are pixels, x right, y down.
// Operations on the screen take the screen lock for their duration.
#pragma once
#include <cstdint>
#include "platform/image.h"

void setPixel(Image* target, int32_t x, int32_t y, uint32_t colour);
// Sets one pixel to colour as given (alpha byte included); skipped outside.

uint32_t getPixel(const Image* target, int32_t x, int32_t y);
// Reads one pixel; answers 0 outside the image or for a null image.

void drawLine(Image* target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
// Straight line from (x1, y1) to (x2, y2), both ends included (Bresenham).

void drawRectangle(Image* target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
// One-pixel outline of the rectangle with corners (x1, y1), (x2, y2) in any order.

void drawFilledRectangle(Image* target, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         uint32_t colour);
// Filled rectangle with corners (x1, y1), (x2, y2) in any order, both included.

bool copyRectangle(const Image* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   Image* dest, int32_t destX = 0, int32_t destY = 0);
// Copies the source rectangle (x1, y1)-(x2, y2) (corners in any order) into
// dest with its top-left at (destX, destY), all four bytes, clipped to dest.
// Refused (false, dest unchanged) unless the rectangle lies wholly inside source.

enum class PutMode {
    Opaque,       // every pixel, all four bytes
    Transparent,  // skip pixels whose low 24 bits are 0xFF00FF, whatever the alpha
    Alpha,        // constant alpha, mask pixels skipped: each of red, green, blue becomes
                  // d + floor((s - d) * (alpha + 1) / 256); the target's alpha byte is kept
};

void putImage(Image* target, int32_t x, int32_t y, const Image* source, PutMode mode,
              int32_t alpha = 255);
// Puts the whole source image onto target with its top-left at (x, y),
// clipped to target. alpha (0..255) is used by PutMode::Alpha only.
// A null source draws nothing.
