// Page painting, and pages handed to the PNG writer.
#include "export/pages.h"

#include <cstring>
#include <new>
#include <thread>

#include "export/page_bands.h"
#include "export/rgba_pages.h"

namespace {

// The shift selects the byte: 16, 8 and 0 give the first, second and third of 0xRRGGBB, so
// 0x3366CC with shift 8 gives 0x66. Bits above the low 24 are never read by these shifts.
uint8_t channel(uint32_t rgb, int shift) { return static_cast<uint8_t>((rgb >> shift) & 0xFF); }

// Adding 127 before the division rounds to the nearest value instead of down: colour 100 over
// background 0 at a = 2 gives (200 + 127) / 255 = 1, not 0. The ends are exact: a = 0 returns the
// background, a = 255 the colour.
uint8_t blend(uint32_t colour, uint32_t background, uint32_t a) {
    return static_cast<uint8_t>((colour * a + background * (255 - a) + 127) / 255);
}

}  // namespace

PagePalette pagePalette(const PageStyle& style) {
    const uint8_t cr = channel(style.colour, 16), cg = channel(style.colour, 8), cb = channel(style.colour, 0);
    const uint8_t br = channel(style.background, 16), bg = channel(style.background, 8),
                  bb = channel(style.background, 0);
    PagePalette palette{};
    // One entry for every value a byte can hold, so a coverage byte indexes the table without a
    // range check.
    for (uint32_t a = 0; a < 256; ++a) {
        uint8_t* e = palette.rgba[a];
        if (style.opaque) {
            e[0] = blend(cr, br, a);
            e[1] = blend(cg, bg, a);
            e[2] = blend(cb, bb, a);
            e[3] = 255;
        } else {
            e[0] = cr;
            e[1] = cg;
            e[2] = cb;
            e[3] = static_cast<uint8_t>(a);
        }
    }
    return palette;
}

bool paintCoverage(const PageLayout& layout, int32_t page, const std::vector<GlyphBitmap>& glyphs,
                   const int32_t padding[4], int32_t workers, CoveragePlane& plane) {
    int32_t pageWidth = 0, pageHeight = 0;
    pageSize(layout, page, pageWidth, pageHeight);
    const size_t w = static_cast<size_t>(pageWidth), h = static_cast<size_t>(pageHeight);
    // Old coverage in a reused plane does no harm, because each band is blanked before its glyph
    // rows are copied in.
    if (plane.bytes == nullptr || plane.width != pageWidth || plane.height != pageHeight) {
        // The old buffer goes before the new one is requested, so the two are never held together.
        // If the allocation fails, bytes stays null and the next call tries again, although width
        // and height are already set.
        plane.bytes.reset();
        plane.width = pageWidth;
        plane.height = pageHeight;
        plane.bytes.reset(allocatePages(w * h, nullptr));
        if (plane.bytes == nullptr) return false;
    }
    uint8_t* const bytes = plane.bytes.get();
    paintInBands(
        layout, page, w, h, 1, glyphs, padding, workers,
        [&](size_t top, size_t bottom) { std::memset(bytes + top * w, 0, (bottom - top) * w); },
        [&](const GlyphBitmap& g, size_t glyphRow, size_t y, size_t x) {
            // Coverage rows lie gw bytes apart with no filler between them. The copy doesn't clip:
            // a glyph reaching past the right edge would spill into the next page row, so the
            // layout must leave room for glyph and padding.
            const size_t gw = static_cast<size_t>(g.width);
            std::memcpy(bytes + y * w + x, g.coverage.data() + glyphRow * gw, gw);
        });
    return true;
}

// Only the start of the text counts, so "page 3: not enough memory" doesn't match. The prefix must
// stay in step with the message makePagePngs builds.
bool saysOutOfMemory(const std::string& error) {
    static const std::string start = "not enough memory";
    return error.compare(0, start.size(), start) == 0;
}

bool encodePagePng(const CoveragePlane& plane, const PagePalette& palette, int32_t workers, std::string& png,
                   std::string& error, PngEffort effort) {
    png.clear();
    if (plane.width < 1 || plane.height < 1 || plane.bytes == nullptr) {
        error = "no page to encode";
        return false;
    }
    PngFile file;
    if (!encodePngFile(PngSource{plane.bytes.get(), plane.width, plane.height, palette.rgba}, workers, effort, file,
                       error))
        return false;
    png = file.joined();
    return true;
}

bool paintPage(const PageLayout& layout, int32_t page, const std::vector<GlyphBitmap>& glyphs,
               const int32_t padding[4], const PageStyle& style, int32_t workers, PageImage& image) {
    // A single RGBA glyph sends the whole page down the 32-bit path.
    if (anyRgbaGlyph(glyphs)) return paintRgbaPage(layout, page, glyphs, padding, pagePalette(style), workers, image);
    CoveragePlane plane;
    if (!paintCoverage(layout, page, glyphs, padding, workers, plane)) return false;
    const size_t pixels = static_cast<size_t>(plane.width) * static_cast<size_t>(plane.height);
    image.width = plane.width;
    image.height = plane.height;
    // The memory comes uninitialised, which is fine because the loop below writes every pixel. The
    // coverage plane is still held here, so the peak is five bytes per pixel.
    image.rgba.reset(new (std::nothrow) uint8_t[pixels * 4]);
    if (image.rgba == nullptr) return false;
    const PagePalette palette = pagePalette(style);
    for (size_t p = 0; p < pixels; ++p) std::memcpy(image.rgba.get() + p * 4, palette.rgba[plane.bytes[p]], 4);
    return true;
}

bool encodePng(const PageImage& image, int32_t workers, std::string& png, std::string& error) {
    png.clear();
    if (image.width < 1 || image.height < 1 || image.rgba == nullptr) {
        error = "no page to encode";
        return false;
    }
    PngFile file;
    if (!encodePngFile(PngSource{image.rgba.get(), image.width, image.height, nullptr}, workers, PngEffort::Fast,
                       file, error))
        return false;
    png = file.joined();
    return true;
}

bool makePagePngs(const PageLayout& layout, const std::vector<GlyphBitmap>& glyphs, const int32_t padding[4],
                  const PageStyle& style, int32_t workers, const PageSink& sink, const Progress* pagesDone,
                  std::string& error, PngEffort effort) {
    const PagePalette palette = pagePalette(style);
    CoveragePlane plane;  // one page's memory, reused
    PngFile writing;
    // The writer thread uses writing, sinkError and sinkOk, so this thread may touch them only
    // when no writer is at work.
    std::string sinkError;
    bool sinkOk = true;
    // The page before this one goes to the sink on a thread of its own
    // (declared after what it uses, so that it is waited for first).
    ThreadTask writer;
    // The argument is the page the writer holds. For page 0 no writer has started, so it returns
    // true and reports nothing.
    auto waitForWriter = [&](int32_t page) {
        if (!writer.running()) return true;
        writer.wait();
        if (sinkOk) reportProgress(pagesDone, page + 1, layout.pages);
        return sinkOk;
    };
    const bool rgba = anyRgbaGlyph(glyphs);  // pages of 32-bit pixels
    PageImage rgbaPage;
    for (int32_t p = 0; p < layout.pages; ++p) {
        PngFile png;
        std::string why;
        if (rgba ? !paintRgbaPage(layout, p, glyphs, padding, palette, workers, rgbaPage)
                 : !paintCoverage(layout, p, glyphs, padding, workers, plane)) {
            // The previous page is still handed over and counted before returning; its result is
            // ignored, so this page's error is the one reported.
            waitForWriter(p - 1);
            int32_t w = 0, h = 0;
            pageSize(layout, p, w, h);
            error = "not enough memory (page " + std::to_string(p) + ", " + std::to_string(w) + "x" + std::to_string(h) +
                    " pixels)";
            return false;
        }
        const PngSource source = rgba ? PngSource{rgbaPage.rgba.get(), rgbaPage.width, rgbaPage.height, nullptr}
                                      : PngSource{plane.bytes.get(), plane.width, plane.height, palette.rgba};
        if (!encodePngFile(source, workers, effort, png, why)) {
            waitForWriter(p - 1);
            error = "page " + std::to_string(p) + ": " + why;
            return false;
        }
        // This wait must come before the move below, since the sink may still be reading writing.
        // It also keeps the sink's calls in page order.
        if (!waitForWriter(p - 1)) {
            error = sinkError;
            return false;
        }
        writing = std::move(png);
        if (p + 1 == layout.pages) {  // nothing left to make meanwhile
            sinkOk = sink(p, writing, sinkError);
            if (sinkOk) reportProgress(pagesDone, p + 1, layout.pages);
            break;
        }
        // p is captured by value because the loop advances it while the thread runs.
        writer.start([&, p] { sinkOk = sink(p, writing, sinkError); });
    }
    // Only the last page's sink failure arrives here; earlier ones return at the wait. A layout of
    // no pages succeeds without calling the sink.
    if (!sinkOk) error = sinkError;
    return sinkOk;
}
