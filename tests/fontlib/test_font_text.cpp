#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "fontlib/bitmap_font.h"
#include "platform/backend_script.h"
#include "platform/draw.h"
#include "platform/screen.h"
#include "tests/fontlib/fontlib_fixture.h"

namespace {

constexpr int32_t kW = 40, kH = 20;
constexpr uint32_t kFill = 0x5A102030;  // screen fill; its alpha shows untouched pixels

class FontText : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(openScreen(kW, kH, &backend_));
        drawFilledRectangle(screen(), 0, 0, kW - 1, kH - 1, kFill);
        initFont(font_);
    }
    void TearDown() override {
        destroyFont(font_);
        closeScreen();
    }
    uint32_t at(int32_t x, int32_t y) const { return getPixel(screen(), x, y); }
    // Every pixel outside the rectangle [x1, x2] x [y1, y2] still holds kFill.
    void expectUntouchedOutside(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* what) {
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                if (x < x1 || x > x2 || y < y1 || y > y2) {
                    ASSERT_EQ(at(x, y), kFill) << what << " at " << x << "," << y;
                }
    }
    ScriptBackend backend_;
    BitmapFont font_;
};

TEST_F(FontText, CoverageBlendsThePenOverTheScreen) {
    const struct {
        uint32_t screenPixel, pen, sheetPixel, expected;
    } cases[] = {
        {0x00000000, 0x00FFFFFF, 0x80000000, 0x80808080},  // half coverage, white on black
        {0xFF000000, 0x00FFFFFF, 0x80123456, 0x80808080},  // screen alpha and sheet RGB play no part
        {0x00405060, 0xAB123456, 0xFF000000, 0xFF123456},  // full coverage: the pen exactly
        {0xAA332211, 0x00FFFFFF, 0x00FFFFFF, 0xAA332211},  // no coverage: untouched
        {0x00FF0000, 0x00630093, 0x55000000, 0x55CA0031},  // worked values 255,99,85 and 0,147,85
    };
    giveSheet(font_, 1, 1, 0);
    font_.style = LibraryOptimized;
    font_.glyphs['A'] = {0, 1, 1, 1, 0, 0};
    for (const auto& c : cases) {
        setPixel(screen(), 3, 4, c.screenPixel);
        sheetAt(font_, 0, 0) = c.sheetPixel;
        font_.penColour = c.pen;
        drawFontText(font_, 3, 4, "A");
        EXPECT_EQ(at(3, 4), c.expected) << std::hex << c.screenPixel << " " << c.pen << " " << c.sheetPixel;
    }
    expectUntouchedOutside(3, 4, 3, 4, "one pixel");
}

TEST_F(FontText, BackgroundBox) {
    constexpr uint32_t kBox = 0xC0FF00EE;
    // Sheet of coverage 0: only the box can show.
    giveSheet(font_, 16, 4, 0);
    font_.style = LibraryOptimized;
    font_.drawBackground = 1;
    font_.backgroundColour = kBox;
    font_.glyphs['a'] = {0, 7, 9, 2, 0, 0};
    font_.glyphs['b'] = {7, 6, 5, 1, 0, 0};
    font_.glyphs['c'] = {0, 5, 4, 1, -2, 0};
    const struct {
        const char* text;
        int32_t left, width;
    } cases[] = {
        {"ab", 5, 15},  // 7 + 2 (a reaches past its advance) + 6
        {"a", 5, 7},    // one character: no widening
        {"c", 3, 7},    // first offsetX -2: two further left, two wider
        {"ca", 3, 7 + 5 + 2 + 2},
    };
    for (const auto& c : cases) {
        drawFilledRectangle(screen(), 0, 0, kW - 1, kH - 1, kFill);
        drawFontText(font_, 5, 6, c.text);
        // sheetHeight rows, whatever the glyph heights.
        for (int32_t y = 6; y < 10; ++y)
            for (int32_t x = c.left; x < c.left + c.width; ++x)
                ASSERT_EQ(at(x, y), kBox) << c.text << " at " << x << "," << y;
        expectUntouchedOutside(c.left, 6, c.left + c.width - 1, 9, c.text);
    }
}

// A failed load leaves sheetHeight -1 and no sheet: no box, no glyphs.
TEST_F(FontText, FontWithoutSheetDrawsNothing) {
    font_.sheetWidth = font_.sheetHeight = font_.bytesPerPixel = font_.sheetPitch = -1;
    font_.drawBackground = 1;
    font_.backgroundColour = 0xFFFFFFFF;
    font_.glyphs['a'] = {0, 7, 7, 7, 0, 0};
    drawFontText(font_, 5, 5, "aaa");
    font_.sheetHeight = 0;
    drawFontText(font_, 5, 5, "aaa");
    expectUntouchedOutside(kW, kH, -1, -1, "no sheet");
}

TEST_F(FontText, StyleDecidesWhereTheGlyphIsRead) {
    // Row 0 holds full ink, row 2 half ink, at column 1.
    giveSheet(font_, 2, 3, 0);
    sheetAt(font_, 1, 0) = 0xFF000000;
    sheetAt(font_, 1, 2) = 0x80000000;
    font_.penColour = 0x00FFFFFF;
    font_.glyphs['g'] = {1, 1, 1, 1, 0, 2};
    for (int32_t style : {1, 2, 3}) {
        font_.style = style;
        setPixel(screen(), 4, 7, 0);
        drawFontText(font_, 4, 5, "g");
        // Placed offsetY rows below y in every style; styles 1, 2 read row
        // offsetY, style 3 row 0.
        EXPECT_EQ(at(4, 7), style == 3 ? 0xFFFFFFFFu : 0x80808080u) << style;
        expectUntouchedOutside(4, 7, 4, 7, "style");
    }
}

TEST_F(FontText, ClipsToTheScreen) {
    giveSheet(font_, 3, 3, 0xFF000000);
    font_.style = LibraryOptimized;
    font_.penColour = 0x00FFFFFF;
    font_.glyphs['#'] = {0, 3, 3, 3, 0, 0};
    const struct {
        int32_t x, y, x1, y1, x2, y2;
    } cases[] = {
        {38, 18, 38, 18, 39, 19},  // off the right and bottom edges
        {-1, -2, 0, 0, 1, 0},      // off the left and top edges
        {kW, 0, kW, 0, -1, -1},    // wholly off: nothing
    };
    for (const auto& c : cases) {
        drawFilledRectangle(screen(), 0, 0, kW - 1, kH - 1, kFill);
        drawFontText(font_, c.x, c.y, "#");
        for (int32_t y = c.y1; y <= c.y2; ++y)
            for (int32_t x = c.x1; x <= c.x2; ++x) EXPECT_EQ(at(x, y), 0xFFFFFFFFu) << x << "," << y;
        expectUntouchedOutside(c.x1, c.y1, c.x2, c.y2, "edge");
    }
}

TEST_F(FontText, ZeroMetricsNeitherDrawNorMove) {
    giveSheet(font_, 1, 1, 0xFF000000);
    font_.style = LibraryOptimized;
    font_.penColour = 0x00FFFFFF;
    font_.glyphs['A'] = {0, 2, 1, 1, 0, 0};
    drawFontText(font_, 3, 1, "AzA");  // 'z' holds zero metrics
    EXPECT_EQ(at(3, 1), 0xFFFFFFFFu);
    EXPECT_EQ(at(5, 1), 0xFFFFFFFFu);
    drawFilledRectangle(screen(), 3, 1, 3, 1, kFill);
    drawFilledRectangle(screen(), 5, 1, 5, 1, kFill);
    expectUntouchedOutside(kW, kH, -1, -1, "zero metrics");
}

// Metrics that reach outside the sheet read nothing there: those pixels
// count as coverage 0, even for absurd values.
TEST_F(FontText, GlyphsReachingOutsideTheSheet) {
    giveSheet(font_, 2, 2, 0xFF000000);
    font_.penColour = 0x00FFFFFF;
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    font_.glyphs['p'] = {-1, 0, 4, 4, 0, 0};  // style 3: sheet columns -1..2, rows 0..3
    font_.glyphs['q'] = {kMin, 0, kMax, kMax, 0, 0};
    font_.glyphs['r'] = {kMax, 0, kMax, kMax, kMax, kMax};
    font_.style = Condensed;
    drawFontText(font_, 10, 3, "p");
    for (int32_t y = 3; y <= 4; ++y)
        for (int32_t x = 11; x <= 12; ++x) EXPECT_EQ(at(x, y), 0xFFFFFFFFu) << x << "," << y;
    expectUntouchedOutside(11, 3, 12, 4, "partly outside");

    drawFilledRectangle(screen(), 0, 0, kW - 1, kH - 1, kFill);
    drawFontText(font_, 0, 0, "qr");
    font_.style = LibraryOptimized;
    drawFontText(font_, 0, 0, "qr");
    expectUntouchedOutside(kW, kH, -1, -1, "wholly outside");
}

TEST(FontTextNoScreen, DoesNothing) {
    BitmapFont font;
    initFont(font);
    font.drawBackground = 1;
    font.glyphs['a'] = {0, 7, 7, 7, 0, 0};
    drawFontText(font, 0, 0, "a");  // must simply return
    destroyFont(font);
}

}  // namespace
