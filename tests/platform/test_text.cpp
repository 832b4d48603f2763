// Text: the built-in code page 437 glyphs, built-in text drawing, and text
// drawn with a library-font image (layout, refusals, clipping, modes).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/image.h"
#include "tests/platform/image_holder.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {
constexpr uint32_t kPaper = 0x22222222u;

std::string picture(const Image* image, uint32_t paper = kPaper) {
    std::string out;
    for (int32_t y = 0; y < image->height; ++y) {
        for (int32_t x = 0; x < image->width; ++x) out += getPixel(image, x, y) == paper ? '.' : '#';
        out += '\n';
    }
    return out;
}
}  // namespace

TEST(BuiltinFont, GlyphsAreCodePage437AtEveryHeight) {
    EXPECT_EQ(builtinGlyph(12, 'A'), nullptr);
    for (const int32_t h : {8, 14, 16}) {
        SCOPED_TRACE("cell height " + std::to_string(h));
        auto rows = [h](uint8_t code) {
            const uint8_t* g = builtinGlyph(h, code);
            std::vector<uint8_t> out(h);
            for (int32_t r = 0; r < h; ++r) out[r] = g[r];
            return out;
        };
        auto blank = [&](uint8_t code) {
            for (uint8_t r : rows(code))
                if (r != 0) return false;
            return true;
        };
        EXPECT_TRUE(blank(0x00));
        EXPECT_TRUE(blank(' '));
        EXPECT_EQ(rows(0xDB), std::vector<uint8_t>(h, 0xFF));  // full block
        EXPECT_EQ(rows(0xDD), std::vector<uint8_t>(h, 0xF0));  // left half block
        EXPECT_EQ(rows(0xDE), std::vector<uint8_t>(h, 0x0F));  // right half block
        EXPECT_EQ(rows(0xDC).front(), 0);                      // lower half block
        EXPECT_EQ(rows(0xDC).back(), 0xFF);
        EXPECT_EQ(rows(0xDF).front(), 0xFF);                   // upper half block
        EXPECT_EQ(rows(0xDF).back(), 0);
        // Vertical bar: the same single run of ink in every row.
        const std::vector<uint8_t> bar = rows(0xB3);
        EXPECT_NE(bar[0], 0);
        EXPECT_EQ(bar, std::vector<uint8_t>(h, bar[0]));
        // Glyphs found only through code page 437: smiley, pilcrow, house, a umlaut,
        // sharp s, infinity (missing from some of the console fonts).
        for (const uint8_t code : {0x01, 0x14, 0x7F, 0x84, 0xE1, 0xEC}) EXPECT_FALSE(blank(code)) << int(code);
        EXPECT_NE(rows(0x84), rows('a'));
        EXPECT_NE(rows('A'), rows('B'));
    }
}

TEST(BuiltinFont, DrawTextWritesOnlyForegroundPixelsClipped) {
    // Without a screen the cell is 8 pixels high.
    ImageHolder image(createImage(22, 10, kPaper));
    drawText(image.get(), 1, 1, "\xDB \xDD", 0x80ABCDEFu);
    EXPECT_EQ(picture(image.get()),
              "......................\n"
              ".########........####.\n"
              ".########........####.\n"
              ".########........####.\n"
              ".########........####.\n"
              ".########........####.\n"
              ".########........####.\n"
              ".########........####.\n"
              ".########........####.\n"
              "......................\n");
    EXPECT_EQ(getPixel(image.get(), 1, 1), 0x80ABCDEFu);

    const int32_t places[][2] = {{-4, -3}, {3, 4}};
    const char* expected[] = {"####..\n####..\n####..\n####..\n####..\n......\n",
                              "......\n......\n......\n......\n...###\n...###\n"};
    for (int i = 0; i < 2; ++i) {
        ImageHolder small(createImage(6, 6, kPaper));
        drawText(small.get(), places[i][0], places[i][1], "\xDB", 1);
        EXPECT_EQ(picture(small.get()), expected[i]) << places[i][0] << "," << places[i][1];
    }

    setColours(0x00345678u, 0);
    ImageHolder cell(createImage(8, 8, kPaper));
    drawText(cell.get(), 0, 0, "\xDB");
    EXPECT_EQ(getPixel(cell.get(), 7, 7), 0x00345678u);
}

namespace {
// A library font of the codes 'A' and 'B', 2 and 3 pixels wide, 3 glyph rows:
// a 5 x 4 image. Glyph pixel (column c, glyph row r) is glyphPixel(c, r),
// except two mask pixels, one with alpha 0 and one with alpha 0xFF.
uint32_t glyphPixel(int32_t c, int32_t r) {
    if (c == 1 && r == 0) return 0x00FF00FFu;
    if (c == 3 && r == 2) return 0xFFFF00FFu;
    return 0x40000000u | uint32_t(r + 1) << 16 | uint32_t(c) << 8 | 0x10u;
}

Image* libraryFont(uint8_t first = 'A', uint8_t last = 'B', uint8_t widthB = 3, uint8_t version = 0) {
    Image* font = createImage(5, 4);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 5; ++c) setPixel(font, c, r + 1, glyphPixel(c, r));
    const uint8_t header[] = {version, first, last, 2, widthB};
    std::copy(header, header + sizeof header, font->pixels);
    return font;
}

// Target pixel expected where glyph pixel (c, r) was drawn.
uint32_t drawn(int32_t c, int32_t r, FontTextMode mode) {
    const uint32_t s = glyphPixel(c, r);
    if (mode == FontTextMode::Opaque) return s;
    return (s & 0xFFFFFFu) == 0xFF00FFu ? kPaper : (s & 0xFFFFFFu);
}

// Checks the whole target: glyph columns are placed by cols[x] (-1: none),
// glyph rows by rowAt[y] (-1: none).
void expectTarget(const Image* t, const std::vector<int32_t>& cols, const std::vector<int32_t>& rowAt,
                  FontTextMode mode, const std::string& what) {
    for (int32_t y = 0; y < t->height; ++y)
        for (int32_t x = 0; x < t->width; ++x) {
            const bool ink = cols[x] >= 0 && rowAt[y] >= 0;
            EXPECT_EQ(getPixel(t, x, y), ink ? drawn(cols[x], rowAt[y], mode) : kPaper)
                << what << " at " << x << "," << y;
        }
}
}  // namespace

TEST(LibraryFontText, DrawsGlyphsInBothModes) {
    ImageHolder font(libraryFont());
    for (const FontTextMode mode : {FontTextMode::Opaque, FontTextMode::Transparent}) {
        ImageHolder target(createImage(8, 5, kPaper));
        EXPECT_EQ(drawLibraryFontText(target.get(), 1, 1, "AB", font.get(), mode), 0);
        expectTarget(target.get(), {-1, 0, 1, 2, 3, 4, -1, -1}, {-1, 0, 1, 2, -1}, mode,
                     mode == FontTextMode::Opaque ? "opaque" : "transparent");
    }
    // First and last code given the wrong way round are swapped.
    ImageHolder swapped(libraryFont('B', 'A'));
    ImageHolder target(createImage(8, 5, kPaper));
    EXPECT_EQ(drawLibraryFontText(target.get(), 1, 1, "AB", swapped.get(), FontTextMode::Opaque), 0);
    expectTarget(target.get(), {-1, 0, 1, 2, 3, 4, -1, -1}, {-1, 0, 1, 2, -1}, FontTextMode::Opaque, "swapped");
}

TEST(LibraryFontText, UnknownCodesMoveByTheRowsLeftAfterClipping) {
    ImageHolder font(libraryFont());
    const FontTextMode mode = FontTextMode::Transparent;
    struct Case {
        int32_t x, y;
        std::vector<int32_t> cols, rowAt;
    };
    // "AzB": 'z' has no glyph and moves the pen by the glyph rows still drawn.
    const std::vector<Case> cases = {
        {0, 1, {0, 1, -1, -1, -1, 2, 3, 4, -1, -1}, {-1, 0, 1, 2, -1}},   // all 3 rows
        {0, -1, {0, 1, -1, -1, 2, 3, 4, -1, -1, -1}, {1, 2, -1, -1, -1}},  // top row cut: 2 rows
        {0, 3, {0, 1, -1, -1, 2, 3, 4, -1, -1, -1}, {-1, -1, -1, 0, 1}},   // bottom row cut
        {-1, 1, {1, -1, -1, -1, 2, 3, 4, -1, -1, -1}, {-1, 0, 1, 2, -1}},  // left column cut
        {8, 1, {-1, -1, -1, -1, -1, -1, -1, -1, 0, 1}, {-1, 0, 1, 2, -1}}, // runs off the right
    };
    for (const Case& c : cases) {
        ImageHolder target(createImage(10, 5, kPaper));
        EXPECT_EQ(drawLibraryFontText(target.get(), c.x, c.y, "AzB", font.get(), mode), 0);
        expectTarget(target.get(), c.cols, c.rowAt, mode,
                     "at " + std::to_string(c.x) + "," + std::to_string(c.y));
    }
}

TEST(LibraryFontText, RefusedFontsDrawNothing) {
    ImageHolder good(libraryFont());
    Image narrowPitch = *good.get();
    narrowPitch.pitch = 3;
    ImageHolder flat(createImage(5, 1));  // a header row and no glyph rows
    flat.get()->pixels[0] = 0;
    ImageHolder version(libraryFont('A', 'B', 3, 1));
    ImageHolder tooWide(libraryFont('A', 'B', 4));    // widths 2 + 4 > 5 columns
    ImageHolder longRange(libraryFont(0, 255));       // 259 header bytes, row 0 holds 20
    const std::vector<std::pair<const char*, const Image*>> cases = {
        {"version byte 1", version.get()},
        {"no glyph rows", flat.get()},
        {"pitch below 4", &narrowPitch},
        {"widths past the image width", tooWide.get()},
        {"header longer than row 0", longRange.get()},
    };
    for (const auto& c : cases) {
        ImageHolder target(createImage(8, 5, kPaper));
        EXPECT_EQ(drawLibraryFontText(target.get(), 1, 1, "AB", c.second, FontTextMode::Opaque), 1) << c.first;
        EXPECT_EQ(picture(target.get()), "........\n........\n........\n........\n........\n") << c.first;
    }
    EXPECT_EQ(drawLibraryFontText(nullptr, 0, 0, "AB", good.get(), FontTextMode::Opaque), 1);
}

TEST(LibraryFontText, TextWhollyAboveOrBelowIsNoError) {
    ImageHolder bad(libraryFont('A', 'B', 3, 1));
    ImageHolder good(libraryFont());
    for (const Image* font : {bad.get(), good.get()})
        for (const int32_t y : {-3, -100, 5, 1000}) {
            ImageHolder target(createImage(8, 5, kPaper));
            EXPECT_EQ(drawLibraryFontText(target.get(), 0, y, "AB", font, FontTextMode::Opaque), 0) << y;
            EXPECT_EQ(picture(target.get()), "........\n........\n........\n........\n........\n");
        }
}

TEST(LibraryFontText, NullFontFallsBackToTheBuiltinFont) {
    setColours(0x00ABCDEFu, 0);
    ImageHolder target(createImage(8, 8, kPaper));
    EXPECT_EQ(drawLibraryFontText(target.get(), 0, 0, "\xDB", nullptr, FontTextMode::Transparent), 0);
    EXPECT_EQ(getPixel(target.get(), 0, 0), 0x00ABCDEFu);
    EXPECT_EQ(getPixel(target.get(), 7, 7), 0x00ABCDEFu);
    EXPECT_EQ(drawLibraryFontText(target.get(), 0, 0, "\xDD", nullptr, FontTextMode::Transparent, 0xFF000001u), 0);
    EXPECT_EQ(getPixel(target.get(), 0, 0), 0xFF000001u);
    EXPECT_EQ(getPixel(target.get(), 7, 0), 0x00ABCDEFu);
}
