// Rectangle packing onto pages. The packer knows nothing of fonts: it is
// given sizes and gives back positions, or says which box does not fit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct PackBox {
    int32_t width = 0, height = 0;
};

// Where a box lies: its top-left corner on page `page`.
struct PackSpot {
    int32_t x = 0, y = 0, page = 0;
};

// Places boxes on one page of pageWidth x pageHeight with at least gapX
// blank columns and gapY blank rows between any two boxes (none needed at
// the page's edges). spots[i] gets box i's corner when placed[i]; true when
// every box was placed. Boxes with no area are placed at (0, 0).
// Deterministic: the same boxes always land in the same spots.
bool packPage(int32_t pageWidth, int32_t pageHeight, int32_t gapX, int32_t gapY,
              const std::vector<PackBox>& boxes, std::vector<PackSpot>& spots, std::vector<bool>& placed);

// How pages are chosen: a fixed size (width, height > 0), or automatic:
// the smallest power-of-two page, square or twice as wide as high, that
// holds every box, up to maxSide x maxSide, then as many pages of
// maxSide x maxSide as needed.
struct PageRule {
    int32_t width = 0, height = 0;  // 0, 0: automatic
    int32_t maxSide = 4096;
    int32_t gapX = 1, gapY = 1;
};

struct PageLayout {
    int32_t pageWidth = 0, pageHeight = 0, pages = 0;
    std::vector<PackSpot> spots;  // one per box
};

// Places every box by the rule. False with tooLarge = the first box that is
// larger than a page (layout then undefined).
bool layoutPages(const std::vector<PackBox>& boxes, const PageRule& rule, PageLayout& layout, size_t& tooLarge);
