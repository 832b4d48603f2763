// Bitmap-only faces of every depth, and settings whose sheet cannot exist.
#include "tests/raster/test_rasteriser_support.h"

#include <cstring>
#include <iterator>

#include "tests/support/bdf_font.h"

namespace {

// ---- Bitmap-only faces -----------------------------------------------------

// Two glyphs of different tops; 'A' is 10 columns wide so mono rows take two bytes.
const BdfGlyph kGlyphs[] = {
    {'A', 11, 1, -1, {"3333333333", "1000000002", "3021023012"}},
    {'B', 4, 0, 4, {"303", "020"}},
};

// Without a second argument the font holds both glyphs of kGlyphs, copied into a vector. Each
// pattern digit is an ink level from 0 to 3, and its coverage at a given depth comes from
// bdfCoverage. Callers hand the returned string to Face with true as the second argument.
std::string makeBdf(int bpp, const std::vector<BdfGlyph>& glyphs = {std::begin(kGlyphs), std::end(kGlyphs)}) {
    return bdfFont(bpp, glyphs);
}

// A glyph of rows but no columns (BBX 0 5) has nothing to keep or draw: the
// sheet holds 'A' alone, at every depth.
TEST_F(RasteriserTest, GlyphWithRowsButNoColumnsDrawsNothing) {
    for (int bpp : {1, 2, 4, 8}) {
        SCOPED_TRACE(testing::Message() << bpp << " bits");
        Face f(makeBdf(bpp, {kGlyphs[0], {'B', 3, 0, 0, {"", "", "", "", ""}}}), true);
        ASSERT_NE(f.face, nullptr);
        // FreeType takes the height in 1/64 point. At 72 dpi a point is one pixel, so this asks
        // for 8 pixels, the size these fixtures have. A size must be set before a glyph can be
        // loaded.
        ASSERT_EQ(FT_Set_Char_Size(f.face, 0, 8 * 64, 72, 72), 0);
        ASSERT_EQ(FT_Load_Char(f.face, 'B', FT_LOAD_RENDER), 0);
        ASSERT_EQ(f.face->glyph->bitmap.width, 0u);
        ASSERT_GT(f.face->glyph->bitmap.rows, 0u);  // the fixture must really give such a glyph
        RenderSettings s;
        s.pointSize = 8;
        s.dpi = 72;
        s.firstChar = 'A';
        s.lastChar = 'B';
        s.style = 3;
        s.penColour = 0x00000000;
        s.backgroundColour = 0x00FFFFFF;
        ASSERT_TRUE(renderBitmapFont(f.face, s, font));
        ASSERT_NE(font.sheet, nullptr);
        EXPECT_EQ(font.glyphs['B'].width, 0);
        int64_t inked = 0;
        for (int32_t y = 0; y < font.sheetHeight; ++y)
            for (int32_t x = 10; x < font.sheetWidth; ++x) inked += getPixel(font.sheet, x, y) != 0x00FFFFFFu;
        EXPECT_EQ(inked, 0) << "ink right of 'A'";
    }
}

// The expected sheet is built here from the digit patterns instead of by referenceRender, so
// unpacking, placement and blending are each checked against values that can be worked out by
// hand.
TEST_F(RasteriserTest, BitmapOnlyFacesRenderTheirExactPixels) {
    // The depth sets how many pixels share a byte: 8, 4, 2 or 1. The 10 columns of 'A' therefore
    // need 2, 3, 5 or 10 bytes a row, and at 1 and 2 bits the last byte is only partly used.
    const struct {
        int bpp;
        unsigned char mode;
    } depths[] = {{1, FT_PIXEL_MODE_MONO}, {2, FT_PIXEL_MODE_GRAY2}, {4, FT_PIXEL_MODE_GRAY4}, {8, FT_PIXEL_MODE_GRAY}};
    const uint32_t pen = 0x00204080, background = 0x00F0E0D0;
    for (const auto& d : depths) {
        Face f(makeBdf(d.bpp), true);
        ASSERT_NE(f.face, nullptr) << d.bpp;
        // The fixture must really hand out this pixel mode.
        ASSERT_EQ(FT_Set_Char_Size(f.face, 0, 8 * 64, 72, 72), 0);
        ASSERT_EQ(FT_Load_Char(f.face, 'A', FT_LOAD_RENDER), 0);
        ASSERT_EQ(f.face->glyph->bitmap.pixel_mode, d.mode) << d.bpp;

        // In both styles the cells follow from the ink widths, so the glyphs' own bearings and
        // advances play no part in the positions expected below. With a space of 1, style 1 shifts
        // the ink by 0 columns.
        for (int32_t style : {1, 3}) {
            SCOPED_TRACE(testing::Message() << d.bpp << " bits, style " << style);
            RenderSettings s;
            s.pointSize = 8;
            s.dpi = 72;
            s.firstChar = 'A';
            s.lastChar = 'B';
            s.style = style;
            s.space = 1;
            s.penColour = pen;
            s.backgroundColour = background;
            ASSERT_TRUE(renderBitmapFont(f.face, s, font));
            // Tops 2 and 6: baseline 6, 'A' four rows down; sheet 7 rows.
            EXPECT_EQ(font.baseline, 6);
            const GlyphMetrics& a = font.glyphs['A'];
            const GlyphMetrics& b = font.glyphs['B'];
            // A top is the glyph's y offset plus its rows: -1 + 3 = 2 for 'A' and 4 + 2 = 6 for
            // 'B'. The offset is the baseline less the top, 6 - 2 = 4, and 'A' then ends at row 4
            // + 3 = 7, which is the sheet height.
            EXPECT_EQ(a.offsetY, 4);
            EXPECT_EQ(b.offsetY, 0);
            EXPECT_EQ(a.width, 10);
            EXPECT_EQ(b.height, 2);
            ASSERT_EQ(font.sheetHeight, 7);
            // Style 1 adds the space to each ink width, (10 + 1) + (3 + 1) = 15 columns; style 3
            // packs the bare widths, 10 + 3 = 13.
            ASSERT_EQ(font.sheetWidth, style == 1 ? 11 + 4 : 10 + 3);
            std::vector<uint32_t> want(static_cast<size_t>(font.sheetWidth) * 7, background);
            const int sheetX[2] = {0, style == 1 ? 11 : 10};
            // Style 1 lines glyphs up on the baseline, so 'A' starts in row 4. Style 3 hangs them
            // from row 0, though the sheet keeps its 7 rows because the offsets still count
            // towards the height.
            const int top[2] = {style == 1 ? 4 : 0, 0};
            for (int i = 0; i < 2; ++i) {
                const BdfGlyph& g = kGlyphs[i];
                for (size_t row = 0; row < g.pattern.size(); ++row) {
                    for (size_t col = 0; col < g.pattern[row].size(); ++col) {
                        const int v = bdfCoverage(d.bpp, g.pattern[row][col] - '0');
                        // Uncovered pixels keep the background value exactly, top byte included.
                        // The index is row-major: in style 1 the first pixel of the second row of
                        // 'A' is (4 + 1) * 15 + 0 + 0 = 75.
                        if (v) want[(top[i] + row) * font.sheetWidth + sheetX[i] + col] = referenceBlend(background, pen, v);
                    }
                }
            }
            for (int32_t y = 0; y < 7; ++y)
                for (int32_t x = 0; x < font.sheetWidth; ++x)
                    EXPECT_EQ(getPixel(font.sheet, x, y), want[y * font.sheetWidth + x]) << x << "," << y;
        }
    }
}

TEST_F(RasteriserTest, BlankPixelsOfAGlyphKeepTheInkOfTheOneBefore) {
    // Style 2: 'A' is 10 pixels of full ink with an advance of 2, so 'B' starts
    // on top of it; 'B' has ink in its first column only.
    const std::vector<BdfGlyph> glyphs = {{'A', 2, 0, 0, {"3333333333"}}, {'B', 10, 0, 0, {"1000000000"}}};
    const uint32_t pen = 0x00FFFFFF, background = 0x00000000;
    for (int bpp : {1, 8}) {
        SCOPED_TRACE(testing::Message() << bpp << " bits");
        Face f(makeBdf(bpp, glyphs), true);
        ASSERT_NE(f.face, nullptr);
        RenderSettings s;
        s.pointSize = 8;
        s.dpi = 72;
        s.firstChar = 'A';
        s.lastChar = 'B';
        s.style = 2;
        s.penColour = pen;
        s.backgroundColour = background;
        ASSERT_TRUE(renderBitmapFont(f.face, s, font));
        // The width is the sum of the advances, 2 + 10. 'A' has ink in columns 0 to 9 and the cell
        // of 'B' spans columns 2 to 11, so they share columns 2 to 9.
        ASSERT_EQ(font.sheetWidth, 12);
        ASSERT_EQ(font.sheetHeight, 1);
        // Column 2 expects the first pixel of 'B' blended with the background colour, not with the
        // ink of 'A' beneath it. Columns 3 to 9 stay full because 'B' is blank there, and columns
        // 10 and 11 were never inked.
        const uint32_t full = 0xFFFFFFFF, b = referenceBlend(background, pen, bdfCoverage(bpp, 1));
        const uint32_t want[12] = {full, full, b, full, full, full, full, full, full, full, background, background};
        for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(getPixel(font.sheet, x, 0), want[x]) << x;
    }
}

// 9 points at 72 dpi is 9 pixels, while the fixture has 8. A bitmap face cannot be scaled, so the
// call returns false, yet the font still carries the requested range, with empty metrics and no
// sheet.
TEST_F(RasteriserTest, BitmapOnlyFaceRefusesSizesItDoesNotHave) {
    Face f(makeBdf(1), true);
    ASSERT_NE(f.face, nullptr);
    RenderSettings s;
    s.pointSize = 9;
    s.dpi = 72;
    s.firstChar = 'A';
    s.lastChar = 'B';
    EXPECT_FALSE(renderBitmapFont(f.face, s, font));
    EXPECT_EQ(font.sheet, nullptr);
    EXPECT_EQ(font.firstChar, 'A');
    EXPECT_EQ(font.glyphs['A'].width, 0);
}

// ---- Sheets that cannot exist ----------------------------------------------

TEST_F(RasteriserTest, SheetPastTheLimitIsNotCreatedAndNothingIsDrawn) {
    Face f(kDejaVuSans);
    ASSERT_NE(f.face, nullptr);
    // The screen gets a known colour before rendering, so the count at the end finds any pixel
    // drawn to it.
    fillScreen(0x00ABCDEF);
    RenderSettings s;
    s.pointSize = 5000;
    s.firstChar = 0;
    s.lastChar = 255;
    // A sheet that is too large is not a failure: the call returns true with the metrics filled in
    // and the sheet fields cleared. False is what a refused character size gives.
    ASSERT_TRUE(renderBitmapFont(f.face, s, font));
    EXPECT_EQ(font.sheet, nullptr);
    EXPECT_EQ(font.sheetPixels, nullptr);
    EXPECT_EQ(font.sheetPitch, 0);
    EXPECT_EQ(font.bytesPerPixel, 0);
    // The size that would have been needed, for the maker to report.
    int64_t width = 0, height = 0;
    // The sheet size is worked out again from the metrics: the sum of the advances by the lowest
    // glyph bottom. The sums are 64-bit because their product is compared with the limit below and
    // may not fit in 32 bits.
    for (int c = 0; c < 256; ++c) {
        width += font.glyphs[c].advance;
        height = std::max<int64_t>(height, font.glyphs[c].height + font.glyphs[c].offsetY);
    }
    EXPECT_GT(font.glyphs['W'].width, 5000);
    EXPECT_EQ(font.sheetWidth, width);
    EXPECT_EQ(font.sheetHeight, height);
    EXPECT_GT(width * height, kMaxSheetPixels);
    EXPECT_EQ(screenPixelsOtherThan(0x00ABCDEF), 0);
}

TEST_F(RasteriserTest, SheetThatPassesTheLimitPartWayKeepsEveryMetricOfTheRange) {
    // Past the limit the rest of the range is measured without being drawn;
    // the metrics and the size are still those of every glyph as rendered.
    Face f(kDejaVuSans);
    ASSERT_NE(f.face, nullptr);
    RenderSettings s;
    s.pointSize = 4000;
    s.firstChar = 'A';
    s.lastChar = 'Z';
    s.space = 3;
    const Reference r = referenceRender(f.face, s, false);
    // The limit is passed well before 'Z', by the running width and height.
    int64_t width = 0, top = 0, below = 0;
    int32_t passedAt = 0;
    // This repeats the running size after each code. offsetY is the baseline less the glyph's top,
    // so the subtraction gives the top back, and the height less the top is the part below the
    // baseline. With tops 2 and 6 and heights 3 and 2, as in kGlyphs, top ends at 6 and below at
    // 1, a height of 7.
    for (int32_t c = 'A'; c <= 'Z' && passedAt == 0; ++c) {
        const GlyphMetrics& m = r.glyphs[c];
        width += m.advance;
        top = std::max<int64_t>(top, r.baseline - m.offsetY);
        below = std::max<int64_t>(below, m.height - (r.baseline - m.offsetY));
        if (width * (top + below) > kMaxSheetPixels) passedAt = c;
    }
    ASSERT_NE(passedAt, 0);
    // Codes must remain after the limit is passed, or the part of the range that is measured
    // without being drawn would not be exercised.
    ASSERT_LT(passedAt, 'Z');

    fillScreen(0x00ABCDEF);
    ASSERT_TRUE(renderBitmapFont(f.face, s, font));
    EXPECT_EQ(font.sheet, nullptr);
    EXPECT_EQ(font.sheetPixels, nullptr);
    EXPECT_EQ(font.sheetWidth, r.width);
    EXPECT_EQ(font.sheetHeight, r.height);
    EXPECT_EQ(font.baseline, r.baseline);
    // Codes outside 'A' to 'Z' are compared too, so a stray metric there also fails the test.
    for (int c = 0; c < 256; ++c) {
        const GlyphMetrics& a = font.glyphs[c];
        const GlyphMetrics& e = r.glyphs[c];
        EXPECT_TRUE(a.sheetX == e.sheetX && a.advance == e.advance && a.width == e.width && a.height == e.height &&
                    a.offsetX == e.offsetX && a.offsetY == e.offsetY)
            << "code " << c;
    }
    EXPECT_EQ(screenPixelsOtherThan(0x00ABCDEF), 0);
}

// The metrics stay usable when the total width does not fit: -1 stands for the width alone, and
// the height is still the real one.
TEST_F(RasteriserTest, SheetWidthPast32BitsReadsMinusOne) {
    Face f(kDejaVuSans);
    ASSERT_NE(f.face, nullptr);
    RenderSettings plain;
    plain.pointSize = 12;
    plain.firstChar = 'A';
    plain.lastChar = 'B';
    // The space changes neither ink widths nor height, so one reference at the default space
    // serves both cases.
    const Reference r = referenceRender(f.face, plain);
    const int32_t wA = r.glyphs['A'].width, wB = r.glyphs['B'].width;

    const struct {
        int32_t space;
        int32_t advanceA, sheetXB, offsetX;
    } cases[] = {
        {1 << 30, wA + (1 << 30), wA + (1 << 30), 1 << 29},
        // Cells past 32 bits on their own saturate; half of 2^31 - 1 rounds to even.
        {INT32_MAX, INT32_MAX, INT32_MAX, 1073741824},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "space " << c.space);
        fillScreen(0x00ABCDEF);
        // renderBitmapFont writes clamped settings back, so each case works on its own copy.
        RenderSettings s = plain;
        s.space = c.space;
        ASSERT_TRUE(renderBitmapFont(f.face, s, font));
        EXPECT_EQ(font.sheet, nullptr);
        EXPECT_EQ(font.sheetWidth, -1);
        EXPECT_EQ(font.sheetHeight, r.height);
        EXPECT_EQ(font.glyphs['A'].advance, c.advanceA);
        EXPECT_EQ(font.glyphs['B'].sheetX, c.sheetXB);
        EXPECT_EQ(font.glyphs['B'].offsetX, c.offsetX);
        EXPECT_EQ(font.glyphs['B'].width, wB);
        EXPECT_EQ(screenPixelsOtherThan(0x00ABCDEF), 0);
    }
}

}  // namespace
