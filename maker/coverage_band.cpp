#include "maker/coverage_band.h"

#include <algorithm>
#include <cstring>

#include "maker/sheet_colours.h"

CoverageBand::CoverageBand(uint8_t* sheetPixels, int64_t pitch, int64_t width, int64_t height,
                           const uint32_t* colourOf, bool aroundCaches, int64_t columns)
    : pixels_(sheetPixels),
      pitch_(pitch),
      width_(width),
      height_(height),
      colourOf_(colourOf),
      aroundCaches_(aroundCaches),
      columns_(std::clamp<int64_t>(columns, 1, std::max<int64_t>(width, 1))),
      coverage_(static_cast<size_t>(columns_ * height_)),
      coloured_(static_cast<size_t>(height_), 0) {}

uint8_t* CoverageBand::open(int64_t settledBefore, int64_t begin, int64_t end) {
    if (end - first_ > columns_) {
        settle(settledBefore);
        if (end - first_ > columns_) grow(std::max(end - first_, 2 * columns_));
    }
    used_ = std::max(used_, end - first_);
    return coverage_.data() + (begin - first_);
}

void CoverageBand::finish() {
    settle(width_);
    endStreaming();
}

// Colours every row up to `column`, moving the band over columns it does not
// hold: those were never written and are blank.
void CoverageBand::settle(int64_t column) {
    column = std::min(column, width_);
    for (;;) {
        const int64_t reach = std::min(column, first_ + columns_);
        const int64_t before = first_;
        colourUpTo(reach);
        dropColoured();
        if (reach == column) return;
        if (first_ == before) grow(2 * columns_);  // too narrow to reach a line boundary
    }
}

// Each row stops at the last cache line boundary at or before `column`, so
// that a streamed line is written whole, by one call; the sheet's right edge
// ends every row. `column` lies inside the band.
void CoverageBand::colourUpTo(int64_t column) {
    for (int64_t y = 0; y < height_; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(pixels_ + y * pitch_);
        int64_t stop = column;
        if (column < width_) stop -= static_cast<int64_t>((reinterpret_cast<uintptr_t>(row + column) & 63) / 4);
        int64_t& done = coloured_[static_cast<size_t>(y)];
        if (stop <= done) continue;
        colourRow(row + done, coverage_.data() + y * columns_ + (done - first_), stop - done, colourOf_, aroundCaches_);
        done = stop;
    }
}

// Moves what is not coloured yet to the front of the band and clears the rest.
void CoverageBand::dropColoured() {
    if (coloured_.empty()) return;  // a sheet without rows
    const int64_t next = *std::min_element(coloured_.begin(), coloured_.end());
    const int64_t shift = next - first_;
    if (shift <= 0) return;
    const int64_t kept = std::max<int64_t>(used_ - shift, 0);
    for (int64_t y = 0; y < height_; ++y) {
        uint8_t* row = coverage_.data() + y * columns_;
        if (kept > 0) std::memmove(row, row + shift, static_cast<size_t>(kept));
        std::memset(row + kept, 0, static_cast<size_t>(used_ - kept));
    }
    first_ = next;
    used_ = kept;
}

void CoverageBand::grow(int64_t columns) {
    columns = std::min(columns, width_);
    std::vector<uint8_t> wider(static_cast<size_t>(columns * height_));
    for (int64_t y = 0; y < height_; ++y)
        std::memcpy(wider.data() + y * columns, coverage_.data() + y * columns_, static_cast<size_t>(used_));
    coverage_.swap(wider);
    columns_ = columns;
}
