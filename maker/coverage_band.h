// The 8-bit coverage of a band of sheet columns. Glyphs are placed in it
// from left to right, and the columns no later glyph reaches are coloured
// into the sheet as the band fills, so that the coverage stays in the caches
// instead of taking a buffer a quarter the size of the sheet.
#pragma once
#include <cstdint>
#include <vector>

class CoverageBand {
public:
    // The sheet's first pixel, its pitch in bytes and its size; colourOf
    // gives the colour of each coverage value (256 entries, kept by pointer);
    // aroundCaches as for colourRow. The band starts `columns` wide and
    // grows when a glyph needs more. Throws std::bad_alloc.
    CoverageBand(uint8_t* sheetPixels, int64_t pitch, int64_t width, int64_t height, const uint32_t* colourOf,
                 bool aroundCaches, int64_t columns);

    // Makes sheet columns [begin, end) writable in every row and returns
    // where column `begin` of row 0 lies; row r lies r * stride() bytes
    // further on, and every byte not yet written is 0. The caller promises
    // that from now on nothing is written left of `settledBefore` (at most
    // `begin`, never less than in an earlier call); those columns may be
    // coloured. The pointer holds until the next call.
    uint8_t* open(int64_t settledBefore, int64_t begin, int64_t end);
    int64_t stride() const { return columns_; }

    // Colours every column not coloured yet. Streaming stores are fenced.
    void finish();

private:
    void settle(int64_t column);
    void colourUpTo(int64_t column);
    void dropColoured();
    void grow(int64_t columns);

    uint8_t* pixels_;
    int64_t pitch_, width_, height_;
    const uint32_t* colourOf_;
    bool aroundCaches_;
    int64_t columns_;
    int64_t first_ = 0;             // sheet column held in the band's column 0
    int64_t used_ = 0;              // band columns that may hold coverage
    std::vector<uint8_t> coverage_;  // height_ rows of columns_ bytes
    std::vector<int64_t> coloured_;  // per row: sheet columns coloured so far
};
