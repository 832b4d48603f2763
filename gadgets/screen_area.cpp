/*
 * Copies a rectangle of the screen into a new image and later puts it back, so that whatever was
 * drawn over it can be undone. Both directions pass through one clipping step, which turns the
 * requested rectangle into inclusive corners inside the screen; subtracting x and y from those
 * corners gives the matching place in the image.
 */
#include "gadgets/screen_area.h"

#include <algorithm>

#include "platform/draw.h"
#include "platform/screen.h"

namespace {

// The part of the rectangle that lies inside the screen, inclusive corners;
// false when nothing of it does.
bool clipToScreen(int32_t x, int32_t y, int32_t w, int32_t h, int32_t& x1, int32_t& y1, int32_t& x2,
                  int32_t& y2) {
    const Image* s = screen();
    if (s == nullptr) return false;
    // The sums are 64-bit so that x + w - 1 cannot overflow. With x = -5 and w = 20 the corners
    // are 0 and 14, and the copy starts at column 5 of the image.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t{x} + w - 1, s->width - 1);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + h - 1, s->height - 1);
    if (left > right || top > bottom) return false;
    x1 = int32_t(left);
    y1 = int32_t(top);
    x2 = int32_t(right);
    y2 = int32_t(bottom);
    return true;
}

}  // namespace

Image* saveScreenArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (screen() == nullptr) return nullptr;
    Image* saved = createImage(width, height);
    if (saved == nullptr) return nullptr;
    int32_t x1, y1, x2, y2;
    if (clipToScreen(x, y, width, height, x1, y1, x2, y2))
        copyRectangle(screen(), x1, y1, x2, y2, saved, x1 - x, y1 - y);
    return saved;
}

void restoreScreenArea(Image* saved, int32_t x, int32_t y) {
    if (saved == nullptr) return;
    int32_t x1, y1, x2, y2;
    if (!clipToScreen(x, y, saved->width, saved->height, x1, y1, x2, y2)) return;
    lockScreen();
    copyRectangle(saved, x1 - x, y1 - y, x2 - x, y2 - y, screen(), x1, y1);
    unlockScreen();
}
