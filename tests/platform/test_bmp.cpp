// BMP files: the exact saved form, round trips, 24-bit files, the common area
// rule, and refusal of malformed or hostile data.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/bmp.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/image.h"
#include "tests/platform/image_holder.h"

namespace {
// 3 x 2 image, top row first.
const uint32_t kPixels[2][3] = {{0x11223344u, 0x55667788u, 0x99AABBCCu},
                                {0xDDEEFF00u, 0x01020304u, 0x0A0B0C0Du}};

// Returns a new raw pointer that each caller wraps in an ImageHolder. All 24 bytes in kPixels
// differ, so a swapped channel, row or column shows up as a mismatch.
Image* sampleImage() {
    Image* image = createImage(3, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) setPixel(image, x, y, kPixels[y][x]);
    return image;
}

// Stores v low byte first at offset at, overwriting four existing bytes; 78 becomes 4E 00 00 00.
// Indexing is unchecked, so at + 4 must not exceed b.size().
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Stops at the first pixel that differs. The refusal test uses it to show that not one pixel of
// the fill colour was touched.
bool allPixels(const Image* image, uint32_t colour) {
    for (int32_t y = 0; y < image->height; ++y)
        for (int32_t x = 0; x < image->width; ++x)
            if (getPixel(image, x, y) != colour) return false;
    return true;
}

// The same 3 x 2 picture as kPixels, as a 24-bit file: rows of 9 bytes padded
// to 12 (with junk in the padding), bottom row first.
std::vector<uint8_t> sample24() {
    // 54 is the 14-byte file header plus the 40-byte information header, and 24 is two padded
    // rows. The zero fill also supplies the fields not set below, such as compression 0 and image
    // size 0, which the loader has to accept.
    std::vector<uint8_t> b(54 + 24, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, 78);
    put32(b, 10, 54);
    put32(b, 14, 40);
    put32(b, 18, 3);
    put32(b, 22, 2);
    // Planes and bits per pixel are 16-bit fields; their high bytes are already zero.
    b[26] = 1;
    b[28] = 24;
    size_t at = 54;
    for (int y = 1; y >= 0; --y) {
        for (int x = 0; x < 3; ++x) {
            // Each cast keeps the low 8 bits, giving blue, green, red and dropping alpha:
            // 0xDDEEFF00 is stored as 00 FF EE.
            b[at++] = static_cast<uint8_t>(kPixels[y][x]);
            b[at++] = static_cast<uint8_t>(kPixels[y][x] >> 8);
            b[at++] = static_cast<uint8_t>(kPixels[y][x] >> 16);
        }
        // The padding is not zero so that a reader which forgot to skip it would put 0xEE into the
        // next row's pixels.
        b[at++] = 0xEE;
        b[at++] = 0xEE;
        b[at++] = 0xEE;
    }
    return b;
}
}  // namespace

// Checks the in-memory encoder and the file writer against the same hand-written bytes, so the two
// cannot drift apart.
TEST(Bmp, SavedBytesFollowTheSheetFileForm) {
    ImageHolder image(sampleImage());
    const std::vector<uint8_t> expected = {
        'B', 'M', 78, 0, 0, 0,  // file size 54 + 3 * 2 * 4
        0, 0, 0, 0,             // reserved
        54, 0, 0, 0,            // pixel data offset
        40, 0, 0, 0,            // information header size
        3, 0, 0, 0,             // width
        2, 0, 0, 0,             // height, positive: bottom-up
        1, 0, 32, 0,            // planes, bits per pixel
        0, 0, 0, 0,             // no compression
        24, 0, 0, 0,            // image size
        0x12, 0x0B, 0, 0,       // 2834 pixels per metre
        0x12, 0x0B, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0,  // colours used, important colours
        // bottom row first, each pixel blue, green, red, alpha
        0x00, 0xFF, 0xEE, 0xDD, 0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A,
        0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0xCC, 0xBB, 0xAA, 0x99};
    EXPECT_EQ(encodeBmp(image.get()), expected);

    // The upper-case extension is deliberate: saveBmp must take .BMP as well as .bmp, while the
    // .png name further down is refused.
    const std::string path = std::string(BFM_BINARY_DIR) + "/platform_bmp_saved.BMP";
    ASSERT_TRUE(saveBmp(image.get(), path));
    std::string file;
    ASSERT_TRUE(readWholeFile(path, file));
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), expected);
    removeFile(path);

    // Failure is reported by return value: false from saveBmp for a wrong extension or a null
    // image, and an empty vector from encodeBmp.
    EXPECT_FALSE(saveBmp(image.get(), std::string(BFM_BINARY_DIR) + "/platform_bmp_saved.png"));
    EXPECT_FALSE(saveBmp(nullptr, path));
    EXPECT_TRUE(encodeBmp(nullptr).empty());
}

TEST(Bmp, RoundTripKeepsEveryAlphaByte) {
    ImageHolder image(createImage(16, 16));
    // Alpha is y * 16 + x, so each value from 0 to 255 occurs exactly once. The XOR puts x in
    // green and y in blue without reaching alpha: x = 3, y = 2 gives 0x23FF03FD.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            setPixel(image.get(), x, y, (uint32_t(y * 16 + x) << 24) | (0x00FF00FFu ^ uint32_t(x << 8 | y)));
    const std::string path = std::string(BFM_BINARY_DIR) + "/platform_bmp_round.bmp";
    ASSERT_TRUE(saveBmp(image.get(), path));
    // Starts at 0, a value no source pixel has because red is 0xFF throughout, so a pixel the
    // loader skipped would fail the comparison.
    ImageHolder back(createImage(16, 16, 0));
    ASSERT_TRUE(loadBmp(back.get(), path));
    removeFile(path);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            ASSERT_EQ(getPixel(back.get(), x, y), getPixel(image.get(), x, y)) << x << "," << y;
}

TEST(Bmp, TwentyFourBitLoadsOpaque) {
    const std::vector<uint8_t> file = sample24();
    // Alpha starts at 0, so the expected 0xFF has to come from the loader: 0x11223344 in kPixels
    // must arrive as 0xFF223344.
    ImageHolder target(createImage(3, 2, 0));
    ASSERT_TRUE(loadBmpBytes(target.get(), file.data(), file.size()));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(getPixel(target.get(), x, y), 0xFF000000u | (kPixels[y][x] & 0xFFFFFFu)) << x << "," << y;
}

TEST(Bmp, NegativeHeightIsReadTopDown) {
    ImageHolder image(sampleImage());
    std::vector<uint8_t> file = encodeBmp(image.get());
    // Swap the two stored rows and mark the file top-down.
    std::vector<uint8_t> rows(file.begin() + 54, file.end());
    // The rows are 12 bytes each, at offsets 54 and 66. Copying from the separate rows vector
    // keeps the first copy from overwriting what the second still needs.
    std::copy(rows.begin() + 12, rows.end(), file.begin() + 54);
    std::copy(rows.begin(), rows.begin() + 12, file.begin() + 66);
    // -2 is stored as FE FF FF FF. With both the row order and the sign changed, the picture must
    // come out the same as kPixels, not flipped.
    put32(file, 22, static_cast<uint32_t>(-2));
    ImageHolder target(createImage(3, 2, 0));
    ASSERT_TRUE(loadBmpBytes(target.get(), file.data(), file.size()));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(getPixel(target.get(), x, y), kPixels[y][x]);
}

TEST(Bmp, LoadCopiesOnlyTheCommonArea) {
    ImageHolder image(sampleImage());
    const std::vector<uint8_t> file = encodeBmp(image.get());

    // The common area is anchored at the top left, although the file stores its bottom row first.
    // The file's third column is dropped and the target's third row keeps its fill colour.
    ImageHolder tall(createImage(2, 3, 0x77777777u));  // narrower, taller than the file
    ASSERT_TRUE(loadBmpBytes(tall.get(), file.data(), file.size()));
    EXPECT_EQ(getPixel(tall.get(), 0, 0), kPixels[0][0]);
    EXPECT_EQ(getPixel(tall.get(), 1, 0), kPixels[0][1]);
    EXPECT_EQ(getPixel(tall.get(), 0, 1), kPixels[1][0]);
    EXPECT_EQ(getPixel(tall.get(), 1, 1), kPixels[1][1]);
    EXPECT_EQ(getPixel(tall.get(), 0, 2), 0x77777777u);
    EXPECT_EQ(getPixel(tall.get(), 1, 2), 0x77777777u);

    // With room for one row only, the target must get the picture's top row, which is the last one
    // stored in the file.
    ImageHolder wide(createImage(5, 1, 0x77777777u));  // wider, shorter
    ASSERT_TRUE(loadBmpBytes(wide.get(), file.data(), file.size()));
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(getPixel(wide.get(), x, 0), kPixels[0][x]);
    EXPECT_EQ(getPixel(wide.get(), 3, 0), 0x77777777u);
    EXPECT_EQ(getPixel(wide.get(), 4, 0), 0x77777777u);
}

TEST(Bmp, MalformedOrHostileDataIsRefusedAndTargetUnchanged) {
    ImageHolder image(sampleImage());
    const std::vector<uint8_t> good = encodeBmp(image.get());
    const std::vector<uint8_t> good24 = sample24();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Takes the vector by value, so every case damages its own copy and calls can be nested to
    // change two fields. Pass bytes = 2 for the 16-bit fields, or the neighbouring field is
    // overwritten too.
    auto with = [](std::vector<uint8_t> b, size_t at, uint32_t v, int bytes = 4) {
        for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return b;
    };
    auto cut = [](std::vector<uint8_t> b, size_t n) {
        b.resize(n);
        return b;
    };
    std::vector<uint8_t> garbage(200);
    uint32_t seed = 12345;
    // The fixed seed and wrapping unsigned arithmetic give the same garbage in every run, so a
    // failure can be repeated.
    for (auto& g : garbage) g = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    std::vector<uint8_t> bmGarbage = garbage;
    // With the right magic in front, the garbage gets past that check and tests the checks on the
    // header fields.
    bmGarbage[0] = 'B';
    bmGarbage[1] = 'M';

    // Several cases aim at overflow in the size checks. 100000 x 100000 needs 40,000,000,000 pixel
    // bytes, more than 32 bits hold; the largest sizes need 2^64 - 2^34 + 4, more than a signed
    // 64-bit number holds; offset 0xFFFFFFFF plus 24 wraps to 23 in 32 bits; and height 0x80000000
    // has no positive 32-bit counterpart. A 24-bit file lacking only its final padding is refused
    // as well, though all its pixels are there.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"file header only", cut(good, 14)},
        {"header without pixels", cut(good, 54)},
        {"last byte missing", cut(good, good.size() - 1)},
        {"24-bit last padding missing", cut(good24, good24.size() - 3)},
        {"garbage", garbage},
        {"BM then garbage", bmGarbage},
        {"wrong magic", with(good, 0, 'B' | ('A' << 8), 2)},
        {"100000 x 100000 in a short file", with(with(good, 18, 100000), 22, 100000)},
        {"largest sizes", with(with(good, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF)},
        {"width 0", with(good, 18, 0)},
        {"height 0", with(good, 22, 0)},
        {"negative width", with(good, 18, static_cast<uint32_t>(-3))},
        {"most negative height", with(good, 22, 0x80000000u)},
        {"16 bits per pixel", with(good, 28, 16, 2)},
        {"8 bits per pixel", with(good, 28, 8, 2)},
        {"1 bit per pixel", with(good, 28, 1, 2)},
        {"0 bits per pixel", with(good, 28, 0, 2)},
        {"RLE compression", with(good, 30, 1)},
        {"bit fields", with(good, 30, 3)},
        {"0 planes", with(good, 26, 0, 2)},
        {"pixel offset past the end", with(good, 10, 1000)},
        {"pixel offset at 4 GiB", with(good, 10, 0xFFFFFFFFu)},
        {"pixel offset inside the header", with(good, 10, 20)},
        {"old 12-byte header", with(good, 14, 12)},
        {"header size past the end", with(good, 14, 0xFFFFFFF0u)},
    };
    for (const Case& c : cases) {
        // A fresh target for each case keeps one failure from spilling into the next. Since the
        // fill must survive, the loader has to finish its checks before it writes any pixel.
        ImageHolder target(createImage(3, 2, 0x77777777u));
        EXPECT_FALSE(loadBmpBytes(target.get(), c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_TRUE(allPixels(target.get(), 0x77777777u)) << c.what;
    }

    ImageHolder target(createImage(3, 2, 0x77777777u));
    EXPECT_FALSE(loadBmpBytes(nullptr, good.data(), good.size()));
    EXPECT_FALSE(loadBmp(target.get(), std::string(BFM_BINARY_DIR) + "/no such file.bmp"));
    EXPECT_TRUE(allPixels(target.get(), 0x77777777u));
}

// Images larger than the writer's buffer, one with rows longer than it: the
// streamed file holds every pixel where the file form puts it.
TEST(Bmp, StreamedFileOfLargeImagesHoldsEveryPixel) {
    const struct {
        int32_t width, height;
    } sizes[] = {{300, 301}, {70001, 3}, {1, 5}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        ImageHolder image(createImage(size.width, size.height, 0));
        // Both multipliers are odd, so modulo 2^32 no value repeats within a row or within a
        // column, and a block written to the wrong place is noticed.
        for (int32_t y = 0; y < size.height; ++y)
            for (int32_t x = 0; x < size.width; ++x) setPixel(image.get(), x, y, uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u));
        const std::string path = std::string(BFM_BINARY_DIR) + "/platform_bmp_large.bmp";
        ASSERT_TRUE(saveBmp(image.get(), path));
        std::string file;
        ASSERT_TRUE(readWholeFile(path, file));
        // Removed before the content checks, because a failing ASSERT leaves the test at once and
        // would leave the large file behind.
        removeFile(path);
        // The cast comes first so that the product is computed in 64 bits. Rows of 4-byte pixels
        // need no padding, so the size is exact: 300 x 301 gives 54 + 361200 bytes.
        const uint64_t pixels = uint64_t(size.width) * size.height;
        ASSERT_EQ(file.size(), 54 + pixels * 4);
        int32_t w = 0, h = 0;
        ASSERT_TRUE(bmpSize(reinterpret_cast<const uint8_t*>(file.data()), file.size(), w, h));
        EXPECT_EQ(w, size.width);
        EXPECT_EQ(h, size.height);
        // Runs on without a break across rows while y counts down, so the top-left pixel of the
        // 300 x 301 image is expected at 54 + 300 * 300 * 4 = 360054.
        size_t at = 54;
        for (int32_t y = size.height - 1; y >= 0; --y)
            for (int32_t x = 0; x < size.width; ++x, at += 4) {
                const uint32_t p = getPixel(image.get(), x, y);
                // Both sides are cast to uint8_t because char may be signed, and a stored 0xFF
                // would then compare as -1.
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(uint8_t(file[at + k]), uint8_t(p >> (8 * k))) << x << "," << y << " byte " << k;
            }
    }
}

TEST(Bmp, SizeIsReadFromAnyHeaderThatLoads) {
    ImageHolder image(sampleImage());
    const std::vector<uint8_t> saved = encodeBmp(image.get());
    std::vector<uint8_t> topDown = saved;
    // Only the sign of the height changes and the rows stay as they were, since just the size is
    // read here. The height must be reported as 2, not -2.
    topDown[22] = 0xFE, topDown[23] = topDown[24] = topDown[25] = 0xFF;  // height -2
    const std::vector<uint8_t> file24 = sample24();
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool read;
    } rows[] = {
        {"as saved", saved, true},
        {"top-down", topDown, true},
        {"24-bit", file24, true},
        {"cut short", std::vector<uint8_t>(saved.begin(), saved.end() - 1), false},
        {"header only", std::vector<uint8_t>(saved.begin(), saved.begin() + 54), false},
    };
    for (const auto& row : rows) {
        int32_t w = 0, h = 0;
        // The last two rows have an intact header saying 3 x 2 and are still refused: bmpSize also
        // requires the pixel data to be complete.
        EXPECT_EQ(bmpSize(row.bytes.data(), row.bytes.size(), w, h), row.read) << row.what;
        if (row.read) {
            EXPECT_EQ(w, 3) << row.what;
            EXPECT_EQ(h, 2) << row.what;
        }
    }
}
