// The packer and the choice of pages: every box inside its page, the gap
// kept between boxes, the page sizes the rules name.
#include <gtest/gtest.h>

#include <stb/stb_rect_pack.h>

#include <random>

#include "export/packing.h"
#include "export/skyline.h"

namespace {

// Checks bounds (each page its own size) and gaps of a layout.
void expectValid(const std::vector<PackBox>& boxes, const PageLayout& layout, int gapX, int gapY) {
    ASSERT_EQ(layout.spots.size(), boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        const PackSpot& s = layout.spots[i];
        const PackBox& b = boxes[i];
        if (b.width == 0 || b.height == 0) continue;
        ASSERT_TRUE(s.page >= 0 && s.page < layout.pages) << i;
        int32_t w = 0, h = 0;
        pageSize(layout, s.page, w, h);
        ASSERT_TRUE(s.x >= 0 && s.y >= 0 && s.x + b.width <= w && s.y + b.height <= h)
            << "box " << i << " at " << s.x << "," << s.y << " on page " << s.page << " of " << w << "x" << h;
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const PackSpot& t = layout.spots[j];
            const PackBox& c = boxes[j];
            if (c.width == 0 || c.height == 0 || t.page != s.page) continue;
            ASSERT_TRUE(s.x + b.width + gapX <= t.x || t.x + c.width + gapX <= s.x || s.y + b.height + gapY <= t.y ||
                        t.y + c.height + gapY <= s.y)
                << "boxes " << i << " and " << j;
        }
    }
}

TEST(Packing, AutomaticPagesAreTheSmallestPowersOfTwoThatHoldTheBoxes) {
    struct Row {
        std::vector<PackBox> boxes;
        int gap;
        int width, height;
    };
    const std::vector<Row> rows = {
        {{{10, 10}}, 1, 16, 16},                   // 16x8 is too low
        {{{16, 16}}, 1, 16, 16},                   // exactly: no gap at the edges
        {{{17, 3}}, 0, 32, 4},                     // too wide for 16x16; any ratio of powers of two
        {{{8, 8}, {8, 8}}, 0, 16, 8},              // side by side
        {{{8, 8}, {8, 8}}, 1, 32, 8},              // the gap no longer lets them share 16x8 or 16x16
        {{{0, 0}, {0, 5}}, 1, 1, 1},               // nothing with area: the smallest page
        {std::vector<PackBox>(64, PackBox{4, 4}), 0, 32, 32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width * 10000 + row.height);
        PageRule rule;
        rule.gapX = rule.gapY = row.gap;
        PageLayout layout;
        size_t tooLarge = 99;
        ASSERT_TRUE(layoutPages(row.boxes, rule, layout, tooLarge));
        EXPECT_EQ(layout.pages, 1);
        EXPECT_EQ(layout.pageWidth, row.width);
        EXPECT_EQ(layout.pageHeight, row.height);
        expectValid(row.boxes, layout, row.gap, row.gap);
    }
}

bool isPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// For every shape, set and gap: boxes inside their pages and apart, pages
// of the shape within the bound. One page is the smallest that holds the
// boxes: one step smaller (half a power of two, 4 pixels less on a side)
// holds them no more. Several pages all have one size, needed because the
// largest page cannot hold every box, and cover no more than pages of the
// largest size filled in turn.
TEST(Packing, EveryShapeTakesTheSmallestPageOrSeveralPagesOfOneSize) {
    std::mt19937 rng(7);
    std::vector<PackBox> mixed;
    for (int i = 0; i < 600; ++i) mixed.push_back({static_cast<int32_t>(rng() % 20), static_cast<int32_t>(1 + rng() % 24)});
    std::vector<PackBox> alike;  // glyphs of one size, as in a CJK set
    for (int i = 0; i < 95; ++i) alike.push_back({static_cast<int32_t>(14 + i % 3), 17});
    const std::vector<PackBox> awkward = {{61, 3}, {3, 61}, {30, 30}, {10, 10}, {1, 1}, {0, 9}};
    struct Set {
        const char* name;
        const std::vector<PackBox>* boxes;
        int32_t maxWidth, maxHeight;
    };
    const Set sets[] = {{"mixed on 64x64", &mixed, 64, 64},     {"mixed on 4096", &mixed, 4096, 4096},
                        {"mixed on 128x48", &mixed, 128, 48},   {"alike", &alike, 4096, 4096},
                        {"alike on 70x70", &alike, 70, 70},     {"awkward", &awkward, 64, 64}};
    const PageShape shapes[] = {PageShape::Pot, PageShape::SquarePot, PageShape::Tight, PageShape::Square};
    const int gaps[][2] = {{0, 0}, {1, 1}, {3, 2}};
    for (const Set& set : sets) {
        for (PageShape shape : shapes) {
            for (const auto& gap : gaps) {
                SCOPED_TRACE(std::string(set.name) + ", shape " + std::to_string(static_cast<int>(shape)) + ", gap " +
                             std::to_string(gap[0]) + "," + std::to_string(gap[1]));
                const std::vector<PackBox>& boxes = *set.boxes;
                PageRule rule;
                rule.shape = shape;
                rule.maxWidth = set.maxWidth;
                rule.maxHeight = set.maxHeight;
                rule.gapX = gap[0];
                rule.gapY = gap[1];
                int32_t maxW = 0, maxH = 0;
                largestPage(rule, maxW, maxH);
                PageLayout layout;
                size_t tooLarge = 0;
                ASSERT_TRUE(layoutPages(boxes, rule, layout, tooLarge));
                expectValid(boxes, layout, gap[0], gap[1]);
                const int32_t w = layout.pageWidth, h = layout.pageHeight;
                EXPECT_TRUE(w <= set.maxWidth && h <= set.maxHeight) << w << "x" << h;
                if (shape == PageShape::Pot || shape == PageShape::SquarePot) {
                    EXPECT_TRUE(isPowerOfTwo(w) && isPowerOfTwo(h)) << w << "x" << h;
                } else {
                    EXPECT_TRUE(w % 4 == 0 && h % 4 == 0) << w << "x" << h;
                }
                if (shape == PageShape::SquarePot || shape == PageShape::Square) {
                    EXPECT_EQ(w, h);
                }
                for (int32_t p = 0; p < layout.pages; ++p) {
                    int32_t pw = 0, ph = 0;
                    pageSize(layout, p, pw, ph);
                    EXPECT_TRUE(pw == w && ph == h) << "page " << p << " is " << pw << "x" << ph;
                }
                std::vector<PackBox> withArea;
                for (const PackBox& b : boxes)
                    if (b.width > 0 && b.height > 0) withArea.push_back(b);
                std::vector<PackSpot> spots;
                std::vector<bool> placed;
                if (layout.pages > 1) {
                    EXPECT_FALSE(packPage(maxW, maxH, gap[0], gap[1], withArea, spots, placed));
                    PageRule largest = rule;
                    largest.width = maxW;
                    largest.height = maxH;
                    PageLayout fixed;
                    ASSERT_TRUE(layoutPages(boxes, largest, fixed, tooLarge));
                    EXPECT_LE(layoutArea(layout), layoutArea(fixed));
                    continue;
                }
                std::vector<std::pair<int32_t, int32_t>> smaller;
                switch (shape) {
                    case PageShape::Pot: smaller = {{w / 2, h}, {w, h / 2}}; break;
                    case PageShape::SquarePot: smaller = {{w / 2, h / 2}}; break;
                    case PageShape::Tight: smaller = {{w - 4, h}, {w, h - 4}}; break;
                    case PageShape::Square: smaller = {{w - 4, h - 4}}; break;
                }
                for (const auto& [sw, sh] : smaller) {
                    if (sw < 1 || sh < 1) continue;
                    EXPECT_FALSE(packPage(sw, sh, gap[0], gap[1], withArea, spots, placed))
                        << "the page " << w << "x" << h << " could be " << sw << "x" << sh;
                }
            }
        }
    }
}

TEST(Packing, FixedPagesAndBoxesLargerThanThePage) {
    const std::vector<PackBox> boxes = {{5, 5}, {30, 10}, {12, 12}, {31, 4}};
    PageRule rule;
    rule.width = 30;
    rule.height = 20;
    rule.gapX = rule.gapY = 1;
    PageLayout layout;
    size_t tooLarge = 0;
    EXPECT_FALSE(layoutPages(boxes, rule, layout, tooLarge));
    EXPECT_EQ(tooLarge, 3u);
    const std::vector<PackBox> fitting(boxes.begin(), boxes.begin() + 3);
    ASSERT_TRUE(layoutPages(fitting, rule, layout, tooLarge));
    EXPECT_EQ(layout.pageWidth, 30);
    EXPECT_EQ(layout.pageHeight, 20);
    EXPECT_EQ(layout.pages, 2);
    expectValid(fitting, layout, 1, 1);
    // Automatic pages refuse a box past the largest side.
    PageRule automatic;
    automatic.maxWidth = automatic.maxHeight = 16;
    EXPECT_FALSE(layoutPages({{4, 4}, {4, 17}}, automatic, layout, tooLarge));
    EXPECT_EQ(tooLarge, 1u);
}

// The array skyline against stb_rect_pack's bottom-left heuristic, which
// it stands in for: every box in the same spot, the same boxes left out,
// for sets of alike boxes (many ties), mixed ones and boxes too large,
// on pages they overfill and pages with room to spare.
TEST(Packing, SkylinePlacesEveryBoxWhereStbsBottomLeftDoes) {
    struct Row {
        int32_t width, height, count, minSide, maxSide;
    };
    const Row rows[] = {
        {256, 256, 400, 8, 14},     {512, 128, 300, 1, 40},   {1024, 1024, 3000, 28, 34},
        {100, 700, 500, 3, 120},    {64, 64, 50, 1, 70},      {4097, 2049, 10000, 27, 36},
        {33, 1000, 200, 1, 33},
    };
    std::mt19937 rng(7);
    for (const Row& row : rows) {
        std::uniform_int_distribution<int32_t> side(row.minSide, row.maxSide);
        std::vector<PackBox> boxes(static_cast<size_t>(row.count));
        for (PackBox& b : boxes) b = PackBox{side(rng), side(rng)};
        boxes[3] = PackBox{0, 5};  // no area
        std::vector<stbrp_rect> rects(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            rects[i].id = static_cast<int>(i);
            rects[i].w = boxes[i].width;
            rects[i].h = boxes[i].height;
        }
        std::vector<stbrp_node> nodes(static_cast<size_t>(row.width));
        stbrp_context context;
        stbrp_init_target(&context, row.width, row.height, nodes.data(), row.width);
        stbrp_setup_heuristic(&context, STBRP_HEURISTIC_Skyline_BL_sortHeight);
        stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()));
        std::vector<PackSpot> spots;
        std::vector<bool> placed;
        skylineBottomLeft(row.width, row.height, boxes, spots, placed);
        size_t left = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << " box " << i);
            ASSERT_EQ(placed[i], rects[i].was_packed != 0);
            left += placed[i] ? 0 : 1;
            if (placed[i]) {
                ASSERT_EQ(spots[i].x, rects[i].x);
                ASSERT_EQ(spots[i].y, rects[i].y);
            }
        }
        if (row.count > 1000 || row.width < 100) {
            EXPECT_GT(left, 0u) << "the page should overflow";
        }
    }
}

}  // namespace
