// colourRow with every vector unit this machine runs: each pixel becomes the
// colour of its coverage, whatever the row's length and alignment, and
// nothing outside the row is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "raster/sheet_colours.h"

namespace {

TEST(SheetColours, EveryUnitColoursEachPixelAndNothingElse) {
    uint32_t colourOf[256];
    for (uint32_t v = 0; v < 256; ++v) colourOf[v] = 0x01000000u * v + 0x00010203u * (255 - v) + 7;

    // Blank and solid runs longer than a group, mixed values, and runs that
    // change in the middle of a group.
    std::mt19937 random(12345);
    std::vector<uint8_t> coverage(2048);  // the longest row from the furthest start
    for (size_t i = 0; i < coverage.size(); ++i) {
        const size_t run = i / 37 % 4;
        coverage[i] = run == 0 ? 0 : run == 1 ? 255 : static_cast<uint8_t>(random());
    }

    const SheetPalette palette(colourOf);
    const VectorUnit units[] = {VectorUnit::Scalar, VectorUnit::Sse2, VectorUnit::Avx2, VectorUnit::Avx512};
    const int64_t counts[] = {0, 1, 3, 7, 8, 15, 16, 17, 31, 33, 63, 64, 65, 100, 127, 1000, 1999};
    constexpr int64_t kGuard = 16;
    constexpr uint32_t kUntouched = 0xDEADBEEF;
    for (VectorUnit unit : units) {
        if (static_cast<int>(unit) > static_cast<int>(widestVectorUnit())) continue;
        for (bool aroundCaches : {false, true}) {
            for (int64_t count : counts) {
                for (int64_t shift = 0; shift < 8; ++shift) {      // destination alignment in pixels
                    for (int64_t from = 0; from < 3; ++from) {     // coverage alignment
                        std::vector<uint32_t> out(static_cast<size_t>(count + 2 * kGuard + 8), kUntouched);
                        uint32_t* dest = out.data() + kGuard + shift;
                        colourRowWith(unit, dest, coverage.data() + from, count, palette, aroundCaches);
                        endStreaming();
                        int64_t wrong = 0;
                        for (int64_t i = 0; i < count; ++i) wrong += dest[i] != colourOf[coverage[from + i]];
                        for (int64_t i = 0; i < kGuard + shift; ++i) wrong += out[i] != kUntouched;
                        for (size_t i = kGuard + shift + count; i < out.size(); ++i) wrong += out[i] != kUntouched;
                        ASSERT_EQ(wrong, 0) << "unit " << static_cast<int>(unit) << " streaming " << aroundCaches
                                            << " count " << count << " shift " << shift << " from " << from;
                    }
                }
            }
        }
    }
}

}  // namespace
