#include "platform/image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "platform/pixel_fill.h"

namespace {
// Larger requests are treated as running out of memory: no caller needs one,
// and an allocation that the kernel grants lazily would only fail later,
// while the pixels are being filled.
constexpr int64_t kMaxImageBytes = int64_t{1} << 30;

// Buffers of at least this many bytes (a glyph sheet of a large size) are
// laid on whole 2 MiB pages where the system offers them: a few page faults
// instead of one per 4 KiB, and a sheet written from end to end without
// walking the page tables every few rows. Smaller ones on cache lines.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kLineBytes = 64;

// Returns the buffer and its usable bytes in *allocated; null when memory
// runs out. Freed with std::free.
uint8_t* allocatePixels(size_t size, int64_t* allocated) {
    const size_t align = size >= kHugePage ? kHugePage : kLineBytes;
    const size_t rounded = (size + align - 1) / align * align;
    void* p = std::aligned_alloc(align, rounded);
    if (p == nullptr) return nullptr;
#ifdef __linux__
    if (align == kHugePage) madvise(p, rounded, MADV_HUGEPAGE);  // only advice: a refusal changes nothing
#endif
    *allocated = static_cast<int64_t>(rounded);
    return static_cast<uint8_t*>(p);
}
}  // namespace

Image* createImage(int32_t width, int32_t height, uint32_t fill) {
    if (width < 1 || height < 1) return nullptr;
    const int64_t pitch = static_cast<int64_t>(width) * 4;
    if (pitch > kMaxImageBytes) return nullptr;
    const int64_t size = pitch * height;  // both below 2^31, so no overflow
    if (size > kMaxImageBytes) return nullptr;

    Image* image = new (std::nothrow) Image;
    if (image == nullptr) return nullptr;
    int64_t allocated = 0;
    image->pixels = allocatePixels(static_cast<size_t>(size), &allocated);
    if (image->pixels == nullptr) {
        delete image;
        return nullptr;
    }
    image->width = width;
    image->height = height;
    image->pitch = static_cast<int32_t>(pitch);
    image->capacity = allocated;
    const int64_t count = size / 4;
    fillPixels(reinterpret_cast<uint32_t*>(image->pixels), count, fill);
    return image;
}

bool reshapeImage(Image* image, int32_t width, int32_t height) {
    if (image == nullptr || width < 1 || height < 1) return false;
    const int64_t pitch = static_cast<int64_t>(width) * 4;
    const int64_t size = pitch * height;  // below 2^63: both factors below 2^33
    const int64_t held = std::max(image->capacity, static_cast<int64_t>(image->pitch) * image->height);
    if (size > held) return false;
    image->width = width;
    image->height = height;
    image->pitch = static_cast<int32_t>(pitch);
    image->capacity = held;
    return true;
}

void destroyImage(Image* image) {
    if (image == nullptr) return;
    std::free(image->pixels);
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
    size = static_cast<int64_t>(image->pitch) * image->height;
}
