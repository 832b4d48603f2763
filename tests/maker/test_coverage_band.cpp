// CoverageBand against a whole coverage sheet: glyph boxes that overlap,
// reach back before the previous glyph, or are wider than the band give the
// same colours, at every band width, with and without streaming stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "maker/coverage_band.h"
#include "maker/sheet_colours.h"

namespace {

// Paints one list of overlapping boxes twice and compares the results pixel by pixel. The
// reference is a plain coverage array for the whole sheet, filled in box order; the other run
// sends the same bytes through CoverageBand, which writes colours into the sheet. Boxes, ink and
// reference are made once and shared by every combination of band width, store mode and alignment.
// For each combination the calls go open, write, and so on for each box, then finish, and only
// then is the sheet read.
struct Box {
    int64_t x, width, y, height;
    bool blankKeepsInk;  // blank bytes leave what lies beneath, as where cells overlap
};

TEST(CoverageBand, ColoursTheSameSheetAsWholeCoverage) {
    constexpr int64_t kWidth = 203, kHeight = 9;  // odd: rows start at every alignment
    uint32_t colourOf[256];
    // The 256 colours are all different and none equals kUntouched, so both a wrong coverage value
    // and a pixel never written are counted.
    for (uint32_t v = 0; v < 256; ++v) colourOf[v] = 0xA0000000u + v * 0x010203u;

    const Box boxes[] = {
        {0, 7, 2, 5, false},    {5, 12, 0, 9, true},    {20, 3, 4, 1, false},  {18, 40, 1, 7, true},
        {30, 2, 0, 9, true},    {60, 90, 0, 9, false},  {149, 1, 3, 3, false}, {140, 30, 2, 6, true},
        {171, 1, 0, 9, false},  {172, 31, 5, 4, false}, {200, 3, 0, 2, true},
    };
    // The first column any box from this one on reaches.
    std::vector<int64_t> settled(std::size(boxes) + 1, kWidth);
    // Runs backwards to take a minimum over the rest of the list. Box 2 starts at 20 but box 3
    // reaches back to 18, so settled[2] is 18. Testing before the decrement lets the unsigned
    // index stop after 0.
    for (size_t k = std::size(boxes); k-- > 0;) settled[k] = std::min(settled[k + 1], boxes[k].x);

    std::mt19937 random(99);
    std::vector<std::vector<uint8_t>> ink;
    for (const Box& b : boxes) {
        std::vector<uint8_t> values(static_cast<size_t>(b.width * b.height));
        for (uint8_t& v : values) {
            const uint32_t r = random() % 4;
            // About half the bytes are exactly 0 or 255, so blanks and full ink occur often, and
            // the rest are arbitrary.
            v = r == 0 ? 0 : r == 1 ? 255 : static_cast<uint8_t>(random());
        }
        ink.push_back(values);
    }
    std::vector<uint8_t> whole(static_cast<size_t>(kWidth * kHeight), 0);
    for (size_t k = 0; k < std::size(boxes); ++k) {
        const Box& b = boxes[k];
        for (int64_t r = 0; r < b.height; ++r)
            for (int64_t c = 0; c < b.width; ++c) {
                const uint8_t v = ink[k][static_cast<size_t>(r * b.width + c)];
                // Later boxes overwrite earlier ones; a blank byte erases only where blankKeepsInk
                // is false.
                if (v != 0 || !b.blankKeepsInk) whole[static_cast<size_t>((b.y + r) * kWidth + b.x + c)] = v;
            }
    }

    // From narrower than nearly every box to wider than the sheet. The 90-column box must fit
    // whole even when the band asks for 1 column.
    for (int64_t columns : {1, 5, 16, 41, 64, 203, 1000}) {
        for (bool aroundCaches : {false, true}) {
            for (int64_t shift = 0; shift < 16; ++shift) {  // the sheet's alignment in pixels
                constexpr uint32_t kUntouched = 0x12345678;
                // Aligning skips at most 15 pixels and shift adds at most 15, so at least 18 of
                // the 48 spare pixels remain as a guard after the sheet.
                std::vector<uint32_t> buffer(static_cast<size_t>(kWidth * kHeight + 48), kUntouched);
                const uintptr_t start = reinterpret_cast<uintptr_t>(buffer.data());
                uint32_t* const aligned = reinterpret_cast<uint32_t*>((start + 63) & ~uintptr_t{63});
                uint32_t* const sheet = aligned + shift;
                CoverageBand band(reinterpret_cast<uint8_t*>(sheet), kWidth * 4, kWidth, kHeight, colourOf,
                                  aroundCaches, columns);
                for (size_t k = 0; k < std::size(boxes); ++k) {
                    const Box& b = boxes[k];
                    // The first argument promises that no box from this one on writes left of that
                    // column. The returned pointer stands for row 0 at column b.x, hence the b.y
                    // added below.
                    uint8_t* at = band.open(settled[k], b.x, b.x + b.width);
                    for (int64_t r = 0; r < b.height; ++r)
                        for (int64_t c = 0; c < b.width; ++c) {
                            const uint8_t v = ink[k][static_cast<size_t>(r * b.width + c)];
                            // Skipped blanks rely on ink from earlier boxes still being in the
                            // band at these columns.
                            if (v != 0 || !b.blankKeepsInk) at[(b.y + r) * band.stride() + c] = v;
                        }
                }
                band.finish();
                int64_t wrong = 0;
                // Columns that no box covers, such as 17 and 58, must show colourOf[0].
                for (size_t i = 0; i < whole.size(); ++i) wrong += sheet[i] != colourOf[whole[i]];
                for (const uint32_t* p = buffer.data(); p < sheet; ++p) wrong += *p != kUntouched;
                for (const uint32_t* p = sheet + whole.size(); p < buffer.data() + buffer.size(); ++p)
                    wrong += *p != kUntouched;
                EXPECT_EQ(wrong, 0) << "band of " << columns << " columns, streaming " << aroundCaches << ", shift "
                                    << shift;
            }
        }
    }
}

}  // namespace
