// The packer and the choice of pages: every box inside its page, the gap
// kept between boxes, the page sizes the rules name.
#include <gtest/gtest.h>

#include <random>

#include "export/packing.h"

namespace {

// Checks bounds and gaps of a layout.
void expectValid(const std::vector<PackBox>& boxes, const PageLayout& layout, int gapX, int gapY) {
    ASSERT_EQ(layout.spots.size(), boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        const PackSpot& s = layout.spots[i];
        const PackBox& b = boxes[i];
        if (b.width == 0 || b.height == 0) continue;
        ASSERT_TRUE(s.page >= 0 && s.page < layout.pages) << i;
        ASSERT_TRUE(s.x >= 0 && s.y >= 0 && s.x + b.width <= layout.pageWidth && s.y + b.height <= layout.pageHeight)
            << "box " << i << " at " << s.x << "," << s.y;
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

TEST(Packing, AutomaticPagesArePowersOfTwoSquareOrTwiceAsWide) {
    struct Row {
        std::vector<PackBox> boxes;
        int gap;
        int width, height;
    };
    const std::vector<Row> rows = {
        {{{10, 10}}, 1, 16, 16},                   // 16x8 is too low
        {{{16, 16}}, 1, 16, 16},                   // exactly: no gap at the edges
        {{{17, 3}}, 0, 32, 16},                    // too wide for 16x16... and 32x16 is next
        {{{8, 8}, {8, 8}}, 0, 16, 8},              // side by side
        {{{8, 8}, {8, 8}}, 1, 32, 16},             // the gap no longer lets them share 16x8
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

TEST(Packing, ManyBoxesFillSeveralPagesOfTheLargestSizeKeepingTheGaps) {
    std::mt19937 rng(7);
    std::vector<PackBox> boxes;
    for (int i = 0; i < 600; ++i) {
        boxes.push_back({static_cast<int32_t>(rng() % 20), static_cast<int32_t>(1 + rng() % 24)});
    }
    for (int gap : {0, 1, 3}) {
        PageRule rule;
        rule.maxSide = 64;
        rule.gapX = gap;
        rule.gapY = gap == 3 ? 2 : gap;
        PageLayout layout;
        size_t tooLarge = 0;
        ASSERT_TRUE(layoutPages(boxes, rule, layout, tooLarge));
        EXPECT_GT(layout.pages, 1);
        EXPECT_EQ(layout.pageWidth, 64);
        EXPECT_EQ(layout.pageHeight, 64);
        expectValid(boxes, layout, rule.gapX, rule.gapY);
        // Every page but the last holds something, the last too.
        std::vector<int> used(static_cast<size_t>(layout.pages), 0);
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].width > 0) ++used[static_cast<size_t>(layout.spots[i].page)];
        }
        for (int n : used) EXPECT_GT(n, 0);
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
    automatic.maxSide = 16;
    EXPECT_FALSE(layoutPages({{4, 4}, {4, 17}}, automatic, layout, tooLarge));
    EXPECT_EQ(tooLarge, 1u);
}

}  // namespace
