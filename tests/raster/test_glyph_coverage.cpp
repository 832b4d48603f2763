// drawGlyphSheet against a sheet composed pixel by pixel: glyph boxes that
// overlap, reach back before the glyph before, stick out of the sheet or
// touch give the same colours, in sheets held in the caches and streamed
// ones (put together a few rows at a time, so boxes also cross from one
// band of rows into the next, and the bands shared out between threads),
// whatever the alignment of the rows; nothing outside the sheet is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "raster/glyph_coverage.h"

namespace {

TEST(GlyphSheet, ColoursEveryPixelAsGlyphsDrawnOneAfterTheOther) {
    constexpr int64_t kWidth = 203, kHeight = 41;  // odd: rows start at every alignment
    uint32_t colourOf[256];
    for (uint32_t v = 0; v < 256; ++v) colourOf[v] = 0xA0000000u + v * 0x010203u;

    struct Box {
        int64_t x, width, y, height;
    };
    const Box boxes[] = {
        {-4, 11, 2, 5},  {5, 12, 0, 9},   {20, 3, 4, 1},   {18, 40, 1, 7},  {30, 2, 0, 9},    {60, 90, 0, 9},
        {149, 1, 3, 3},  {140, 30, 2, 6}, {171, 1, 0, 9},  {172, 31, 5, 4}, {200, 3, -2, 20}, {201, 9, 0, 2},
        {100, 4, 9, 3},  {120, 0, 0, 9},  {10, 50, 12, 10}, {80, 30, 6, 30}, {75, 20, 20, 21}, {150, 40, 30, 11},
        {190, 20, 33, 10}, {0, 203, 0, 41}, {3, 7, 15, 2},
    };
    CoverageArena arena;
    std::vector<PlacedGlyph> glyphs;
    std::mt19937 random(99);
    for (const Box& b : boxes) {
        PlacedGlyph g;
        g.x = b.x;
        g.y = b.y;
        g.width = b.width;
        g.height = b.height;
        g.stride = b.width + static_cast<int64_t>(random() % 3);  // rows with padding too
        uint8_t* bytes = arena.append(static_cast<size_t>(g.stride * g.height));
        for (int64_t i = 0; i < g.stride * g.height; ++i) {
            const uint32_t r = random() % 4;
            bytes[i] = r == 0 ? 0 : r == 1 ? 255 : static_cast<uint8_t>(random());
        }
        g.coverage = bytes;
        glyphs.push_back(g);
    }
    // Every glyph in turn: its ink replaces what is there, its blanks do not.
    std::vector<uint8_t> whole(static_cast<size_t>(kWidth * kHeight), 0);
    for (const PlacedGlyph& g : glyphs)
        for (int64_t r = 0; r < g.height; ++r)
            for (int64_t c = 0; c < g.width; ++c) {
                const int64_t x = g.x + c, y = g.y + r;
                const uint8_t v = g.coverage[r * g.stride + c];
                if (x >= 0 && x < kWidth && y >= 0 && y < kHeight && v != 0)
                    whole[static_cast<size_t>(y * kWidth + x)] = v;
            }

    struct Way {
        bool aroundCaches;
        int helpers;  // threads sharing the bands of a streamed sheet with the caller
    };
    for (const Way way : {Way{false, 0}, Way{true, 0}, Way{true, 3}}) {
        const bool aroundCaches = way.aroundCaches;
        for (int64_t shift = 0; shift < 16; ++shift) {  // the sheet's alignment in pixels
            constexpr uint32_t kUntouched = 0x12345678;
            std::vector<uint32_t> buffer(static_cast<size_t>(kWidth * kHeight + 48), kUntouched);
            const uintptr_t start = reinterpret_cast<uintptr_t>(buffer.data());
            uint32_t* const aligned = reinterpret_cast<uint32_t*>((start + 63) & ~uintptr_t{63});
            uint32_t* const sheet = aligned + shift;
            drawGlyphSheet(reinterpret_cast<uint8_t*>(sheet), kWidth * 4, kWidth, kHeight, glyphs, colourOf,
                           aroundCaches, way.helpers);
            int64_t wrong = 0;
            for (size_t i = 0; i < whole.size(); ++i) wrong += sheet[i] != colourOf[whole[i]];
            for (const uint32_t* p = buffer.data(); p < sheet; ++p) wrong += *p != kUntouched;
            for (const uint32_t* p = sheet + whole.size(); p < buffer.data() + buffer.size(); ++p)
                wrong += *p != kUntouched;
            EXPECT_EQ(wrong, 0) << "streaming " << aroundCaches << ", helpers " << way.helpers << ", shift " << shift;
        }
    }
}

}  // namespace
