// The table behind blendColour, for callers inside fontlib that blend many
// pixels and should not pay a call per pixel.
#pragma once
#include <cstdint>

const int16_t* blendStepTable();
// 256 rows (coverage) of 511 steps floor((d / 255) * coverage) in long
// double, d = pen - background from -255 to 255. Built on first use.

inline uint32_t blendWithTable(const int16_t* table, uint32_t background, uint32_t pen,
                               uint32_t coverage) {
    // blendColour through the table; coverage must be 0..255.
    const int16_t* row = table + coverage * 511 + 255;
    uint32_t out = coverage << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int b = static_cast<int>((background >> shift) & 255u);
        const int p = static_cast<int>((pen >> shift) & 255u);
        out |= static_cast<uint32_t>(b + row[p - b]) << shift;
    }
    return out;
}
