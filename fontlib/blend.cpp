// The colour blend shared by text drawing and the rasteriser.
#include <cmath>

#include "fontlib/bitmap_font.h"
#include "fontlib/blend_table.h"

namespace {

// floor((d / 255) * coverage) in long double for every difference
// d = pen - background (-255..255) and coverage (0..255). An exact integer
// formula differs from the extended-precision result on some inputs, so the
// table is built from the very formula it stands for.
struct BlendTable {
    int16_t step[256][511];
    BlendTable() {
        for (int c = 0; c < 256; ++c) {
            for (int d = -255; d <= 255; ++d) {
                long double q = static_cast<long double>(d) / 255.0L;
                q = q * static_cast<long double>(c);
                step[c][d + 255] = static_cast<int16_t>(std::floor(q));
            }
        }
    }
};

}  // namespace

const int16_t* blendStepTable() {
    static const BlendTable table;
    return &table.step[0][0];
}

uint8_t blendChannelExact(uint8_t background, uint8_t pen, uint32_t coverage) {
    long double q = static_cast<long double>(static_cast<int>(pen) - static_cast<int>(background)) / 255.0L;
    q = q * static_cast<long double>(coverage & 255u);
    return static_cast<uint8_t>(static_cast<int>(background) + static_cast<int>(std::floor(q)));
}

uint32_t blendColour(uint32_t background, uint32_t pen, uint32_t coverage) {
    return blendWithTable(blendStepTable(), background, pen, coverage & 255u);
}
