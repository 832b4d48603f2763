#include "platform/bmp.h"

#include <algorithm>
#include <cctype>

#include "platform/files.h"
#include "platform/screen_internal.h"

namespace {
void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get16(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8); }
uint32_t get32(const uint8_t* p) {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

bool endsWithBmp(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".bmp";
}

constexpr size_t kFileHeader = 14;
constexpr size_t kHeaderSize = 54;
}  // namespace

std::vector<uint8_t> encodeBmp(const Image* image) {
    std::vector<uint8_t> out;
    if (image == nullptr || image->pixels == nullptr || image->width < 1 || image->height < 1)
        return out;
    // createImage keeps images below 1 GiB, so every size fits the 32-bit fields.
    const uint64_t rowBytes = uint64_t{static_cast<uint32_t>(image->width)} * 4;
    const uint64_t dataBytes = rowBytes * static_cast<uint32_t>(image->height);
    if (kHeaderSize + dataBytes > 0xFFFFFFFFull) return out;
    out.assign(kHeaderSize + dataBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, static_cast<uint32_t>(kHeaderSize + dataBytes));
    put32(out, 10, kHeaderSize);
    put32(out, 14, 40);
    put32(out, 18, static_cast<uint32_t>(image->width));
    put32(out, 22, static_cast<uint32_t>(image->height));
    put16(out, 26, 1);
    put16(out, 28, 32);
    put32(out, 30, 0);
    put32(out, 34, static_cast<uint32_t>(dataBytes));
    put32(out, 38, 2834);
    put32(out, 42, 2834);
    size_t at = kHeaderSize;
    for (int32_t y = image->height - 1; y >= 0; --y) {
        const uint32_t* row = pixelAddress(image, 0, y);
        for (int32_t x = 0; x < image->width; ++x, at += 4) put32(out, at, row[x]);
    }
    return out;
}

bool saveBmp(const Image* image, const std::string& path) {
    if (image == nullptr || !endsWithBmp(path)) return false;
    const std::vector<uint8_t> bytes = encodeBmp(image);
    if (bytes.empty()) return false;
    return writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

bool loadBmpBytes(Image* target, const uint8_t* data, size_t size) {
    if (target == nullptr || target->pixels == nullptr || target->width < 1 || target->height < 1)
        return false;
    if (data == nullptr || size < kHeaderSize) return false;
    if (data[0] != 'B' || data[1] != 'M') return false;

    const uint64_t offset = get32(data + 10);
    const uint64_t infoSize = get32(data + 14);
    // BITMAPINFOHEADER and its longer successors share the first 40 bytes.
    if (infoSize < 40 || kFileHeader + infoSize > size) return false;
    const int32_t width = static_cast<int32_t>(get32(data + 18));
    const int32_t rawHeight = static_cast<int32_t>(get32(data + 22));
    const uint32_t planes = get16(data + 26);
    const uint32_t bits = get16(data + 28);
    const uint32_t compression = get32(data + 30);
    if (width < 1 || rawHeight == 0 || rawHeight == INT32_MIN) return false;
    if (planes != 1 || (bits != 24 && bits != 32) || compression != 0) return false;
    // A negative height stores the rows top-down.
    const bool topDown = rawHeight < 0;
    const uint64_t height = topDown ? static_cast<uint64_t>(-int64_t{rawHeight}) : rawHeight;

    const uint64_t bytesPerPixel = bits / 8;
    const uint64_t stride = (uint64_t{static_cast<uint32_t>(width)} * bytesPerPixel + 3) / 4 * 4;
    if (offset < kFileHeader + infoSize || offset > size) return false;
    const uint64_t available = size - offset;
    if (stride > available || height > available / stride) return false;

    const int32_t w = static_cast<int32_t>(std::min<uint64_t>(width, target->width));
    const int32_t h = static_cast<int32_t>(std::min<uint64_t>(height, target->height));
    ScreenLockGuard lock(target);
    for (int32_t y = 0; y < h; ++y) {
        const uint64_t fileRow = topDown ? y : height - 1 - y;
        const uint8_t* src = data + offset + fileRow * stride;
        uint32_t* dst = pixelAddress(target, 0, y);
        for (int32_t x = 0; x < w; ++x, src += bytesPerPixel) {
            const uint32_t alpha = bits == 32 ? src[3] : 0xFFu;
            dst[x] = (alpha << 24) | (uint32_t{src[2]} << 16) | (uint32_t{src[1]} << 8) | src[0];
        }
    }
    return true;
}

bool loadBmp(Image* target, const std::string& path) {
    if (target == nullptr) return false;
    std::string bytes;
    if (!readWholeFile(path, bytes)) return false;
    return loadBmpBytes(target, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
