// The loop both page painters share: a page's rows in bands, painted on
// several threads, each glyph row lying in exactly one band, so that no two
// threads write the same byte.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "export/glyphs.h"
#include "export/packing.h"
#include "export/worker_pool.h"

template <typename Blank, typename Row>
void paintInBands(const PageLayout& layout, int32_t page, size_t width, size_t height, size_t pixelBytes,
                  const std::vector<GlyphBitmap>& glyphs, const int32_t padding[4], int32_t workers,
                  const Blank& blank, const Row& row) {
    // Paints page `page` of the layout, width x height pixels of pixelBytes
    // each, in bands of rows on up to `workers` threads (0: one per core; a
    // small page takes one): blank(top, bottom) clears rows top..bottom-1,
    // then row(glyph, glyphRow, y, x) copies row glyphRow of every glyph on the
    // page that meets the band into page row y from column x. Glyph i lies at
    // spots[i] inset by the left and top padding (padding = up, right, down,
    // left); glyphs without pixels are skipped.
    std::vector<size_t> onPage;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (layout.spots[i].page == page && glyphs[i].width > 0 && glyphs[i].rows > 0) onPage.push_back(i);
    }
    auto paintBand = [&](size_t top, size_t bottom) {
        blank(top, bottom);
        for (size_t i : onPage) {
            const PackSpot& spot = layout.spots[i];
            const size_t x0 = static_cast<size_t>(spot.x + padding[3]);
            const size_t y0 = static_cast<size_t>(spot.y + padding[0]);
            const size_t from = std::max(top, y0), to = std::min(bottom, y0 + static_cast<size_t>(glyphs[i].rows));
            for (size_t y = from; y < to; ++y) row(glyphs[i], y - y0, y, x0);
        }
    };
    constexpr size_t kBand = 256;
    // Each thread is given at least this many bytes of work: waking a
    // thread costs about as much as painting that many.
    constexpr size_t kBytesPerThread = size_t{512} << 10;
    const size_t bands = (height + kBand - 1) / kBand;
    const size_t threads = workerCount(workers, std::min(bands, std::max<size_t>(1, width * height * pixelBytes / kBytesPerThread)));
    std::atomic<size_t> next{0};
    runOnWorkers(threads, [&](size_t) {
        for (size_t b; (b = next.fetch_add(1)) < bands;) paintBand(b * kBand, std::min(height, (b + 1) * kBand));
    });
}
