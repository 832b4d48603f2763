/*
 * Converts between an Image's 32-bit pixel rows and BMP bytes, in memory or on disk. Saving starts
 * at bmpFileSize, which decides whether an image can be stored; bmpHeader builds the header from
 * its answer, and encodeBmp and writeBmp put the rows behind it, last row first. Loading starts at
 * readLayout, which checks the header against the data size once and fills a BmpLayout; bmpSize
 * and loadBmpBytes then work from that alone. saveBmp and loadBmp add the file handling around
 * these.
 */
#include "platform/bmp.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

#include "platform/files.h"
#include "platform/screen_internal.h"

namespace {
void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Byte i takes bits 8i to 8i + 7, so 54 is stored as 36 00 00 00 in hex on a host of either byte
// order. The caller has sized out to reach at + 3.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get16(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8); }
// Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by 24
// would run into the sign bit.
uint32_t get32(const uint8_t* p) {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

bool endsWithBmp(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    // tolower is defined only for unsigned char values and EOF, so a negative char from a
    // non-ASCII name needs the cast.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".bmp";
}

constexpr size_t kFileHeader = 14;
constexpr size_t kHeaderSize = 54;
}  // namespace

namespace {
// The 54-byte header of the 32-bit form; false when the image has none.
bool bmpHeader(const Image* image, uint8_t (&header)[kHeaderSize]) {
    // A size of 0 also covers a null image, so the fields may be read below this test.
    const uint64_t size = bmpFileSize(image);
    if (size == 0) return false;
    std::vector<uint8_t> out(kHeaderSize, 0);
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, static_cast<uint32_t>(size));
    put32(out, 10, kHeaderSize);
    put32(out, 14, 40);
    put32(out, 18, static_cast<uint32_t>(image->width));
    put32(out, 22, static_cast<uint32_t>(image->height));
    put16(out, 26, 1);
    put16(out, 28, 32);
    put32(out, 30, 0);
    // The pixel bytes alone: a 2 x 3 image has 24 of them, a file size of 78, and 78 - 54 = 24
    // here.
    put32(out, 34, static_cast<uint32_t>(size - kHeaderSize));
    put32(out, 38, 2834);
    put32(out, 42, 2834);
    std::copy(out.begin(), out.end(), header);
    return true;
}

// count pixels of a sheet row as file bytes: blue, green, red, alpha.
void rowBytes(uint8_t* out, const uint32_t* row, size_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, row, count * 4);  // memory holds them in file order already
    } else {
        for (size_t x = 0; x < count; ++x, out += 4) {
            const uint32_t v = row[x];
            out[0] = static_cast<uint8_t>(v);
            out[1] = static_cast<uint8_t>(v >> 8);
            out[2] = static_cast<uint8_t>(v >> 16);
            out[3] = static_cast<uint8_t>(v >> 24);
        }
    }
}

// Where the rows of a BMP held in memory lie, once its header is checked.
struct BmpLayout {
    int32_t width = 0;
    uint64_t height = 0;
    bool topDown = false;
    uint32_t bits = 0;
    uint64_t offset = 0, stride = 0;
};

// Any malformed, truncated, unsupported or hostile header is refused.
bool readLayout(const uint8_t* data, size_t size, BmpLayout& layout) {
    // With 54 bytes present, the fixed-offset reads below need no bounds checks of their own.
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
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 15 bytes, and (15 + 3) / 4
    // * 4 gives 16.
    const uint64_t stride = (uint64_t{static_cast<uint32_t>(width)} * bytesPerPixel + 3) / 4 * 4;
    // Pixels may not begin inside the headers. An offset equal to size passes here but leaves 0
    // bytes available, which the stride test then refuses.
    if (offset < kFileHeader + infoSize || offset > size) return false;
    const uint64_t available = size - offset;
    // Together these require height * stride <= available, padding of the last row included. With
    // a stride of 16 and 50 bytes available, 50 / 16 allows 3 rows, so a height of 4 is refused.
    // The stride is at least 4, so the division is never by zero.
    if (stride > available || height > available / stride) return false;
    layout = BmpLayout{width, height, topDown, bits, offset, stride};
    return true;
}
}  // namespace

uint64_t bmpFileSize(const Image* image) {
    if (image == nullptr || image->pixels == nullptr || image->width < 1 || image->height < 1) return 0;
    // createImage keeps images below 1 GiB, so every size fits the 32-bit fields.
    const uint64_t dataBytes = uint64_t{static_cast<uint32_t>(image->width)} * 4 *
                               static_cast<uint32_t>(image->height);
    if (kHeaderSize + dataBytes > 0xFFFFFFFFull) return 0;
    return kHeaderSize + dataBytes;
}

std::vector<uint8_t> encodeBmp(const Image* image) {
    std::vector<uint8_t> out;
    uint8_t header[kHeaderSize];
    if (!bmpHeader(image, header)) return out;
    out.resize(bmpFileSize(image));
    std::copy(header, header + kHeaderSize, out.begin());
    const size_t rowSize = static_cast<size_t>(image->width) * 4;
    size_t at = kHeaderSize;
    for (int32_t y = image->height - 1; y >= 0; --y, at += rowSize)
        rowBytes(out.data() + at, pixelAddress(image, 0, y), static_cast<size_t>(image->width));
    return out;
}

// The file must already be open, and finishing it stays with the caller, after a failure too, as
// saveBmp does.
bool writeBmp(NewFile& file, const Image* image, const Progress* progress, int64_t total) {
    uint8_t header[kHeaderSize];
    if (!bmpHeader(image, header)) return false;
    const size_t width = static_cast<size_t>(image->width);
    const size_t rowSize = width * 4;
    int64_t written = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // The sheet's rows are the file's bytes already: they go out straight
        // from the sheet, bottom-up, a few hundred KiB a call, no copy made.
        constexpr size_t kPieces = 64, kBatchBytes = size_t{1} << 20;
        // The pieces point at the header and the sheet's rows, so both must stay in place and
        // unchanged until flush has written them.
        FilePiece pieces[kPieces];
        size_t count = 0, batchBytes = 0;
        auto flush = [&] {
            if (!writeNewFilePieces(file, pieces, count)) return false;
            written += static_cast<int64_t>(batchBytes);
            count = batchBytes = 0;
            reportProgress(progress, written, total);
            return true;
        };
        pieces[count++] = {header, kHeaderSize};
        batchBytes = kHeaderSize;
        for (int32_t y = image->height - 1; y >= 0; --y) {
            // Testing before adding keeps count within kPieces and leaves at least one piece for
            // the final flush. With 100 short rows, the header and 63 rows fill the 64 pieces and
            // go out first; the last 37 rows go out at the end.
            if ((count == kPieces || batchBytes >= kBatchBytes) && !flush()) return false;
            pieces[count++] = {pixelAddress(image, 0, y), rowSize};
            batchBytes += rowSize;
        }
        return flush();
    }
    // Elsewhere rows go out in pieces of whole pixels through one buffer, so
    // a save needs a quarter MiB beside the sheet whatever its size.
    constexpr size_t kBufferBytes = size_t{1} << 18;
    std::vector<uint8_t> buffer(kBufferBytes);
    std::copy(header, header + kHeaderSize, buffer.begin());
    size_t used = kHeaderSize;
    auto flush = [&] {
        if (!writeNewFile(file, buffer.data(), used)) return false;
        written += static_cast<int64_t>(used);
        used = 0;
        reportProgress(progress, written, total);
        return true;
    };
    for (int32_t y = image->height - 1; y >= 0; --y) {
        const uint32_t* row = pixelAddress(image, 0, y);
        for (size_t x = 0; x < width;) {
            // A pixel is never split between two writes. After the 54-byte header, 65522 pixels
            // bring used to 262142; the 2 bytes left hold no pixel, so the buffer is flushed.
            // Later fills start at 0 and take exactly 65536 pixels.
            if (used + 4 > kBufferBytes && !flush()) return false;
            // At least 4 bytes are free here and x < width, so count is at least 1 and the loop
            // advances.
            const size_t count = std::min(width - x, (kBufferBytes - used) / 4);
            rowBytes(buffer.data() + used, row + x, count);
            used += count * 4;
            x += count;
        }
    }
    return flush();
}

bool bmpSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height) {
    BmpLayout layout;
    if (!readLayout(data, size, layout) || layout.height > INT32_MAX) return false;
    width = layout.width;
    height = static_cast<int32_t>(layout.height);
    return true;
}

bool saveBmp(const Image* image, const std::string& path) {
    if (bmpFileSize(image) == 0 || !endsWithBmp(path)) return false;
    NewFile file;
    if (!openFileForWriting(path, file)) return false;
    const bool written = writeBmp(file, image, nullptr, 0);
    // finishNewFile stands first so that it also runs after a failed write; with the operands
    // swapped, && would skip it.
    return finishNewFile(file, false) && written;
}

bool loadBmpBytes(Image* target, const uint8_t* data, size_t size) {
    if (target == nullptr || target->pixels == nullptr || target->width < 1 || target->height < 1)
        return false;
    BmpLayout layout;
    if (!readLayout(data, size, layout)) return false;
    const uint64_t bytesPerPixel = layout.bits / 8;
    // The picture is cropped, not scaled; pixels of target beyond the common area keep their
    // values.
    const int32_t w = static_cast<int32_t>(std::min<uint64_t>(layout.width, target->width));
    const int32_t h = static_cast<int32_t>(std::min<uint64_t>(layout.height, target->height));
    ScreenLockGuard lock(target);
    for (int32_t y = 0; y < h; ++y) {
        // Counting from the file's full height, not from h, keeps the top of a taller picture:
        // with 10 rows and h = 4, y = 0 reads row 9 and y = 3 reads row 6.
        const uint64_t fileRow = layout.topDown ? y : layout.height - 1 - y;
        const uint8_t* src = data + layout.offset + fileRow * layout.stride;
        uint32_t* dst = pixelAddress(target, 0, y);
        for (int32_t x = 0; x < w; ++x, src += bytesPerPixel) {
            // src[3] is read only for 32 bits; after the last 24-bit pixel it could lie past the
            // end of the data.
            const uint32_t alpha = layout.bits == 32 ? src[3] : 0xFFu;
            dst[x] = (alpha << 24) | (uint32_t{src[2]} << 16) | (uint32_t{src[1]} << 8) | src[0];
        }
    }
    return true;
}

bool loadBmp(Image* target, const std::string& path) {
    if (target == nullptr) return false;
    // No image reaches 1 GiB (createImage), so no BMP that loads is larger
    // than that plus a generous header.
    constexpr size_t kLargestFile = (size_t{1} << 30) + 65536;
    std::string bytes;
    if (!readFileAtMost(path, kLargestFile, bytes)) return false;
    return loadBmpBytes(target, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
