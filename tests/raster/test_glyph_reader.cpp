// The glyph reader: FreeType's bitmaps of every pixel mode and row order as
// coverage and colour, the bitmaps it refuses, whole glyphs loaded from
// bitmap faces of every depth, and strokes of outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "raster/glyph_reader.h"
#include "tests/support/bdf_font.h"
#include "tests/support/fonts.h"
#include "tests/support/freetype_face.h"

#include FT_GLYPH_H
#include FT_STROKER_H

namespace {

struct BitmapCase {
    const char* what;
    unsigned char mode;
    uint32_t width;
    int pitch;                       // row stride in bytes, before turning bottom-up
    std::vector<uint8_t> rows;       // top row first, each pitch bytes
    std::vector<uint8_t> coverage;   // expected, two rows of width values
    unsigned short grays = 0;        // num_grays as the bitmap states it
};

const BitmapCase kBitmaps[] = {
    // 10 columns straddle two bytes per row: row * pitch + col would read far past the row.
    {"mono", FT_PIXEL_MODE_MONO, 10, 2, {0xA5, 0x40, 0xFF, 0xC0},
     {255, 0, 255, 0, 0, 255, 0, 255, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
    {"mono, padded rows", FT_PIXEL_MODE_MONO, 3, 4, {0x80, 0xEE, 0xEE, 0xEE, 0x60, 0, 0, 0},
     {255, 0, 0, 0, 255, 255}},
    {"grey 2 bits", FT_PIXEL_MODE_GRAY2, 5, 2, {0x1B, 0x40, 0xE4, 0xC0}, {0, 85, 170, 255, 85, 255, 170, 85, 0, 255}},
    {"grey 4 bits", FT_PIXEL_MODE_GRAY4, 3, 2, {0xF0, 0x70, 0x18, 0xF0}, {255, 0, 119, 17, 136, 255}},
    {"grey 8 bits", FT_PIXEL_MODE_GRAY, 3, 4, {0, 128, 255, 9, 1, 2, 3, 9}, {0, 128, 255, 1, 2, 3}},
    {"grey 8 bits of 256 levels", FT_PIXEL_MODE_GRAY, 3, 3, {0, 128, 255, 1, 2, 3}, {0, 128, 255, 1, 2, 3}, 256},
    // Five levels 0..4 spread over 0..255, rounded to nearest.
    {"grey 8 bits of 5 levels", FT_PIXEL_MODE_GRAY, 3, 3, {0, 1, 2, 3, 4, 0}, {0, 64, 128, 191, 255, 0}, 5},
    {"BGRA keeps its alpha", FT_PIXEL_MODE_BGRA, 2, 8, {10, 20, 30, 200, 0, 0, 0, 0, 255, 255, 255, 255, 1, 2, 3, 4},
     {200, 0, 255, 4}},
};

FT_Bitmap bitmapOf(const BitmapCase& c, std::vector<uint8_t>& store, bool bottomUp) {
    FT_Bitmap b;
    std::memset(&b, 0, sizeof b);
    b.rows = 2;
    b.width = c.width;
    b.pixel_mode = c.mode;
    b.num_grays = c.grays;
    store = c.rows;
    if (bottomUp) {
        // FreeType's up-flow: the buffer starts with the bottom row, the pitch is negative.
        std::copy(c.rows.begin() + c.pitch, c.rows.end(), store.begin());
        std::copy(c.rows.begin(), c.rows.begin() + c.pitch, store.begin() + c.pitch);
    }
    b.pitch = bottomUp ? -c.pitch : c.pitch;
    b.buffer = store.data();
    return b;
}

// Pixel by pixel, a whole bitmap into rows wider than it (whose padding
// stays untouched), and as colour: the same coverage each way.
TEST(GlyphBitmap, EveryPixelModeReadsAsCoverageWhicheverWayRowsRun) {
    constexpr uint8_t kUntouched = 0xA7;
    for (const BitmapCase& c : kBitmaps) {
        for (bool bottomUp : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (bottomUp ? ", bottom-up" : ""));
            std::vector<uint8_t> store;
            const FT_Bitmap b = bitmapOf(c, store, bottomUp);
            ASSERT_TRUE(glyphBitmapReadable(b));
            for (uint32_t row = 0; row < 2; ++row)
                for (uint32_t col = 0; col < c.width; ++col)
                    EXPECT_EQ(glyphCoverage(b, row, col), c.coverage[row * c.width + col]) << row << "," << col;

            const size_t stride = c.width + 3;
            std::vector<uint8_t> rows(stride * 2, kUntouched);
            copyGlyphCoverage(b, rows.data(), stride);
            std::vector<uint8_t> colour(stride * 4 * 2, kUntouched);
            copyGlyphColour(b, colour.data(), stride * 4);
            for (uint32_t row = 0; row < 2; ++row) {
                for (uint32_t col = 0; col < c.width; ++col) {
                    const uint8_t want = c.coverage[row * c.width + col];
                    EXPECT_EQ(rows[row * stride + col], want) << row << "," << col;
                    const uint8_t* px = &colour[(row * stride + col) * 4];
                    // BGRA as stored in that row; anything else black of its coverage.
                    const uint8_t* stored = &c.rows[row * c.pitch + col * 4];
                    const bool bgra = c.mode == FT_PIXEL_MODE_BGRA;
                    EXPECT_EQ(px[0], bgra ? stored[0] : 0) << row << "," << col;
                    EXPECT_EQ(px[1], bgra ? stored[1] : 0) << row << "," << col;
                    EXPECT_EQ(px[2], bgra ? stored[2] : 0) << row << "," << col;
                    EXPECT_EQ(px[3], want) << row << "," << col;
                }
                for (size_t col = c.width; col < stride; ++col) {
                    EXPECT_EQ(rows[row * stride + col], kUntouched) << "padding " << row << "," << col;
                    for (int k = 0; k < 4; ++k) EXPECT_EQ(colour[(row * stride + col) * 4 + k], kUntouched);
                }
            }
            // Only bytes that are already coverage, top row first, may be taken whole.
            const bool asIs = c.mode == FT_PIXEL_MODE_GRAY && !bottomUp && c.grays != 5;
            EXPECT_EQ(glyphBytesAreCoverage(b), asIs);
        }
    }
}

TEST(GlyphBitmap, UnreadableBitmapsAreRefused) {
    uint8_t bytes[64] = {};
    const struct {
        const char* what;
        unsigned char mode;
        uint32_t width, rows;
        int pitch;
        bool buffer, readable;
    } cases[] = {
        {"LCD", FT_PIXEL_MODE_LCD, 6, 2, 8, true, false},
        {"LCD vertical", FT_PIXEL_MODE_LCD_V, 2, 6, 4, true, false},
        {"no mode", FT_PIXEL_MODE_NONE, 2, 2, 4, true, false},
        {"no buffer", FT_PIXEL_MODE_GRAY, 2, 2, 4, false, false},
        {"grey pitch below width", FT_PIXEL_MODE_GRAY, 3, 2, 2, true, false},
        {"mono pitch below width", FT_PIXEL_MODE_MONO, 10, 2, -1, true, false},
        {"empty, whatever the mode", FT_PIXEL_MODE_LCD, 0, 0, 0, false, true},
    };
    for (const auto& c : cases) {
        FT_Bitmap b;
        std::memset(&b, 0, sizeof b);
        b.pixel_mode = c.mode;
        b.width = c.width;
        b.rows = c.rows;
        b.pitch = c.pitch;
        b.buffer = c.buffer ? bytes : nullptr;
        EXPECT_EQ(glyphBitmapReadable(b), c.readable) << c.what;
    }
}

// A glyph 5 wide, 3 high, from one pixel right of the origin down to one
// below the baseline; every digit once and a blank column.
const BdfGlyph kGlyph = {'A', 7, 1, -1, {"01230", "32100", "00303"}};

TEST(GlyphReader, BitmapFacesOfEveryDepthReadAsTheirPixels) {
    for (int bpp : {1, 2, 4, 8}) {
        SCOPED_TRACE(testing::Message() << bpp << " bits");
        Face f(bdfFont(bpp, {kGlyph}), true);
        ASSERT_NE(f.face, nullptr);
        ASSERT_EQ(FT_Set_Pixel_Sizes(f.face, 0, 8), 0);
        const FT_UInt index = glyphIndexOf(f.face, 'A');
        ASSERT_NE(index, 0u);
        for (bool colour : {false, true}) {
            GlyphRequest request;
            request.colour = colour;
            GlyphImage image;
            ASSERT_TRUE(readGlyph(f.face, index, request, image));
            EXPECT_EQ(image.width, 5);
            EXPECT_EQ(image.rows, 3);
            EXPECT_EQ(image.left, 1);
            EXPECT_EQ(image.top, 2);
            EXPECT_EQ(image.advance, 7 * 64);
            // Not a colour bitmap: coverage either way.
            EXPECT_EQ(image.bytesPerPixel, 1);
            ASSERT_EQ(image.pixels.size(), 15u);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(image.pixels[y * 5 + x], bdfCoverage(bpp, kGlyph.pattern[y][x] - '0')) << x << "," << y;

        }
    }
}

TEST(GlyphReader, GlyphsThatDoNotLoadAreRefusedWithFreeTypesError) {
    Face f(bdfFont(8, {kGlyph}), true);
    ASSERT_NE(f.face, nullptr);
    ASSERT_EQ(FT_Set_Pixel_Sizes(f.face, 0, 8), 0);
    GlyphImage image;
    const FT_UInt pastTheEnd = static_cast<FT_UInt>(f.face->num_glyphs) + 5;
    for (GlyphMode mode : {GlyphMode::Coverage, GlyphMode::Sdf}) {
        FT_Error error = 0;
        EXPECT_FALSE(readGlyph(f.face, pastTheEnd, GlyphRequest{mode}, image, &error));
        EXPECT_EQ(error, FT_Err_Invalid_Argument);
    }
    // A bitmap glyph loads, but has no outline to make a field of: no
    // FreeType error to tell.
    FT_Error error = -1;
    EXPECT_FALSE(readGlyph(f.face, glyphIndexOf(f.face, 'A'), GlyphRequest{GlyphMode::Sdf}, image, &error));
    EXPECT_EQ(error, 0);
    // No charmap entry: the missing glyph.
    EXPECT_EQ(glyphIndexOf(f.face, 'Z'), 0u);
}

TEST(GlyphReader, FreeTypeErrorsInItsOwnWords) {
    const struct {
        FT_Error error;
        const char* text;
    } rows[] = {
        {FT_Err_Ok, "no error"},
        {FT_Err_Out_Of_Memory, "out of memory"},
        {FT_Err_Raster_Overflow, "raster overflow"},
        {FT_Err_Invalid_Glyph_Index, "invalid glyph index"},
        {0x7FFF, "unknown error"},
    };
    for (const auto& row : rows) EXPECT_STREQ(freetypeErrorText(row.error), row.text) << row.error;
}

// FreeType's stroke of a character's loaded outline, width pixels out with
// round joins and caps, its outside border filled and rendered in mode.
struct Stroke {
    int width = 0, rows = 0, left = 0, top = 0;
    std::vector<uint8_t> coverage;
};
Stroke freetypeStroke(FT_Face face, uint32_t code, int width, bool mono) {
    Stroke s;
    EXPECT_EQ(FT_Load_Char(face, code, mono ? FT_LOAD_TARGET_MONO : FT_LOAD_DEFAULT), 0);
    FT_Stroker stroker;
    EXPECT_EQ(FT_Stroker_New(face->glyph->library, &stroker), 0);
    FT_Stroker_Set(stroker, width * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    FT_Glyph glyph;
    EXPECT_EQ(FT_Get_Glyph(face->glyph, &glyph), 0);
    EXPECT_EQ(FT_Glyph_StrokeBorder(&glyph, stroker, false, true), 0);
    EXPECT_EQ(FT_Glyph_To_Bitmap(&glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL, nullptr, true), 0);
    const FT_BitmapGlyph b = reinterpret_cast<FT_BitmapGlyph>(glyph);
    s.width = static_cast<int>(b->bitmap.width);
    s.rows = static_cast<int>(b->bitmap.rows);
    s.left = b->left;
    s.top = b->top;
    for (int y = 0; y < s.rows; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const uint8_t* row = b->bitmap.buffer + y * b->bitmap.pitch;
            s.coverage.push_back(mono ? ((row[x / 8] >> (7 - x % 8)) & 1) * 255 : row[x]);
        }
    }
    FT_Done_Glyph(glyph);
    FT_Stroker_Done(stroker);
    return s;
}

void finishNothing(void*) {}

// The face's generic field holds the reader's stroker unless something
// else holds it already; either way each stroke is FreeType's.
TEST(GlyphReader, StrokesAreFreeTypesStrokerOnTheLoadedOutline) {
    int owner = 0;
    for (bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "generic field taken" : "generic field free");
        Face f(kDejaVuSans);
        ASSERT_NE(f.face, nullptr);
        ASSERT_EQ(FT_Set_Pixel_Sizes(f.face, 0, 24), 0);
        if (taken) {
            f.face->generic.data = &owner;
            f.face->generic.finalizer = finishNothing;
        }
        // One width after another: each glyph's stroke is set anew.
        const struct {
            uint32_t code;
            int width;
            bool mono;
        } rows[] = {{'g', 2, false}, {'W', 5, false}, {'o', 1, true}, {'g', 2, false}};
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << static_cast<char>(row.code) << " " << row.width);
            GlyphRequest request{row.mono ? GlyphMode::Mono : GlyphMode::Coverage};
            request.stroke = row.width;
            GlyphImage image;
            ASSERT_TRUE(readGlyph(f.face, glyphIndexOf(f.face, row.code), request, image));
            ASSERT_TRUE(image.stroked);
            const Stroke want = freetypeStroke(f.face, row.code, row.width, row.mono);
            EXPECT_EQ(image.stroke.width, want.width);
            EXPECT_EQ(image.stroke.rows, want.rows);
            EXPECT_EQ(image.stroke.left, want.left);
            EXPECT_EQ(image.stroke.top, want.top);
            EXPECT_EQ(image.stroke.coverage, want.coverage);
            // The glyph itself as it renders without a stroke.
            GlyphImage plain;
            ASSERT_TRUE(readGlyph(f.face, glyphIndexOf(f.face, row.code), GlyphRequest{request.mode}, plain));
            EXPECT_FALSE(plain.stroked);
            EXPECT_EQ(image.pixels, plain.pixels);
            EXPECT_EQ(image.left, plain.left);
            EXPECT_EQ(image.top, plain.top);
        }
        EXPECT_EQ(f.face->generic.data == &owner, taken);
    }
    // A bitmap glyph has no outline to stroke: its pixels alone.
    Face bitmap(bdfFont(8, {kGlyph}), true);
    ASSERT_NE(bitmap.face, nullptr);
    ASSERT_EQ(FT_Set_Pixel_Sizes(bitmap.face, 0, 8), 0);
    GlyphRequest request;
    request.stroke = 2;
    GlyphImage image;
    ASSERT_TRUE(readGlyph(bitmap.face, glyphIndexOf(bitmap.face, 'A'), request, image));
    EXPECT_FALSE(image.stroked);
    EXPECT_EQ(image.width, 5);
    EXPECT_TRUE(image.stroke.coverage.empty());
}

}  // namespace
