/*
 * Checks how loadLibraryFont packs a font folder into a single image: row 0 carries a byte header
 * (0, first code, last code, one advance per code) and the sheet rows follow below it. Each test
 * writes its font into a temporary folder with writeFont, loads it, and compares bytes and pixels
 * with what went in. The loader edits the name it is given, so every load starts from a newly set
 * string. Images from patternSheet and loadLibraryFont belong to the test, which releases them
 * with destroyImage.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fontlib/bitmap_font.h"
#include "platform/bmp.h"
#include "tests/fontlib/fontlib_fixture.h"

namespace fs = std::filesystem;

namespace {

using LibraryFont = InTempDir;

// Writes folder F holding F/F.descriptor (header values, then one line per
// code with the given advance) and, when sheet is given, F/F.bmp.
void writeFont(const std::string& f, int32_t w, int32_t h, int32_t style, int32_t first,
               int32_t last, int32_t (*advanceOf)(int32_t), const Image* sheet) {
    // An existing folder is no error here, so RefusedFonts can rewrite R for every case.
    fs::create_directory(f);
    std::string text = std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(style) +
                       ",5," + std::to_string(first) + "," + std::to_string(last) + "\r\n";
    for (int32_t c = first; c <= last; ++c)
        text += std::to_string(c) + ",0," + std::to_string(advanceOf(c)) + ",1,1,0,0\r\n";
    writeBytes(f + "/" + f + ".descriptor", text);
    if (sheet != nullptr) {
        // ASSERT_TRUE returns from this helper alone, so the helper must stay void and the calling
        // test runs on after a failure.
        ASSERT_TRUE(saveBmp(sheet, f + "/" + f + ".bmp"));
    }
}

// A sheet whose pixels all differ, alpha included.
Image* patternSheet(int32_t w, int32_t h) {
    // The multiplier is odd, so distinct sums stay distinct: pixel (1,0) is 0x83838383, and (0,1)
    // is 0x11111111 ^ 0x01000000 = 0x10111111. The caller owns the image.
    Image* sheet = createImage(w, h, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            *pixelAddress(sheet, x, y) = uint32_t(x * 131 + y * 17) * 0x01010101u ^ uint32_t(y << 24);
    return sheet;
}

int32_t advanceFrom32(int32_t c) { return c - 30; }  // 2, 3, ... so the widths are distinct

TEST_F(LibraryFont, BuildsHeaderAndGlyphRows) {
    int32_t w = 0;
    // 2 + 3 + ... + 96 = 4655 pixels, far more than the 98 header bytes need.
    for (int32_t c = 32; c <= 126; ++c) w += advanceFrom32(c);
    const int32_t h = 6;
    Image* sheet = patternSheet(w, h);
    writeFont("Lib", w, h, LibraryOptimized, 32, 126, advanceFrom32, sheet);

    // The sheet is saved as Lib.bmp, so the upper-case extension must be accepted and stripped
    // before the files are opened.
    std::string name = "Lib/Lib.BMP";
    Image* font = loadLibraryFont(name);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(name, "Lib/Lib");
    EXPECT_EQ(font->width, w);
    EXPECT_EQ(font->height, h + 1);

    const uint8_t* header = font->pixels;
    EXPECT_EQ(header[0], 0);
    EXPECT_EQ(header[1], 32);
    EXPECT_EQ(header[2], 126);
    for (int32_t c = 32; c <= 126; ++c) EXPECT_EQ(header[3 + c - 32], advanceFrom32(c)) << c;
    // Bytes 98 and 99 finish pixel 24 with the fill's red and alpha bytes;
    // every later pixel of row 0 is the fill.
    EXPECT_EQ(header[98], 0xFF);
    EXPECT_EQ(header[99], 0xFF);
    for (int32_t x = 25; x < w; ++x) EXPECT_EQ(*pixelAddress(font, x, 0), 0xFFFF00FFu) << x;

    // Sheet row y lands in image row y + 1 with its alpha unchanged.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(*pixelAddress(font, x, y + 1), *pixelAddress(sheet, x, y)) << x << "," << y;
    destroyImage(font);
    destroyImage(sheet);
}

// Advances 256, 300 and 258 are stored modulo 256 as 0, 44 and 2.
TEST_F(LibraryFont, WidthsKeepTheLowEightBits) {
    Image* sheet = patternSheet(8, 2);
    writeFont("Wide", 8, 2, LibraryOptimized, 65, 67, [](int32_t c) { return c == 66 ? 300 : 256 + c - 65; },
              sheet);
    std::string name = "Wide/Wide.bmp";
    Image* font = loadLibraryFont(name);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->pixels[3], 0);
    EXPECT_EQ(font->pixels[4], 44);
    EXPECT_EQ(font->pixels[5], 2);
    destroyImage(font);
    destroyImage(sheet);
}

TEST_F(LibraryFont, RefusedFonts) {
    Image* sheet = patternSheet(4, 2);
    const auto one = [](int32_t) { return 1; };
    // Both bad ranges would fit in row 0 (3 + 4 and 3 + 7 of 16 bytes), so header size cannot be
    // what refuses them. 65536 x 65536 is 2^32, which wraps to 0 in 32 bits.
    const struct {
        const char* what;
        int32_t w, h, style, first, last;
    } cases[] = {
        {"style 0", 4, 2, 0, 65, 66},
        {"style 2", 4, 2, FreetypeOriginal, 65, 66},
        {"style 3", 4, 2, Condensed, 65, 66},
        {"range below 0", 4, 2, LibraryOptimized, -1, 2},
        {"range past 255", 4, 2, LibraryOptimized, 250, 256},
        {"no width", 0, 2, LibraryOptimized, 65, 66},
        {"no height", 4, 0, LibraryOptimized, 65, 66},
        {"too many pixels", 65536, 65536, LibraryOptimized, 65, 66},
        // Row 0 of a 4-pixel image holds 16 bytes: 3 + 13 codes fit, 14 do not.
        {"header past row 0", 4, 2, LibraryOptimized, 65, 65 + 13},
    };
    for (const auto& c : cases) {
        writeFont("R", c.w, c.h, c.style, c.first, c.last, one, sheet);
        std::string name = "R/R.bmp";
        EXPECT_EQ(loadLibraryFont(name), nullptr) << c.what;
        // The extension is gone even though the load failed.
        EXPECT_EQ(name, "R/R") << c.what;
    }

    // The widest header that fits is built.
    writeFont("R", 4, 2, LibraryOptimized, 65, 65 + 12, one, sheet);
    std::string name = "R/R.bmp";
    Image* font = loadLibraryFont(name);
    ASSERT_NE(font, nullptr);
    // Code 77 is the 13th, so its advance sits in byte 3 + 12 = 15, the last of row 0; the fill
    // would show 0xFF there.
    EXPECT_EQ(font->pixels[15], 1);
    destroyImage(font);

    std::string missing = "None/None.bmp";
    EXPECT_EQ(loadLibraryFont(missing), nullptr);
    EXPECT_EQ(missing, "None/None");
    // R holds a loadable font by now, so the extension alone causes this refusal, and the name
    // stays whole.
    std::string png = "R/R.png";
    EXPECT_EQ(loadLibraryFont(png), nullptr);
    EXPECT_EQ(png, "R/R.png");
    destroyImage(sheet);
}

// Without F.bmp the load still succeeds: the header is built from the descriptor and the sheet
// rows keep the fill colour.
TEST_F(LibraryFont, MissingSheetFileGivesMaskColourOnly) {
    writeFont("M", 5, 3, LibraryOptimized, 48, 49, [](int32_t) { return 2; }, nullptr);
    std::string name = "M/M.bmp";
    Image* font = loadLibraryFont(name);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->pixels[1], 48);
    EXPECT_EQ(font->pixels[4], 2);
    for (int32_t y = 1; y <= 3; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(*pixelAddress(font, x, y), 0xFFFF00FFu) << x << "," << y;
    destroyImage(font);
}

}  // namespace
