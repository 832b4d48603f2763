/*
 * Draws pixels, lines and rectangles into an Image and copies pixels between images. The drawing
 * functions turn away an image without pixels, then hold a ScreenLockGuard on the image they write
 * while the work is done; getPixel only reads and takes no lock. Coordinates may lie far outside
 * the image: they are tested or clipped before a pixel address is formed, in 64-bit arithmetic
 * where sums or differences could overflow. When source and destination have the same pixel
 * pointer, the copying functions go through a temporary buffer.
 */
#include "platform/draw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/pixel_fill.h"
#include "platform/screen_internal.h"

namespace {
bool inside(const Image* t, int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < t->width && y < t->height;
}

// Fills the clipped box [x1, x2] x [y1, y2] (already ordered); 64-bit so
// corners far outside the image cannot overflow.
void fillBox(Image* t, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t colour) {
    x1 = std::max<int64_t>(x1, 0);
    y1 = std::max<int64_t>(y1, 0);
    x2 = std::min<int64_t>(x2, t->width - 1);
    y2 = std::min<int64_t>(y2, t->height - 1);
    // A box wholly outside comes out of the clipping reversed: in an image 320 wide, columns 400
    // to 500 become 400 to 319.
    if (x1 > x2 || y1 > y2) return;
    const int64_t width = x2 - x1 + 1;
    uint32_t* first = pixelAddress(t, static_cast<int32_t>(x1), static_cast<int32_t>(y1));
    // Whole rows without padding between them are one run.
    if (width == t->width && int64_t{t->pitch} == width * 4) {
        fillPixels(first, width * (y2 - y1 + 1), colour);
        return;
    }
    for (int64_t y = y1; y <= y2; ++y)
        fillPixels(pixelAddress(t, static_cast<int32_t>(x1), static_cast<int32_t>(y)), width, colour);
}

// Walks one pixel at a time along the axis with the larger distance, both end points included, and
// derives the other coordinate. From (0,0) to (5,2), denom is 10 and rem starts at 5; y runs 0, 0,
// 1, 1, 2, 2 as x goes from 0 to 5.
void plotLine(Image* t, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t colour) {
    const int64_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
    const int64_t dy = y2 > y1 ? y2 - y1 : y1 - y2;
    const int64_t sx = x2 >= x1 ? 1 : -1;
    const int64_t sy = y2 >= y1 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int64_t major = xMajor ? dx : dy;
    const int64_t minor = xMajor ? dy : dx;
    const int64_t start = xMajor ? x1 : y1;
    const int64_t step = xMajor ? sx : sy;
    const int64_t limit = xMajor ? t->width : t->height;

    // Only the steps whose major coordinate lies inside the image are walked.
    int64_t first = 0, last = major;
    if (step > 0) {
        // Step i stands at start + i, which must be within 0 and limit - 1. A line starting at
        // -100 therefore begins at step 100.
        first = std::max<int64_t>(first, -start);
        last = std::min<int64_t>(last, limit - 1 - start);
    } else {
        // Walking downwards, step i stands at start - i, so the far edge sets the first step and
        // coordinate 0 the last.
        first = std::max<int64_t>(first, start - (limit - 1));
        last = std::min<int64_t>(last, start);
    }
    if (first > last) return;
    // The minor offset of step i is i * minor / major rounded to nearest, halves
    // away from the start point: the pixel Bresenham's error term picks, in
    // closed form, so the walk can begin where the line enters the image. It is
    // (2 i minor + major) / (2 major); the quotient and remainder are computed
    // once for the first step and then carried along.
    const int64_t denom = 2 * (major == 0 ? 1 : major);
    // first can reach 2^31 and minor nearly 2^32, so the doubled product can exceed int64_t.
    const __int128 num = static_cast<__int128>(2) * first * minor + (major == 0 ? 1 : major);
    int64_t offset = static_cast<int64_t>(num / denom);
    int64_t rem = static_cast<int64_t>(num % denom);
    for (int64_t i = first; i <= last; ++i) {
        const int64_t x = xMajor ? x1 + sx * i : x1 + sx * offset;
        const int64_t y = xMajor ? y1 + sy * offset : y1 + sy * i;
        // Only the major coordinate was clipped beforehand; the minor one can still be outside.
        if (inside(t, x, y)) *pixelAddress(t, static_cast<int32_t>(x), static_cast<int32_t>(y)) = colour;
        rem += 2 * minor;
        // minor is at most major, so 2 * minor is at most denom and one subtraction per step is
        // enough.
        if (rem >= denom) {
            rem -= denom;
            ++offset;
        }
    }
}

bool usable(const Image* t) { return t != nullptr && t->pixels != nullptr; }
}  // namespace

void setPixel(Image* target, int32_t x, int32_t y, uint32_t colour) {
    if (!usable(target) || !inside(target, x, y)) return;
    ScreenLockGuard lock(target);
    *pixelAddress(target, x, y) = colour;
}

uint32_t getPixel(const Image* target, int32_t x, int32_t y) {
    // Outside the image the answer is 0, which a caller can't tell from a stored pixel of value 0.
    if (!usable(target) || !inside(target, x, y)) return 0;
    return *pixelAddress(target, x, y);
}

void drawLine(Image* target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    if (!usable(target)) return;
    ScreenLockGuard lock(target);
    plotLine(target, x1, y1, x2, y2, colour);
}

void drawRectangle(Image* target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    if (!usable(target)) return;
    ScreenLockGuard lock(target);
    const int64_t l = std::min(x1, x2), r = std::max(x1, x2);
    const int64_t t = std::min(y1, y2), b = std::max(y1, y2);
    // Each side is clipped on its own, so a side beyond the image disappears instead of sliding to
    // the border.
    fillBox(target, l, t, r, t, colour);
    fillBox(target, l, b, r, b, colour);
    fillBox(target, l, t, l, b, colour);
    fillBox(target, r, t, r, b, colour);
}

void drawFilledRectangle(Image* target, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         uint32_t colour) {
    if (!usable(target)) return;
    ScreenLockGuard lock(target);
    fillBox(target, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), colour);
}

bool copyRectangle(const Image* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   Image* dest, int32_t destX, int32_t destY) {
    if (!usable(source) || !usable(dest)) return false;
    const int32_t l = std::min(x1, x2), r = std::max(x1, x2);
    const int32_t t = std::min(y1, y2), b = std::max(y1, y2);
    // The source rectangle must lie wholly inside its image or nothing is copied. The destination
    // is clipped instead, and the result is true even when no pixel lands there.
    if (l < 0 || t < 0 || r >= source->width || b >= source->height) return false;

    ScreenLockGuard lock(dest);
    // Destination columns and rows that land inside dest.
    const int64_t w = int64_t{r} - l + 1, h = int64_t{b} - t + 1;
    // Columns are counted from the rectangle's left edge. With destX = -3 and w = 10 in a wide
    // enough dest, columns 3 to 9 are copied and land at 0 to 6.
    const int64_t c0 = std::max<int64_t>(0, -int64_t{destX});
    const int64_t c1 = std::min<int64_t>(w, int64_t{dest->width} - destX);
    const int64_t r0 = std::max<int64_t>(0, -int64_t{destY});
    const int64_t r1 = std::min<int64_t>(h, int64_t{dest->height} - destY);
    if (c0 >= c1 || r0 >= r1) return true;
    const size_t bytes = static_cast<size_t>(c1 - c0) * 4;
    // Copying an image onto itself must read every row before it is overwritten.
    std::vector<uint8_t> staging;
    const bool same = source->pixels == dest->pixels;
    if (same) staging.resize(bytes * static_cast<size_t>(r1 - r0));
    for (int64_t row = r0; row < r1; ++row) {
        const uint32_t* from = pixelAddress(source, static_cast<int32_t>(l + c0), static_cast<int32_t>(t + row));
        if (same)
            std::memcpy(staging.data() + bytes * static_cast<size_t>(row - r0), from, bytes);
        else
            std::memcpy(pixelAddress(dest, static_cast<int32_t>(destX + c0), static_cast<int32_t>(destY + row)),
                        from, bytes);
    }
    if (same)
        for (int64_t row = r0; row < r1; ++row)
            std::memcpy(pixelAddress(dest, static_cast<int32_t>(destX + c0), static_cast<int32_t>(destY + row)),
                        staging.data() + bytes * static_cast<size_t>(row - r0), bytes);
    return true;
}

void putImage(Image* target, int32_t x, int32_t y, const Image* source, PutMode mode, int32_t alpha) {
    if (!usable(source) || !usable(target)) return;
    ScreenLockGuard lock(target);
    const int64_t c0 = std::max<int64_t>(0, -int64_t{x});
    const int64_t c1 = std::min<int64_t>(source->width, int64_t{target->width} - x);
    const int64_t r0 = std::max<int64_t>(0, -int64_t{y});
    const int64_t r1 = std::min<int64_t>(source->height, int64_t{target->height} - y);
    if (c0 >= c1 || r0 >= r1) return;

    // Putting an image onto itself reads from a snapshot of the source.
    Image snapshot;
    std::vector<uint8_t> copy;
    if (source->pixels == target->pixels) {
        // The whole pixel block is copied, padding included, so the width, height and pitch taken
        // over by snapshot still describe it. copy must live until the loop ends.
        copy.assign(source->pixels, source->pixels + static_cast<size_t>(source->pitch) * source->height);
        snapshot = *source;
        snapshot.pixels = copy.data();
        source = &snapshot;
    }
    // The weight runs from 1 to 256, so alpha 255 gives exactly the source colour after the shift
    // by 8. Alpha 0 still has weight 1: a channel where the source is darker drops by one.
    const int32_t a = std::clamp(alpha, 0, 255) + 1;
    for (int64_t row = r0; row < r1; ++row) {
        const uint32_t* s = pixelAddress(source, 0, static_cast<int32_t>(row));
        uint32_t* d = pixelAddress(target, 0, static_cast<int32_t>(y + row));
        for (int64_t col = c0; col < c1; ++col) {
            const uint32_t sp = s[col];
            switch (mode) {
                case PutMode::Opaque:
                    d[x + col] = sp;
                    break;
                case PutMode::Transparent:
                    // The mask test ignores the alpha byte, so a pixel with the mask's colour is
                    // skipped whatever its alpha.
                    if ((sp & 0xFFFFFFu) != kMaskRgb) d[x + col] = sp;
                    break;
                case PutMode::Alpha: {
                    if ((sp & 0xFFFFFFu) == kMaskRgb) break;
                    const uint32_t dp = d[x + col];
                    // The target keeps its own alpha byte; the source's alpha byte plays no part
                    // in the blend.
                    uint32_t out = dp & 0xFF000000u;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const int32_t sc = (sp >> shift) & 0xFF, dc = (dp >> shift) & 0xFF;
                        // >> 8 on a negative product floors, as the blend requires.
                        const int32_t c = dc + (((sc - dc) * a) >> 8);
                        // c lies between dc and sc, so it can't spill into the next channel. With
                        // sc = 200, dc = 100 and alpha 127, the weight is 128 and c = 100 + (12800
                        // >> 8) = 150.
                        out |= static_cast<uint32_t>(c) << shift;
                    }
                    d[x + col] = out;
                    break;
                }
            }
        }
    }
}
