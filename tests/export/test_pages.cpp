// Page pictures: the coverage plane encoded straight to RGBA rows gives the
// same file as the painted RGBA page, whatever the thread count, with the
// pixels the page style names; finished pages reach the sink in order and a
// failing sink stops the run.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "export/pages.h"

namespace {

// Glyphs of random coverage on one page of w x h, each at its spot.
void makeGlyphs(int32_t w, int32_t h, int32_t pages, std::vector<GlyphBitmap>& glyphs, PageLayout& layout) {
    std::mt19937 rng(7);
    layout.pageWidth = w;
    layout.pageHeight = h;
    layout.pages = pages;
    for (int32_t p = 0; p < pages; ++p) {
        for (int32_t y = 0; y + 20 <= h; y += 23) {
            for (int32_t x = 0; x + 17 <= w; x += 19) {
                GlyphBitmap g;
                g.width = 1 + static_cast<int32_t>(rng() % 17);
                g.rows = 1 + static_cast<int32_t>(rng() % 20);
                g.coverage.resize(static_cast<size_t>(g.width * g.rows));
                for (uint8_t& c : g.coverage) c = rng() % 3 == 0 ? 0 : static_cast<uint8_t>(rng());
                glyphs.push_back(g);
                layout.spots.push_back(PackSpot{x, y, p});
            }
        }
    }
}

bool decodeRgba(const std::string& bytes, int32_t& w, int32_t& h, std::vector<uint8_t>& px) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    if (image.format != PNG_FORMAT_RGBA) return false;  // the file itself is 8-bit RGBA
    w = static_cast<int32_t>(image.width);
    h = static_cast<int32_t>(image.height);
    px.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, px.data(), 0, nullptr) != 0;
}

TEST(Pages, CoverageEncodedStraightIsThePaintedPageInTheStylesColours) {
    struct Row {
        const char* what;
        int32_t w, h;
        PageStyle style;
        int32_t padding[4];
    };
    const Row rows[] = {
        {"white on transparent, one strip and a bit", 40, 33, {0xFFFFFF, false, 0}, {0, 0, 0, 0}},
        {"coloured on transparent, padded", 300, 200, {0x3080C0, false, 0}, {2, 0, 0, 1}},
        {"coloured on opaque, threaded strips", 512, 512, {0xF0E010, true, 0x102030}, {1, 0, 0, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<GlyphBitmap> glyphs;
        PageLayout layout;
        makeGlyphs(row.w, row.h, 1, glyphs, layout);
        for (PackSpot& s : layout.spots) {  // room for the padding
            s.x = std::max(0, s.x - row.padding[3]);
            s.y = std::max(0, s.y - row.padding[0]);
        }
        CoveragePlane plane;
        ASSERT_TRUE(paintCoverage(layout, 0, glyphs, row.padding, 1, plane));
        PageImage painted;
        ASSERT_TRUE(paintPage(layout, 0, glyphs, row.padding, row.style, 1, painted));
        std::string reference, error;
        ASSERT_TRUE(encodePng(painted, 1, reference, error)) << error;
        for (int32_t workers : {1, 4}) {
            std::string png;
            ASSERT_TRUE(encodePagePng(plane, pagePalette(row.style), workers, png, error)) << error;
            EXPECT_EQ(png, reference) << workers << " workers";
        }

        // Every pixel as the style says: glyph coverage where a glyph lies,
        // 0 elsewhere.
        std::vector<uint8_t> coverage(static_cast<size_t>(row.w * row.h), 0);
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const GlyphBitmap& g = glyphs[i];
            for (int32_t y = 0; y < g.rows; ++y) {
                for (int32_t x = 0; x < g.width; ++x) {
                    const int32_t px = layout.spots[i].x + row.padding[3] + x, py = layout.spots[i].y + row.padding[0] + y;
                    coverage[static_cast<size_t>(py * row.w + px)] = g.coverage[static_cast<size_t>(y * g.width + x)];
                }
            }
        }
        int32_t w = 0, h = 0;
        std::vector<uint8_t> px;
        ASSERT_TRUE(decodeRgba(reference, w, h, px));
        ASSERT_EQ(w, row.w);
        ASSERT_EQ(h, row.h);
        for (size_t p = 0; p < coverage.size(); ++p) {
            const uint32_t a = coverage[p];
            uint8_t want[4];
            for (int k = 0; k < 3; ++k) {
                const uint32_t c = (row.style.colour >> (16 - 8 * k)) & 0xFF, b = (row.style.background >> (16 - 8 * k)) & 0xFF;
                want[k] = static_cast<uint8_t>(row.style.opaque ? (c * a + b * (255 - a) + 127) / 255 : c);
            }
            want[3] = static_cast<uint8_t>(row.style.opaque ? 255 : a);
            ASSERT_EQ(0, std::memcmp(px.data() + p * 4, want, 4)) << "pixel " << p % row.w << "," << p / row.w;
        }
    }
}

TEST(Pages, FinishedPagesReachTheSinkInOrderAndAFailingSinkStopsTheRun) {
    std::vector<GlyphBitmap> glyphs;
    PageLayout layout;
    makeGlyphs(64, 64, 4, glyphs, layout);
    const int32_t padding[4] = {0, 0, 0, 0};
    struct Seen {
        std::vector<int64_t> done;
    } seen;
    const Progress pagesDone{[](void* c, int64_t done, int64_t) { static_cast<Seen*>(c)->done.push_back(done); },
                             &seen};
    for (int32_t failAt : {-1, 1}) {
        SCOPED_TRACE(failAt);
        seen.done.clear();
        std::vector<int32_t> pages;
        const PageSink sink = [&](int32_t page, PngFile& png, std::string& error) {
            pages.push_back(page);
            int32_t w = 0, h = 0;
            std::vector<uint8_t> px;
            EXPECT_TRUE(decodeRgba(png.joined(), w, h, px));
            if (page == failAt) error = "disk full";
            return page != failAt;
        };
        std::string error;
        const bool ok = makePagePngs(layout, glyphs, padding, PageStyle{}, 2, sink, &pagesDone, error);
        if (failAt < 0) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(pages, (std::vector<int32_t>{0, 1, 2, 3}));
            EXPECT_EQ(seen.done, (std::vector<int64_t>{1, 2, 3, 4}));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, "disk full");
            EXPECT_EQ(pages, (std::vector<int32_t>{0, 1}));
            EXPECT_EQ(seen.done, (std::vector<int64_t>{1}));
        }
    }
}

}  // namespace
