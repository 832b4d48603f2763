// Page pictures: whatever colour type the page file takes, libpng decodes
// it to exactly the RGBA page painted in memory, with the pixels the page
// style names, whatever the thread count; finished pages reach the sink in
// order and a failing sink stops the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "export/pages.h"
#include "tests/export/export_fixture.h"

namespace {

// Glyphs of random coverage on one page of w x h, each at its spot; or
// in every other column, ones whose rows are runs of one value each.
void makeGlyphs(int32_t w, int32_t h, int32_t pages, std::vector<GlyphBitmap>& glyphs, PageLayout& layout,
                bool solid = false) {
    // The fixed seed gives the same glyphs on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    layout.pageWidth = w;
    layout.pageHeight = h;
    layout.pages = pages;
    for (int32_t p = 0; p < pages; ++p) {
        // The steps exceed the largest glyph, 17x20, by 2 columns and 3 rows, so glyphs never
        // touch. Only cells with room for that largest glyph are used: a 40x33 page gets two, at x
        // 0 and 19, because 38 + 17 passes the right edge and 23 + 20 the bottom.
        for (int32_t y = 0; y + 20 <= h; y += 23) {
            for (int32_t x = 0; x + 17 <= w; x += solid ? 38 : 19) {
                GlyphBitmap g;
                if (solid) {
                    g.width = 17;
                    g.rows = 20;
                    g.coverage.resize(17 * 20);
                    // One random value fills a whole row of 17 pixels; the step of 38 leaves at
                    // least 21 empty columns beside it, so the page consists of long runs.
                    for (int32_t r = 0; r < 20; ++r) std::fill_n(g.coverage.begin() + r * 17, 17, static_cast<uint8_t>(rng()));
                    glyphs.push_back(g);
                    layout.spots.push_back(PackSpot{x, y, p});
                    continue;
                }
                g.width = 1 + static_cast<int32_t>(rng() % 17);
                g.rows = 1 + static_cast<int32_t>(rng() % 20);
                g.coverage.resize(static_cast<size_t>(g.width * g.rows));
                // About a third of the pixels are forced to 0, so holes occur inside glyphs as
                // well as between them.
                for (uint8_t& c : g.coverage) c = rng() % 3 == 0 ? 0 : static_cast<uint8_t>(rng());
                glyphs.push_back(g);
                layout.spots.push_back(PackSpot{x, y, p});
            }
        }
    }
}

// Returns false, leaving the outputs as they were, when the bytes do not decode or the file is not
// 8 bits deep. The colour type is handed out only when asked for.
bool decodeRgba(const std::string& bytes, int32_t& w, int32_t& h, std::vector<uint8_t>& px, int* type = nullptr) {
    Rgba image;
    if (!decodePng(bytes, image) || image.bitDepth != 8) return false;
    w = image.width;
    h = image.height;
    px = image.px;
    if (type != nullptr) *type = image.colourType;
    return true;
}

// The check runs in two steps: the painted page is compared with pixels worked out here from the
// glyphs, then every encoded file is compared with the painted page. A mismatch in the first step
// points to painting, one in the second to encoding.
TEST(Pages, EveryColourTypeOfAPageDecodesToThePaintedPageInTheStylesColours) {
    struct Row {
        const char* what;
        int32_t w, h;
        PageStyle style;
        int32_t padding[4];
        // PNG's numbers: 0 is grey, 2 RGB, 3 a palette, 4 grey with alpha, 6 RGBA.
        std::set<int> types;  // the colour types the file may take
        bool solid = false;
    };
    const Row rows[] = {
        {"white on transparent, small: grey and alpha or a palette", 40, 33, {0xFFFFFF, false, 0}, {0, 0, 0, 0}, {3, 4}},
        {"white on transparent, large: a palette", 300, 300, {0xFFFFFF, false, 0}, {0, 0, 0, 0}, {3}},
        {"coloured on transparent, padded", 300, 200, {0x3080C0, false, 0}, {2, 0, 0, 1}, {3}},
        {"grey on opaque grey, threaded strips", 512, 512, {0xC0C0C0, true, 0x202020}, {0, 0, 0, 0}, {0}},
        {"coloured on opaque, threaded strips", 512, 512, {0xF0E010, true, 0x102030}, {1, 0, 0, 2}, {3}},
        {"glyphs of long runs, threaded strips", 700, 900, {0xFFFFFF, false, 0}, {0, 0, 0, 0}, {3}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<GlyphBitmap> glyphs;
        PageLayout layout;
        makeGlyphs(row.w, row.h, 1, glyphs, layout, row.solid);
        // A spot is the corner of the padded box, and the glyph starts at the left and top padding
        // inside it. Moving the spot back leaves the glyph where makeGlyphs put it, except at the
        // edges, where the spot stops at 0. With left padding 2 the first column's glyph covers at
        // most 2 to 18 and the next still starts at 19, so a larger left padding would make them
        // overlap.
        for (PackSpot& s : layout.spots) {  // room for the padding
            s.x = std::max(0, s.x - row.padding[3]);
            s.y = std::max(0, s.y - row.padding[0]);
        }
        // The plane is what encodePagePng gets, together with the style's palette; the RGBA page
        // painted below is the reference and the input of encodePng.
        CoveragePlane plane;
        ASSERT_TRUE(paintCoverage(layout, 0, glyphs, row.padding, 1, plane));
        PageImage painted;
        ASSERT_TRUE(paintPage(layout, 0, glyphs, row.padding, row.style, 1, painted));
        const std::vector<uint8_t> paintedPx(painted.rgba.get(), painted.rgba.get() + size_t(row.w) * row.h * 4);

        // Every painted pixel as the style says: glyph coverage where a
        // glyph lies, 0 elsewhere.
        std::vector<uint8_t> coverage(static_cast<size_t>(row.w * row.h), 0);
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const GlyphBitmap& g = glyphs[i];
            for (int32_t y = 0; y < g.rows; ++y) {
                for (int32_t x = 0; x < g.width; ++x) {
                    const int32_t px = layout.spots[i].x + row.padding[3] + x, py = layout.spots[i].y + row.padding[0] + y;
                    // Plain assignment is enough because no two glyphs share a pixel.
                    coverage[static_cast<size_t>(py * row.w + px)] = g.coverage[static_cast<size_t>(y * g.width + x)];
                }
            }
        }
        for (size_t p = 0; p < coverage.size(); ++p) {
            const uint32_t a = coverage[p];
            uint8_t want[4];
            for (int k = 0; k < 3; ++k) {
                const uint32_t c = (row.style.colour >> (16 - 8 * k)) & 0xFF, b = (row.style.background >> (16 - 8 * k)) & 0xFF;
                // Adding 127 before dividing by 255 rounds to the nearest value. Colour 192 over
                // background 32 at coverage 128 gives (24576 + 4064 + 127) / 255 = 112. On a
                // transparent page the colour stays whole even where alpha is 0, and only alpha
                // carries the coverage.
                want[k] = static_cast<uint8_t>(row.style.opaque ? (c * a + b * (255 - a) + 127) / 255 : c);
            }
            want[3] = static_cast<uint8_t>(row.style.opaque ? 255 : a);
            ASSERT_EQ(0, std::memcmp(paintedPx.data() + p * 4, want, 4)) << "pixel " << p % row.w << "," << p / row.w;
        }

        // The files: the painted page exactly, the same bytes on 1 and 4
        // threads, and the small effort no larger than the fast one.
        std::string error;
        size_t fastSize = 0;
        // Fast has to come first: its size is the bound that Small is held to.
        for (PngEffort effort : {PngEffort::Fast, PngEffort::Small}) {
            std::string first;
            for (int32_t workers : {1, 4}) {
                SCOPED_TRACE(std::to_string(workers) + " workers, effort " + std::to_string(int(effort)));
                std::string png;
                ASSERT_TRUE(encodePagePng(plane, pagePalette(row.style), workers, png, error, effort)) << error;
                // The file made with 1 worker becomes the reference for the one made with 4.
                if (first.empty()) first = png;
                EXPECT_EQ(png, first);
                int32_t w = 0, h = 0;
                int type = -1;
                std::vector<uint8_t> px;
                ASSERT_TRUE(decodeRgba(png, w, h, px, &type));
                EXPECT_EQ(row.types.count(type), 1u) << "colour type " << type;
                ASSERT_EQ(w, row.w);
                ASSERT_EQ(h, row.h);
                EXPECT_TRUE(px == paintedPx);
            }
            if (effort == PngEffort::Fast) fastSize = first.size();
            else EXPECT_LE(first.size(), fastSize);
        }
        // The RGBA route may choose another colour type than the plane's route, so only the pixels
        // are compared here.
        std::string viaRgba;
        ASSERT_TRUE(encodePng(painted, 2, viaRgba, error)) << error;
        int32_t w = 0, h = 0;
        std::vector<uint8_t> px;
        ASSERT_TRUE(decodeRgba(viaRgba, w, h, px));
        EXPECT_TRUE(px == paintedPx);
    }
}

// Pictures given as RGBA take the type their pixels allow and decode to
// exactly those pixels.
TEST(Pages, RgbaPicturesTakeTheSmallestTypeThatKeepsEveryPixel) {
    struct Row {
        const char* what;
        int type;
        std::function<void(std::mt19937&, uint8_t*)> pixel;
    };
    // The picture has 78,260 pixels and a PNG palette at most 256 entries, so the random colours,
    // and the greys with random alpha, do not fit one. Opaque greys would fit, yet type 0 is
    // expected for them.
    const Row rows[] = {
        {"many colours and alphas", 6, [](std::mt19937& r, uint8_t* p) { for (int k = 0; k < 4; ++k) p[k] = uint8_t(r()); }},
        {"many colours, opaque", 2, [](std::mt19937& r, uint8_t* p) { for (int k = 0; k < 3; ++k) p[k] = uint8_t(r()); p[3] = 255; }},
        {"greys with alpha", 4, [](std::mt19937& r, uint8_t* p) { p[0] = p[1] = p[2] = uint8_t(r()); p[3] = uint8_t(r()); }},
        {"greys, opaque", 0, [](std::mt19937& r, uint8_t* p) { p[0] = p[1] = p[2] = uint8_t(r()); p[3] = 255; }},
        {"sixteen colours, some transparent", 3,
         [](std::mt19937& r, uint8_t* p) {
             // Blue is 7 while green is at least 240, so no entry is grey and the grey types are
             // ruled out. Entries 0 to 3 get alpha 0, 60, 120 and 180; entry 0 is fully
             // transparent but still has a colour, which must survive the round trip.
             const uint32_t k = r() % 16;
             p[0] = uint8_t(k * 16);
             p[1] = uint8_t(255 - k);
             p[2] = 7;
             p[3] = k < 4 ? uint8_t(k * 60) : 255;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::mt19937 rng(11);
        PageImage image;
        image.width = 301;
        image.height = 260;
        const size_t n = size_t(image.width) * image.height;
        image.rgba.reset(new uint8_t[n * 4]);
        // The new array starts uninitialized, so each row's function has to write all four bytes
        // of its pixel.
        for (size_t p = 0; p < n; ++p) row.pixel(rng, image.rgba.get() + p * 4);
        std::string png, error;
        ASSERT_TRUE(encodePng(image, 3, png, error)) << error;
        int32_t w = 0, h = 0;
        int type = -1;
        std::vector<uint8_t> px;
        ASSERT_TRUE(decodeRgba(png, w, h, px, &type));
        EXPECT_EQ(type, row.type);
        ASSERT_EQ(w, image.width);
        ASSERT_EQ(h, image.height);
        EXPECT_TRUE(std::equal(px.begin(), px.end(), image.rgba.get()));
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
    // The lambda captures nothing and reaches seen through the context pointer, so seen must
    // outlive the calls to makePagePngs.
    const Progress pagesDone{[](void* c, int64_t done, int64_t) { static_cast<Seen*>(c)->done.push_back(done); },
                             &seen};
    // No page has the number -1, so the first run never fails; the second fails at page 1, the
    // second of four.
    for (int32_t failAt : {-1, 1}) {
        SCOPED_TRACE(failAt);
        // Both runs record into the same object, so the first run's counts must go before the
        // second starts.
        seen.done.clear();
        std::vector<int32_t> pages;
        const PageSink sink = [&](int32_t page, PngFile& png, std::string& error) {
            pages.push_back(page);
            int32_t w = 0, h = 0;
            std::vector<uint8_t> px;
            // Decoding inside the sink shows that a page's file is already complete when it is
            // handed over.
            EXPECT_TRUE(decodeRgba(png.joined(), w, h, px));
            if (page == failAt) error = "disk full";
            return page != failAt;
        };
        std::string error;
        const bool ok = makePagePngs(layout, glyphs, padding, PageStyle{}, 2, sink, &pagesDone, error);
        if (failAt < 0) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(pages, (std::vector<int32_t>{0, 1, 2, 3}));
            // Progress counts finished pages from 1, while the sink receives page numbers from 0.
            EXPECT_EQ(seen.done, (std::vector<int64_t>{1, 2, 3, 4}));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, "disk full");
            // The failing page was offered to the sink but is not counted as done, and pages 2 and
            // 3 are not offered at all. The sink's own message comes back as the run's error.
            EXPECT_EQ(pages, (std::vector<int32_t>{0, 1}));
            EXPECT_EQ(seen.done, (std::vector<int64_t>{1}));
        }
    }
}

}  // namespace
