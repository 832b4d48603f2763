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

bool packPage(int32_t pageWidth, int32_t pageHeight, int32_t gapX, int32_t gapY,
              const std::vector<PackBox>& boxes, std::vector<PackSpot>& spots, std::vector<bool>& placed);
// Places boxes on one page of pageWidth x pageHeight with at least gapX
// blank columns and gapY blank rows between any two boxes (none needed at
// the page's edges). spots[i] gets box i's corner when placed[i]; true when
// every box was placed. Boxes with no area are placed at (0, 0).
// Deterministic: the same boxes always land in the same spots. Tries each
// of the packer's methods until one places every box; when none does,
// placed holds what the method that placed the largest area placed.

// The sizes automatic pages may take:
//   Pot:       width and height powers of two
//   SquarePot: equal powers of two
//   Tight:     any width and height that are multiples of 4
//   Square:    equal sides, multiples of 4
// all within the rule's maxWidth x maxHeight (for Tight and Square rounded
// down to a multiple of 4).
enum class PageShape : uint8_t { Pot, SquarePot, Tight, Square };

// How pages are chosen: a fixed size (width, height > 0), every page that
// size; or automatic: the smallest page of the shape that holds every box;
// when no page up to the largest of the shape does, several pages of one
// size (a descriptor has one page size, scaleW and scaleH, that readers
// map every page by): of the sizes of the shape (powers of two down to a
// quarter of the largest page's area; for tight and square pages the
// largest and those just large enough for the boxes' area in a few pages),
// the one whose pages, each filled in turn as full as the packer gets it,
// cover the least area.
struct PageRule {
    int32_t width = 0, height = 0;  // 0, 0: automatic
    PageShape shape = PageShape::Pot;
    int32_t maxWidth = 4096, maxHeight = 4096;
    int32_t gapX = 1, gapY = 1;
};

// Every page is pageWidth x pageHeight; lastWidth x lastHeight, the last
// page's size, is always the same.
struct PageLayout {
    int32_t pageWidth = 0, pageHeight = 0, pages = 0;
    int32_t lastWidth = 0, lastHeight = 0;
    std::vector<PackSpot> spots;  // one per box
};

void pageSize(const PageLayout& layout, int32_t page, int32_t& width, int32_t& height);
// The size of page `page` of the layout.

void largestPage(const PageRule& rule, int32_t& width, int32_t& height);
// The largest page the rule allows, by its shape (or its fixed size).

bool layoutPages(const std::vector<PackBox>& boxes, const PageRule& rule, PageLayout& layout, size_t& tooLarge);
// Places every box by the rule. False with tooLarge = the first box that is
// larger than the largest page (layout then undefined). The layout does
// not depend on anything but the boxes and the rule.

int64_t layoutArea(const PageLayout& layout);
// Pixels of all pages of the layout.
