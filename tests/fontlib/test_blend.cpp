#include <gtest/gtest.h>

#include <cstdint>

#include "fontlib/bitmap_font.h"

namespace {

// One channel at a time: background byte, pen byte, coverage -> result.
struct Worked {
    uint8_t background, pen;
    uint32_t coverage;
    uint8_t expected;
};

const Worked kWorked[] = {
    {0, 255, 128, 128}, {255, 0, 128, 127}, {0, 255, 1, 1},     {255, 0, 1, 254},
    {200, 255, 1, 200}, {255, 99, 85, 202}, {0, 147, 85, 49},   {77, 3, 0, 77},
    {0, 255, 0, 0},     {13, 200, 255, 200}, {255, 0, 255, 0},  {90, 90, 170, 90},
};

TEST(Blend, WorkedValuesInEveryChannel) {
    for (const Worked& w : kWorked) {
        EXPECT_EQ(blendChannelExact(w.background, w.pen, w.coverage), w.expected)
            << int(w.background) << "," << int(w.pen) << "," << w.coverage;
        for (int shift = 0; shift <= 16; shift += 8) {
            // The other channels hold values that must not leak into this one;
            // both alpha bytes play no part.
            const uint32_t bg = (0xA5u << 24) | (uint32_t(w.background) << shift);
            const uint32_t pen = (0x5Au << 24) | (uint32_t(w.pen) << shift);
            const uint32_t got = blendColour(bg, pen, w.coverage);
            EXPECT_EQ((got >> shift) & 255u, w.expected)
                << int(w.background) << "," << int(w.pen) << "," << w.coverage << " shift " << shift;
            EXPECT_EQ(got >> 24, w.coverage & 255u);
        }
    }
}

TEST(Blend, WholeColours) {
    EXPECT_EQ(blendColour(0x00000000, 0x00FFFFFF, 128), 0x80808080u);
    EXPECT_EQ(blendColour(0xFF123456, 0x00ABCDEF, 255), 0xFFABCDEFu);
    EXPECT_EQ(blendColour(0xFF123456, 0x00ABCDEF, 0), 0x00123456u);
    // Only the low 8 bits of the coverage count.
    EXPECT_EQ(blendColour(0x00000000, 0x00FFFFFF, 0x180), 0x80808080u);
    EXPECT_EQ(blendColour(0x00FFFFFF, 0x00000000, 0x100), 0x00FFFFFFu);
}

TEST(Blend, TableMatchesExtendedPrecisionForEveryInput) {
    int64_t mismatches = 0;
    for (uint32_t c = 0; c < 256; ++c) {
        for (uint32_t b = 0; b < 256; ++b) {
            for (uint32_t p = 0; p < 256; ++p) {
                const uint8_t exact = blendChannelExact(uint8_t(b), uint8_t(p), c);
                // Put the case in the green channel, other channels differing.
                const uint32_t got = (blendColour(b << 8 | (p ^ 0x5A), p << 8 | (b ^ 0xA5), c) >> 8) & 255u;
                if (got != exact && ++mismatches <= 5)
                    ADD_FAILURE() << "b " << b << " p " << p << " c " << c << ": table " << got
                                  << ", formula " << int(exact);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
