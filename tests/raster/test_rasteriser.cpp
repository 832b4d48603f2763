// renderBitmapFont on a real outline font: clamping, the three layouts,
// baseline alignment and every sheet pixel against a reference rendering.
#include "tests/raster/test_rasteriser_support.h"

#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

RenderSettings settings(int32_t style, int32_t pointSize, int32_t first, int32_t last, int32_t space = 1,
                        uint32_t pen = 0x00000000, uint32_t background = 0x00FFFFFF) {
    RenderSettings s;
    s.style = style;
    s.pointSize = pointSize;
    s.firstChar = first;
    s.lastChar = last;
    s.space = space;
    s.penColour = pen;
    s.backgroundColour = background;
    return s;
}

TEST_F(RasteriserTest, SheetMatchesReferenceRendering) {
    struct Case {
        const char* what;
        RenderSettings s;
        const char* path = kDejaVuSans;
    };
    const Case cases[] = {
        {"style 1, maker defaults", settings(1, 30, 32, 127)},
        {"style 2, colours", settings(2, 20, 32, 127, 1, 0x00FF8040, 0x00102030)},
        // 'j' first: its negative bearing puts ink left of the sheet.
        {"style 2, bearing off the sheet", settings(2, 30, 'j', 'p')},
        {"style 3", settings(3, 30, 32, 127, 0, 0x000000FF, 0x00FFFF00)},
        {"style 1, all codes, wide space, alpha colours", settings(1, 12, 0, 255, 5, 0xFF123456, 0x80FEDCBA)},
        // Large glyphs: long solid and blank runs, and in style 2 ink reaching
        // into the neighbouring cells ('f', 'j').
        {"style 1, large", settings(1, 120, 'H', 'N', 2, 0x00FF0000, 0x000000FF)},
        {"style 2, large", settings(2, 120, 'e', 'k', 1, 0x00FF0000, 0x000000FF)},
        {"style 3, large", settings(3, 120, 'W', 'Z')},
        // Some two million pixels: a sheet far larger than the caches, whose
        // rows start at every alignment.
        {"style 1, huge sheet", settings(1, 200, 'A', 'z', 1, 0x00FF0000, 0x000000FF)},
        // Coloured a band of columns at a time: 'f' and 'j' reach into the
        // cells beside them, also where one band ends and the next begins.
        {"style 2, huge oblique sheet", settings(2, 200, 'A', 'z', 1, 0x00FF0000, 0x000000FF), kDejaVuOblique},
        // Slanted glyph boxes overlap their neighbours: blank pixels of one
        // glyph lie over ink of the one before and must leave it alone.
        {"style 2, oblique", settings(2, 80, 'A', 'Z', 1, 0x00FF0000, 0x000000FF), kDejaVuOblique},
        // Other outlines and hinting, small sizes (where hinting moves the
        // most) to large: every glyph's coverage as FreeType's own renderer
        // gives it.
        {"serif bold, small", settings(1, 7, 0, 255, 1), kFontDir "DejaVuSerif-Bold.ttf"},
        {"mono, style 3", settings(3, 17, 32, 255, 0, 0x00203040, 0x00FFFFFF), kFontDir "DejaVuSansMono.ttf"},
        {"extra light, all codes", settings(2, 33, 0, 255, 1), kFontDir "DejaVuSans-ExtraLight.ttf"},
        {"condensed bold italic", settings(2, 61, 32, 127, 1), kFontDir "DejaVuSerifCondensed-BoldItalic.ttf"},
        {"blackletter", settings(1, 45, 32, 255, 2, 0x00000000, 0x00FFFFFF), kBlankenburg},
        {"blackletter, huge sheet", settings(2, 150, 'A', 'z', 1, 0x00FF0000, 0x000000FF), kBlankenburg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Face f(c.path);
        ASSERT_NE(f.face, nullptr);
        RenderSettings s = c.s;
        ASSERT_TRUE(renderBitmapFont(f.face, s, font));
        EXPECT_EQ(font.penColour, c.s.penColour);
        EXPECT_EQ(font.backgroundColour, c.s.backgroundColour);
        EXPECT_EQ(font.drawBackground, 0);
        const Reference r = referenceRender(f.face, s);
        expectMatches(font, r, s);
    }
}

TEST_F(RasteriserTest, RenderingAgainAtTheSameSizeLeavesNothingOfTheLastSheet) {
    // Same layout, other colours: the second sheet must not keep any pixel of
    // the first, in the layouts filled cell by cell (1, 3) and whole (2, with
    // glyph boxes that overlap their neighbours).
    for (int32_t style : {1, 2, 3}) {
        SCOPED_TRACE("style " + std::to_string(style));
        Face f(kDejaVuOblique);
        ASSERT_NE(f.face, nullptr);
        RenderSettings first = settings(style, 40, 'A', 'Z', 3, 0x00FF0000, 0xFF0000FF);
        ASSERT_TRUE(renderBitmapFont(f.face, first, font));
        const int32_t w = font.sheetWidth, h = font.sheetHeight;
        RenderSettings second = settings(style, 40, 'A', 'Z', 3, 0x0000FF00, 0x00102030);
        ASSERT_TRUE(renderBitmapFont(f.face, second, font));
        ASSERT_EQ(font.sheetWidth, w);
        ASSERT_EQ(font.sheetHeight, h);
        expectMatches(font, referenceRender(f.face, second), second);
    }
}

TEST_F(RasteriserTest, SheetOfAnotherSizeTakesOverALargeEnoughBufferWithFreshGeometry) {
    // Large, then smaller, then between the two: the later sheets fit in the
    // first one's buffer and take it over, yet each reads as a new sheet of
    // its own size and holds nothing of the one before.
    Face f(kDejaVuOblique);
    ASSERT_NE(f.face, nullptr);
    const RenderSettings steps[] = {
        settings(2, 90, 'A', 'z', 1, 0x00FF0000, 0xFF0000FF),
        settings(1, 41, 'A', 'Z', 3, 0x0000FF00, 0x00102030),
        settings(3, 67, 'a', 'z', 1, 0x00123456, 0x00FEDCBA),
    };
    uint8_t* firstBuffer = nullptr;
    int64_t firstCapacity = 0;
    for (const RenderSettings& step : steps) {
        SCOPED_TRACE(testing::Message() << "style " << step.style << " at " << step.pointSize << " pt");
        RenderSettings s = step;
        ASSERT_TRUE(renderBitmapFont(f.face, s, font));
        expectMatches(font, referenceRender(f.face, s), s);
        int32_t w = 0, h = 0, bpp = 0, pitch = 0;
        uint8_t* pixels = nullptr;
        int64_t size = 0;
        imageInfo(font.sheet, w, h, bpp, pitch, pixels, size);
        EXPECT_EQ(pitch, w * 4);
        EXPECT_EQ(size, int64_t{pitch} * h);
        if (firstBuffer == nullptr) {
            firstBuffer = pixels;
            firstCapacity = font.sheet->capacity;
        }
        EXPECT_EQ(pixels, firstBuffer);
        EXPECT_EQ(font.sheet->capacity, firstCapacity);  // a fresh sheet holds its own size only
    }
}

TEST_F(RasteriserTest, ProgressCountsTheCodesOfTheRangeUpToTheWhole) {
    struct Heard {
        std::vector<std::pair<int64_t, int64_t>> reports;
        const BitmapFont* font = nullptr;
        bool wholeCountWithoutSheet = false;
    } heard;
    Progress progress;
    progress.context = &heard;
    progress.report = [](void* context, int64_t done, int64_t total) {
        auto& h = *static_cast<Heard*>(context);
        if (done == total && h.font->sheet == nullptr) h.wholeCountWithoutSheet = true;
        h.reports.emplace_back(done, total);
    };
    heard.font = &font;
    Face f(kDejaVuSans);
    ASSERT_NE(f.face, nullptr);
    RenderSettings s = settings(1, 20, 100, 40);  // 40..100 once swapped: 61 codes
    ASSERT_TRUE(renderBitmapFont(f.face, s, font, &progress));
    ASSERT_FALSE(heard.reports.empty());
    int64_t last = 0;
    for (const auto& [done, total] : heard.reports) {
        EXPECT_EQ(total, 61);
        EXPECT_GE(done, last);
        EXPECT_LE(done, total);
        last = done;
    }
    EXPECT_GT(heard.reports.size(), 2u);  // heard along the way, not only at the end
    EXPECT_EQ(heard.reports.back().first, 61);
    EXPECT_FALSE(heard.wholeCountWithoutSheet);  // the whole count only once the sheet is drawn
    EXPECT_NE(font.sheet, nullptr);
}

TEST_F(RasteriserTest, SettingsAreClampedInOrderAndWrittenBack) {
    struct Case {
        int32_t first, last, pointSize, space;
        int32_t wantFirst, wantLast, wantPointSize, wantSpace;
    };
    const Case cases[] = {
        {200, 40, 12, 1, 40, 200, 12, 1},
        {-5, 300, 12, 1, 0, 255, 12, 1},
        {300, -5, 12, 1, 0, 255, 12, 1},  // clamped first, then swapped
        {65, 70, 0, 1, 65, 70, 1, 1},
        {65, 70, -3, 1, 65, 70, 1, 1},
        {65, 70, 12, -3, 65, 70, 12, 0},
    };
    Face f(kDejaVuSans);
    ASSERT_NE(f.face, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " pt " << c.pointSize << " space " << c.space);
        RenderSettings s = settings(1, c.pointSize, c.first, c.last, c.space);
        ASSERT_TRUE(renderBitmapFont(f.face, s, font));
        EXPECT_EQ(s.firstChar, c.wantFirst);
        EXPECT_EQ(s.lastChar, c.wantLast);
        EXPECT_EQ(s.pointSize, c.wantPointSize);
        EXPECT_EQ(s.space, c.wantSpace);
        EXPECT_EQ(s.dpi, 96);
        // The font is what the clamped settings render, nothing more.
        expectMatches(font, referenceRender(f.face, settings(1, c.wantPointSize, c.wantFirst, c.wantLast, c.wantSpace)),
                      s);
    }
}

TEST_F(RasteriserTest, StyleOneCellsAreInkPlusSpaceWithInkShiftedByHalfTheSpace) {
    const struct {
        int32_t space, offsetX;
    } cases[] = {{1, 0}, {3, 2}, {5, 2}, {7, 4}, {0, 0}};
    Face f(kDejaVuSans);
    ASSERT_NE(f.face, nullptr);
    ASSERT_EQ(FT_Set_Char_Size(f.face, 0, 30 * 64, 96, 96), 0);
    ASSERT_EQ(FT_Load_Char(f.face, ' ', FT_LOAD_RENDER), 0);
    const int32_t spaceAdvance = static_cast<int32_t>(f.face->glyph->advance.x >> 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "space " << c.space);
        RenderSettings s = settings(1, 30, 32, 90, c.space);
        ASSERT_TRUE(renderBitmapFont(f.face, s, font));
        int32_t x = 0;
        for (int code = 32; code <= 90; ++code) {
            const GlyphMetrics& m = font.glyphs[code];
            EXPECT_EQ(m.offsetX, c.offsetX) << code;
            EXPECT_EQ(m.sheetX, x) << code;
            if (code == ' ') {
                EXPECT_EQ(m.width, 0);
                EXPECT_EQ(m.advance, spaceAdvance + c.space);
            } else {
                EXPECT_GT(m.width, 0) << code;
                EXPECT_EQ(m.advance, m.width + c.space) << code;
            }
            x += m.advance;
        }
        EXPECT_EQ(font.sheetWidth, x);
    }
}

TEST_F(RasteriserTest, CondensedSheetPacksInkWidthsAndHangsGlyphsFromRowZero) {
    Face f(kDejaVuSans);
    ASSERT_NE(f.face, nullptr);
    RenderSettings s = settings(3, 30, 32, 127, 1, 0x00000000, 0x00FFFFFF);
    ASSERT_TRUE(renderBitmapFont(f.face, s, font));
    int32_t widths = 0, tallest = 0, lowest = 0;
    for (int c = 32; c <= 127; ++c) {
        const GlyphMetrics& m = font.glyphs[c];
        EXPECT_EQ(m.sheetX, widths) << c;
        widths += m.width;
        tallest = std::max(tallest, m.height);
        lowest = std::max(lowest, m.height + m.offsetY);
    }
    EXPECT_EQ(font.sheetWidth, widths);
    EXPECT_EQ(font.sheetHeight, lowest);
    EXPECT_GT(lowest, tallest);  // offsets still count, though glyphs hang from row 0
    // '_' sits far below the top line, yet its ink starts in row 0.
    const GlyphMetrics& u = font.glyphs['_'];
    ASSERT_GT(u.offsetY, 0);
    bool inkInRowZero = false;
    for (int32_t x = u.sheetX; x < u.sheetX + u.width; ++x) inkInRowZero |= (getPixel(font.sheet, x, 0) >> 24) != 0;
    EXPECT_TRUE(inkInRowZero);
}

TEST_F(RasteriserTest, OneCharacterIsOneCellOnItsOwnBaseline) {
    Face f(kDejaVuSans);
    ASSERT_NE(f.face, nullptr);
    ASSERT_EQ(FT_Set_Char_Size(f.face, 0, 30 * 64, 96, 96), 0);
    ASSERT_EQ(FT_Load_Char(f.face, 'g', FT_LOAD_RENDER), 0);
    const FT_GlyphSlot g = f.face->glyph;
    const int32_t ftAdvance = static_cast<int32_t>(g->advance.x >> 6);
    const int32_t inkWidth = static_cast<int32_t>(g->bitmap.width);
    const int32_t rows = static_cast<int32_t>(g->bitmap.rows), top = g->bitmap_top;
    const struct {
        int32_t style, cell;
    } cases[] = {{1, inkWidth + 1}, {2, ftAdvance}, {3, inkWidth}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style);
        RenderSettings s = settings(c.style, 30, 'g', 'g');
        ASSERT_TRUE(renderBitmapFont(f.face, s, font));
        EXPECT_EQ(font.sheetWidth, c.cell);
        EXPECT_EQ(font.baseline, top);
        EXPECT_EQ(font.glyphs['g'].offsetY, 0);
        EXPECT_EQ(font.sheetHeight, rows);
        EXPECT_EQ(font.glyphs['f'].advance, 0);  // outside the range
        EXPECT_EQ(font.glyphs['h'].width, 0);
    }
}

TEST_F(RasteriserTest, OpaqueBackgroundGivesAlphaEverywhereAndInkCarriesItsCoverage) {
    Face f(kDejaVuSans);
    ASSERT_NE(f.face, nullptr);
    RenderSettings s = settings(1, 16, 'A', 'Z', 1, 0xFFFFFFFF, 0xFF000000);
    ASSERT_TRUE(renderBitmapFont(f.face, s, font));
    int64_t ink = 0;
    for (int32_t y = 0; y < font.sheetHeight; ++y) {
        for (int32_t x = 0; x < font.sheetWidth; ++x) {
            const uint32_t p = getPixel(font.sheet, x, y);
            ASSERT_NE(p >> 24, 0u) << x << "," << y;
            // White over black: every channel equals the coverage.
            if (p != 0xFF000000u) {
                ++ink;
                EXPECT_EQ(p & 0xFFu, p >> 24);
            }
        }
    }
    EXPECT_GT(ink, 0);
}

// DejaVuSans's bytes, and where a glyph's outline starts in them (0 when
// the tables are not found).
std::string dejaVuBytes() {
    std::ifstream in(kDejaVuSans, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
uint32_t u16At(const std::string& ttf, size_t at) { return uint32_t(uint8_t(ttf[at])) << 8 | uint8_t(ttf[at + 1]); }
size_t glyphStart(const std::string& ttf, FT_UInt glyph) {
    auto u32 = [&](size_t at) { return u16At(ttf, at) << 16 | u16At(ttf, at + 2); };
    size_t head = 0, loca = 0, glyf = 0;
    for (uint32_t i = 0, n = u16At(ttf, 4); i < n; ++i) {
        const size_t rec = 12 + 16 * i;
        const std::string tag = ttf.substr(rec, 4);
        if (tag == "head") head = u32(rec + 8);
        if (tag == "loca") loca = u32(rec + 8);
        if (tag == "glyf") glyf = u32(rec + 8);
    }
    if (!head || !loca || !glyf) return 0;
    const bool longOffsets = u16At(ttf, head + 50) != 0;
    return glyf + (longOffsets ? u32(loca + 4 * glyph) : 2 * u16At(ttf, loca + 2 * glyph));
}

// DejaVuSans with one glyph's outline made unreadable, so that FT_Load_Char
// fails for that code alone.
std::string dejaVuWithBrokenGlyph(FT_UInt glyph) {
    std::string ttf = dejaVuBytes();
    const size_t start = glyphStart(ttf, glyph);
    if (start == 0) return {};
    // A contour count far beyond the glyph's data is refused by the loader.
    ttf[start] = 0x7F;
    ttf[start + 1] = static_cast<char>(0xF0);
    return ttf;
}

// DejaVuSans with the simple glyphs given marked as made of overlapping
// contours (bit 6 of the first point's flags), which FreeType's renderer
// draws with extra samples.
std::string dejaVuWithOverlappingGlyphs(const std::vector<FT_UInt>& glyphs) {
    std::string ttf = dejaVuBytes();
    for (FT_UInt glyph : glyphs) {
        const size_t start = glyphStart(ttf, glyph);
        if (start == 0) return {};
        const uint32_t contours = u16At(ttf, start);
        if (contours == 0 || contours >= 0x8000) return {};  // empty or composite
        const size_t instructions = start + 10 + 2 * contours;
        const size_t flags = instructions + 2 + u16At(ttf, instructions);
        ttf[flags] = static_cast<char>(ttf[flags] | 0x40);
    }
    return ttf;
}

TEST_F(RasteriserTest, GlyphsMarkedAsOverlappingAreRenderedAsFreeTypeRendersThem) {
    std::vector<FT_UInt> marked;
    std::vector<std::vector<uint8_t>> plainBitmaps;
    {
        Face plain(kDejaVuSans);
        ASSERT_NE(plain.face, nullptr);
        ASSERT_EQ(FT_Set_Char_Size(plain.face, 0, 40 * 64, 96, 96), 0);
        for (char c : {'B', 'O', 'e'}) {
            marked.push_back(FT_Get_Char_Index(plain.face, static_cast<FT_ULong>(c)));
            ASSERT_EQ(FT_Load_Char(plain.face, static_cast<FT_ULong>(c), FT_LOAD_RENDER), 0);
            const FT_Bitmap& b = plain.face->glyph->bitmap;
            plainBitmaps.emplace_back(b.buffer, b.buffer + static_cast<size_t>(b.pitch) * b.rows);
        }
    }
    Face f(dejaVuWithOverlappingGlyphs(marked), true);
    ASSERT_NE(f.face, nullptr);
    ASSERT_EQ(FT_Set_Char_Size(f.face, 0, 40 * 64, 96, 96), 0);
    // The marking takes, and it changes the coverage: a renderer that
    // ignored it would not give these bitmaps.
    int changed = 0;
    for (size_t i = 0; i < marked.size(); ++i) {
        ASSERT_EQ(FT_Load_Glyph(f.face, marked[i], FT_LOAD_DEFAULT), 0);
        ASSERT_NE(f.face->glyph->outline.flags & FT_OUTLINE_OVERLAP, 0);
        ASSERT_EQ(FT_Render_Glyph(f.face->glyph, FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap& b = f.face->glyph->bitmap;
        changed += std::vector<uint8_t>(b.buffer, b.buffer + static_cast<size_t>(b.pitch) * b.rows) != plainBitmaps[i];
    }
    ASSERT_GT(changed, 0);

    for (int32_t style = 1; style <= 3; ++style) {
        SCOPED_TRACE(testing::Message() << "style " << style);
        RenderSettings s = settings(style, 40, 'A', 'z');
        ASSERT_TRUE(renderBitmapFont(f.face, s, font));
        expectMatches(font, referenceRender(f.face, s), s);
    }
}

TEST_F(RasteriserTest, CodeThatFailsToLoadIsLeftOut) {
    FT_UInt glyphB = 0;
    {
        Face plain(kDejaVuSans);
        ASSERT_NE(plain.face, nullptr);
        glyphB = FT_Get_Char_Index(plain.face, 'B');
        ASSERT_NE(glyphB, 0u);
    }
    Face f(dejaVuWithBrokenGlyph(glyphB), true);
    ASSERT_NE(f.face, nullptr);
    ASSERT_EQ(FT_Set_Char_Size(f.face, 0, 30 * 64, 96, 96), 0);
    ASSERT_NE(FT_Load_Char(f.face, 'B', FT_LOAD_RENDER), 0);
    ASSERT_EQ(FT_Load_Char(f.face, 'C', FT_LOAD_RENDER), 0);

    for (int32_t style = 1; style <= 3; ++style) {
        SCOPED_TRACE(testing::Message() << "style " << style);
        RenderSettings s = settings(style, 30, 'A', 'C');
        ASSERT_TRUE(renderBitmapFont(f.face, s, font));
        const GlyphMetrics& b = font.glyphs['B'];
        EXPECT_EQ(b.sheetX, 0);
        EXPECT_EQ(b.advance, 0);
        EXPECT_EQ(b.width, 0);
        EXPECT_EQ(b.height, 0);
        EXPECT_EQ(b.offsetX, 0);
        EXPECT_EQ(b.offsetY, font.baseline);
        const GlyphMetrics& a = font.glyphs['A'];
        const int32_t cellA = style == 3 ? a.width : a.advance;
        EXPECT_EQ(font.glyphs['C'].sheetX, cellA);  // no cell between A and C
        expectMatches(font, referenceRender(f.face, s), s);
    }
}

TEST_F(RasteriserTest, BlankRangeEndsWithoutSheetAndDrawsNothing) {
    Face f(kDejaVuSans);
    ASSERT_NE(f.face, nullptr);
    ASSERT_EQ(FT_Set_Char_Size(f.face, 0, 30 * 64, 96, 96), 0);
    ASSERT_EQ(FT_Load_Char(f.face, ' ', FT_LOAD_RENDER), 0);
    const int32_t spaceAdvance = static_cast<int32_t>(f.face->glyph->advance.x >> 6);
    const struct {
        int32_t style, width;
    } cases[] = {{1, spaceAdvance + 1}, {2, spaceAdvance}, {3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style);
        fillScreen(0x12345678);
        // A sheet from an earlier rendering must not survive.
        RenderSettings earlier = settings(c.style, 30, 'A', 'C');
        ASSERT_TRUE(renderBitmapFont(f.face, earlier, font));
        ASSERT_NE(font.sheet, nullptr);

        RenderSettings s = settings(c.style, 30, ' ', ' ', 1, 0x00000000, 0xFF00FF00);
        EXPECT_TRUE(renderBitmapFont(f.face, s, font));
        EXPECT_EQ(font.sheet, nullptr);
        EXPECT_EQ(font.sheetPixels, nullptr);
        EXPECT_EQ(font.sheetWidth, c.width);
        EXPECT_EQ(font.sheetHeight, 0);
        EXPECT_EQ(font.baseline, 0);
        EXPECT_EQ(font.glyphs[' '].advance, c.style == 3 ? spaceAdvance : c.width);
        EXPECT_EQ(font.glyphs['A'].width, 0);
        EXPECT_EQ(screenPixelsOtherThan(0x12345678), 0);
    }
}

TEST_F(RasteriserTest, RefusedSizeGivesFalseWithClampedSettingsAndEmptyFont) {
    const struct {
        const char* what;
        int32_t pointSize, dpi;
    } cases[] = {
        {"far beyond FreeType's pixel sizes", 100000, 100000},
        // 64 times this wraps to -64 in 32 bits, which FreeType would take as 1 pt.
        {"largest point size", INT32_MAX, 96},
    };
    Face f(kDejaVuSans);
    ASSERT_NE(f.face, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RenderSettings earlier = settings(1, 30, 'A', 'C');
        ASSERT_TRUE(renderBitmapFont(f.face, earlier, font));

        RenderSettings s = settings(2, c.pointSize, 300, -5, -2, 0x11223344, 0x55667788);
        s.dpi = c.dpi;
        EXPECT_FALSE(renderBitmapFont(f.face, s, font));
        EXPECT_EQ(s.firstChar, 0);
        EXPECT_EQ(s.lastChar, 255);
        EXPECT_EQ(s.space, 0);
        EXPECT_EQ(font.firstChar, 0);
        EXPECT_EQ(font.lastChar, 255);
        EXPECT_EQ(font.style, 2);
        EXPECT_EQ(font.penColour, 0x11223344u);
        EXPECT_EQ(font.backgroundColour, 0x55667788u);
        EXPECT_EQ(font.sheet, nullptr);
        EXPECT_EQ(font.sheetWidth, 0);
        EXPECT_EQ(font.sheetHeight, 0);
        EXPECT_EQ(font.baseline, 0);
        for (int code = 0; code < 256; ++code) {
            const GlyphMetrics& m = font.glyphs[code];
            EXPECT_TRUE(m.sheetX == 0 && m.advance == 0 && m.width == 0 && m.height == 0 && m.offsetX == 0 &&
                        m.offsetY == 0)
                << code;
        }
    }
}

}  // namespace
