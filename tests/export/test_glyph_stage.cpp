// The exporter's glyph stage on bitmap faces: every depth FreeType hands out
// arrives as the coverage drawn, and odd glyph boxes pass through, on one
// worker or several.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/glyphs.h"
#include "tests/support/bdf_font.h"

namespace {

// Feeds small bitmap fonts built in memory to renderGlyphs and compares the glyphs that come back
// with the patterns they were drawn from. The patterns are digit strings, one per row, which
// bdfCoverage turns into the value expected at a given bit depth. Each code is requested many
// times and each font is rendered with one worker and with four, so the results must not depend on
// how the work is shared out.
const BdfGlyph kWide = {'A', 11, 1, -1, {"3333333333", "1000000002", "3021023012"}};

// Sizes are in 1/64 point, so this is 512. At 72 dpi a point is one pixel, which makes it 8
// pixels.
GlyphSizing eightPoints() {
    GlyphSizing sizing;
    sizing.usePoints = true;
    sizing.points64 = 8 * 64;
    sizing.dpi = 72;
    return sizing;
}

// Enough copies of each code for several workers.
std::vector<uint32_t> manyOf(uint32_t first, uint32_t last) {
    std::vector<uint32_t> codes;
    // Copies of a code stand together: manyOf('A', 'B') gives 40 of A followed by 40 of B, 80 in
    // all.
    for (uint32_t c = first; c <= last; ++c) codes.insert(codes.end(), 40, c);
    return codes;
}

TEST(GlyphStage, BitmapFacesOfEveryDepthGiveTheirCoverage) {
    const BdfGlyph narrow = {'B', 4, 0, 4, {"303", "020"}};
    // Ten columns take 10 bits at depth 1 and 20 bits at depth 2, so a row ends in a partly used
    // byte there, while depths 4 and 8 fill 5 and 10 whole bytes.
    for (int bpp : {1, 2, 4, 8}) {
        const std::vector<FontBytes> fonts = {{"depth.bdf", bdfFont(bpp, {kWide, narrow})}};
        const std::vector<uint32_t> codes = manyOf('A', 'B');
        for (int32_t workers : {1, 4}) {
            SCOPED_TRACE(testing::Message() << bpp << " bits, " << workers << " workers");
            std::vector<GlyphBitmap> glyphs;
            std::vector<uint32_t> missing;
            std::string error;
            ASSERT_TRUE(renderGlyphs(fonts, eightPoints(), codes, workers, nullptr, glyphs, missing, error)) << error;
            ASSERT_EQ(glyphs.size(), codes.size());
            EXPECT_TRUE(missing.empty());
            for (const GlyphBitmap& g : glyphs) {
                const BdfGlyph& drawn = g.code == 'A' ? kWide : narrow;
                const int w = static_cast<int>(drawn.pattern[0].size()), h = static_cast<int>(drawn.pattern.size());
                ASSERT_EQ(g.width, w);
                ASSERT_EQ(g.rows, h);
                EXPECT_EQ(g.left, drawn.left);
                // Top is measured from the baseline up to the upper edge: 3 rows with a bottom of
                // -1 give 2.
                EXPECT_EQ(g.top, drawn.bottom + h);
                EXPECT_EQ(g.advance, drawn.advance * 64);
                // Coverage is one byte per pixel with no padding between rows, which the index y *
                // w + x below relies on.
                ASSERT_EQ(g.coverage.size(), static_cast<size_t>(w * h));
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        ASSERT_EQ(g.coverage[y * w + x], bdfCoverage(bpp, drawn.pattern[y][x] - '0'))
                            << static_cast<char>(g.code) << " " << x << "," << y;
            }
        }
    }
}

// A glyph of rows but no columns (BBX 0 5): no columns, its rows, no
// coverage bytes.
TEST(GlyphStage, GlyphWithRowsButNoColumnsHasNoCoverage) {
    const std::vector<FontBytes> fonts = {{"rows-only.bdf", bdfFont(8, {kWide, {'B', 3, 0, 0, {"", "", "", "", ""}}})}};
    const std::vector<uint32_t> codes = manyOf('A', 'B');
    for (int32_t workers : {1, 4}) {
        std::vector<GlyphBitmap> glyphs;
        std::vector<uint32_t> missing;
        std::string error;
        ASSERT_TRUE(renderGlyphs(fonts, eightPoints(), codes, workers, nullptr, glyphs, missing, error)) << error;
        ASSERT_EQ(glyphs.size(), codes.size());
        // The last code requested is a B, so the last glyph must be the one without columns.
        const GlyphBitmap& b = glyphs.back();
        EXPECT_EQ(b.code, static_cast<uint32_t>('B'));
        EXPECT_EQ(b.width, 0) << workers << " workers";
        EXPECT_GT(b.rows, 0) << workers << " workers";
        EXPECT_TRUE(b.coverage.empty()) << workers << " workers";
    }
}

}  // namespace
