// Images: 32-bit pixel buffers 0xAARRGGBB (bytes in memory: blue, green, red,
// alpha). The screen is itself an Image (see screen.h).
#pragma once
#include <cstdint>

constexpr uint32_t kMaskColour = 0xFFFF00FFu;   // fill of an image created without a colour
constexpr uint32_t kMaskRgb = 0x00FF00FFu;      // low 24 bits that mean "transparent"

struct Image {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;          // bytes from one row to the next (>= width * 4)
    uint8_t* pixels = nullptr;  // first pixel; rows step by pitch
    int64_t capacity = 0;       // bytes allocated at pixels
};

Image* createImage(int32_t width, int32_t height, uint32_t fill = kMaskColour);
// New image of width x height pixels, every pixel set to fill.
// Returns null for a width or height below 1 or when memory runs out
// (sizes are computed in 64 bits; never throws). A buffer above 1 GiB counts
// as running out: nothing needs one, and the kernel would grant it lazily.
// The pixels start on a 64-byte line; a buffer of 2 MiB or more starts on a
// 2 MiB page and is rounded up to whole such pages (capacity says so), which
// the system is asked to back with huge pages.

Image* createUnfilledImage(int32_t width, int32_t height);
// The same without setting the pixels, for a caller that writes every one
// before anything reads them: a fresh buffer is then written once, not
// filled first.

bool reshapeImage(Image* image, int32_t width, int32_t height);
// Gives image the geometry of a new width x height image (pitch width * 4)
// within the buffer it already has, when that buffer holds that many bytes;
// the pixels are left as they were and imageInfo reports the new geometry.
// False, and the image unchanged, for a null image, a width or height below
// 1, or a buffer too small.

void destroyImage(Image* image);
// Frees an image made by createImage or loadLibraryFont. Null is ignored.
// Never call it on the screen image.

void imageInfo(const Image* image, int32_t& width, int32_t& height, int32_t& bytesPerPixel,
               int32_t& pitch, uint8_t*& pixels, int64_t& size);
// Reports the image's geometry. For a null image: width, height,
// bytesPerPixel, pitch and size are -1 and pixels is null.
// size = whole buffer in bytes (rows only; there is no header in memory).

inline uint32_t* pixelAddress(const Image* image, int32_t x, int32_t y) {
    // Address of pixel (x, y); no bounds check.
    return reinterpret_cast<uint32_t*>(image->pixels + static_cast<int64_t>(y) * image->pitch) + x;
}
