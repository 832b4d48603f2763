// Helpers shared by the rasteriser tests: FreeType faces, a headless screen,
// and an independent reference rendering built straight from FreeType's glyph
// bitmaps with the layout rules written out longhand.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "fontlib/bitmap_font.h"
#include "tests/support/fonts.h"
#include "tests/support/freetype_face.h"
#include "raster/rasteriser.h"
#include "platform/backend_script.h"
#include "platform/draw.h"
#include "platform/screen.h"

#define kFontDir BFM_DEJAVU_FOLDER "/"

// A headless screen, since sheets take the screen's depth; tests also check
// that rendering never draws on it.
class RasteriserTest : public ::testing::Test {
protected:
    ScriptBackend backend;
    BitmapFont font;
    void SetUp() override {
        ASSERT_NE(freetype(), nullptr);
        ASSERT_TRUE(openScreen(64, 48, &backend));
        initFont(font);
    }
    void TearDown() override {
        destroyFont(font);
        closeScreen();
    }
    void fillScreen(uint32_t colour) {
        drawFilledRectangle(screen(), 0, 0, screen()->width - 1, screen()->height - 1, colour);
    }
    // Number of screen pixels that differ from colour.
    int64_t screenPixelsOtherThan(uint32_t colour) {
        int64_t n = 0;
        for (int32_t y = 0; y < screen()->height; ++y)
            for (int32_t x = 0; x < screen()->width; ++x) n += getPixel(screen(), x, y) != colour;
        return n;
    }
};

// One channel: b + floor((p - b) / 255 * a) in extended precision.
inline uint32_t referenceBlend(uint32_t background, uint32_t pen, uint32_t a) {
    uint32_t out = a << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int b = static_cast<int>((background >> shift) & 255u);
        const int p = static_cast<int>((pen >> shift) & 255u);
        long double q = static_cast<long double>(p - b) / 255.0L;
        q *= static_cast<long double>(a);
        out |= static_cast<uint32_t>(b + static_cast<int>(std::floor(q))) << shift;
    }
    return out;
}

struct Reference {
    GlyphMetrics glyphs[256] = {};
    int32_t baseline = 0;
    int64_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // width * height, row by row
};

// What the sheet must look like for already clamped settings. Only 8-bit
// grey glyph bitmaps are expected here (outline fonts). Without withPixels
// only the metrics and the size are worked out (for sheets past the limit).
inline Reference referenceRender(FT_Face face, const RenderSettings& s, bool withPixels = true) {
    Reference r;
    EXPECT_EQ(FT_Set_Char_Size(face, 0, s.pointSize * 64, s.dpi, s.dpi), 0);
    bool loaded[256] = {};
    int32_t top[256] = {};
    for (int c = s.firstChar; c <= s.lastChar; ++c) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        GlyphMetrics& m = r.glyphs[c];
        loaded[c] = true;
        m.sheetX = static_cast<int32_t>(r.width);
        const int32_t ftAdvance = static_cast<int32_t>(g->advance.x / 64);  // advances are positive here
        m.width = static_cast<int32_t>(g->bitmap.width);
        m.height = static_cast<int32_t>(g->bitmap.rows);
        top[c] = g->bitmap_top;
        if (s.style == 1) {
            m.advance = (m.width > 0 ? m.width : ftAdvance) + s.space;
            m.offsetX = static_cast<int32_t>(std::nearbyint(s.space / 2.0));
            r.width += m.advance;
        } else {
            m.advance = ftAdvance;
            m.offsetX = g->bitmap_left;
            r.width += s.style == 2 ? m.advance : m.width;
        }
        if (top[c] > r.baseline) r.baseline = top[c];
    }
    for (int c = s.firstChar; c <= s.lastChar; ++c) {
        GlyphMetrics& m = r.glyphs[c];
        m.offsetY = r.baseline - top[c];
        if (m.height + m.offsetY > r.height) r.height = m.height + m.offsetY;
    }
    if (!withPixels) return r;
    r.pixels.assign(static_cast<size_t>(r.width * r.height), s.backgroundColour);
    for (int c = s.firstChar; c <= s.lastChar; ++c) {
        if (!loaded[c] || FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_Bitmap& b = face->glyph->bitmap;
        if (b.rows > 0) {
            EXPECT_EQ(b.pixel_mode, FT_PIXEL_MODE_GRAY);
        }
        const GlyphMetrics& m = r.glyphs[c];
        for (int row = 0; row < static_cast<int>(b.rows); ++row) {
            for (int col = 0; col < static_cast<int>(b.width); ++col) {
                const uint8_t v = b.buffer[row * b.pitch + col];
                if (v == 0) continue;
                const int64_t x = s.style == 3 ? m.sheetX + col : m.sheetX + m.offsetX + col;
                const int64_t y = s.style == 3 ? row : m.offsetY + row;
                if (x < 0 || x >= r.width || y < 0 || y >= r.height) continue;
                r.pixels[static_cast<size_t>(y * r.width + x)] = referenceBlend(s.backgroundColour, s.penColour, v);
            }
        }
    }
    return r;
}

// Compares the font with the reference: header, every metric of the range,
// every sheet pixel.
inline void expectMatches(const BitmapFont& font, const Reference& r, const RenderSettings& s) {
    EXPECT_EQ(font.firstChar, s.firstChar);
    EXPECT_EQ(font.lastChar, s.lastChar);
    EXPECT_EQ(font.style, s.style);
    EXPECT_EQ(font.baseline, r.baseline);
    for (int c = 0; c < 256; ++c) {
        const GlyphMetrics& a = font.glyphs[c];
        const GlyphMetrics& e = r.glyphs[c];
        EXPECT_TRUE(a.sheetX == e.sheetX && a.advance == e.advance && a.width == e.width &&
                    a.height == e.height && a.offsetX == e.offsetX && a.offsetY == e.offsetY)
            << "code " << c << ": got " << a.sheetX << "," << a.advance << "," << a.width << ","
            << a.height << "," << a.offsetX << "," << a.offsetY << " want " << e.sheetX << ","
            << e.advance << "," << e.width << "," << e.height << "," << e.offsetX << "," << e.offsetY;
    }
    ASSERT_EQ(font.sheetWidth, r.width);
    ASSERT_EQ(font.sheetHeight, r.height);
    ASSERT_NE(font.sheet, nullptr);
    EXPECT_EQ(font.bytesPerPixel, 4);
    EXPECT_EQ(font.sheetPixels, font.sheet->pixels);
    EXPECT_EQ(font.sheetPitch, font.sheet->pitch);
    int64_t wrong = 0;
    for (int64_t y = 0; y < r.height; ++y) {
        for (int64_t x = 0; x < r.width; ++x) {
            const uint32_t got = getPixel(font.sheet, static_cast<int32_t>(x), static_cast<int32_t>(y));
            const uint32_t want = r.pixels[static_cast<size_t>(y * r.width + x)];
            if (got != want && ++wrong <= 3) {
                ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << std::hex << got << " want " << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}
