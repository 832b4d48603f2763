/*
 * Pixel buffers are allocated, reshaped, described and freed here. createImage fills what
 * createUnfilledImage allocates, so the size limits are checked in one place. An Image keeps its
 * geometry apart from its capacity, which lets reshapeImage lay out other dimensions over the same
 * memory. Failures come back as null or false.
 */
#include "platform/image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/page_memory.h"
#include "platform/pixel_fill.h"

namespace {
// Larger requests are treated as running out of memory: no caller needs one,
// and an allocation that the kernel grants lazily would only fail later,
// while the pixels are being filled.
constexpr int64_t kMaxImageBytes = int64_t{1} << 30;
}  // namespace

Image* createUnfilledImage(int32_t width, int32_t height) {
    if (width < 1 || height < 1) return nullptr;
    const int64_t pitch = static_cast<int64_t>(width) * 4;
    // Checked before the multiplication: it bounds the product below and makes the later narrowing
    // of pitch to 32 bits lossless.
    if (pitch > kMaxImageBytes) return nullptr;
    const int64_t size = pitch * height;  // both below 2^31, so no overflow
    if (size > kMaxImageBytes) return nullptr;

    Image* image = new (std::nothrow) Image;
    if (image == nullptr) return nullptr;
    size_t allocated = 0;
    image->pixels = allocatePages(static_cast<size_t>(size), &allocated);
    if (image->pixels == nullptr) {
        delete image;
        return nullptr;
    }
    image->width = width;
    image->height = height;
    image->pitch = static_cast<int32_t>(pitch);
    // The rounded size, not the requested one: 1000 x 1000 needs 4000000 bytes but holds 4194304,
    // so reshapeImage can later make it 1024 x 1024.
    image->capacity = static_cast<int64_t>(allocated);
    return image;
}

Image* createImage(int32_t width, int32_t height, uint32_t fill) {
    Image* image = createUnfilledImage(width, height);
    if (image != nullptr) fillPixels(reinterpret_cast<uint32_t*>(image->pixels), int64_t{width} * height, fill);
    return image;
}

bool reshapeImage(Image* image, int32_t width, int32_t height) {
    if (image == nullptr || width < 1 || height < 1) return false;
    const int64_t pitch = static_cast<int64_t>(width) * 4;
    const int64_t size = pitch * height;  // below 2^63: both factors below 2^33
    // Pitch times height stands in where capacity is smaller, such as its default 0.
    const int64_t held = std::max(image->capacity, static_cast<int64_t>(image->pitch) * image->height);
    if (size > held) return false;
    image->width = width;
    image->height = height;
    image->pitch = static_cast<int32_t>(pitch);
    // Keeps the full buffer size on record, so an image made smaller can grow back.
    image->capacity = held;
    return true;
}

void destroyImage(Image* image) {
    if (image == nullptr) return;
    freePages(image->pixels);
    delete image;
}

void imageInfo(const Image* image, int32_t& width, int32_t& height, int32_t& bytesPerPixel,
               int32_t& pitch, uint8_t*& pixels, int64_t& size) {
    if (image == nullptr) {
        width = height = bytesPerPixel = pitch = -1;
        pixels = nullptr;
        size = -1;
        return;
    }
    width = image->width;
    height = image->height;
    bytesPerPixel = 4;
    pitch = image->pitch;
    pixels = image->pixels;
    // Counts the rows in use, so it can be less than capacity.
    size = static_cast<int64_t>(image->pitch) * image->height;
}
