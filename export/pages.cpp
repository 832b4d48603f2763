// Page painting and PNG encoding.
#include "export/pages.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <thread>

#include "export/rgba_pages.h"
#include "export/worker_pool.h"

namespace {

uint8_t channel(uint32_t rgb, int shift) { return static_cast<uint8_t>((rgb >> shift) & 0xFF); }

uint8_t blend(uint32_t colour, uint32_t background, uint32_t a) {
    return static_cast<uint8_t>((colour * a + background * (255 - a) + 127) / 255);
}

// Each thread is given at least this many bytes of work: waking a thread
// costs about as much as compressing that many.
constexpr size_t kBytesPerThread = size_t{512} << 10;

// Threads for `units` pieces of work over `bytes` bytes.
size_t threadCount(int32_t workers, size_t units, size_t bytes) {
    return workerCount(workers, std::min(units, std::max<size_t>(1, bytes / kBytesPerThread)));
}

// PNG chunks: length, type, data, CRC of type and data (all big-endian).
void put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}
void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    const size_t at = out.size();
    out.append(type, 4);
    out += data;
    put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(out.data() + at), static_cast<uInt>(out.size() - at))));
}

// Bytes per independently compressed strip, about: each strip costs a
// compressor set-up and some compression at its start, so strips are large,
// and a small page is one strip.
constexpr size_t kStripBytes = size_t{256} << 10;

// Rows to compress, top-down: RGBA bytes, or one coverage byte per pixel
// that stands for its palette colour.
struct Rows {
    const uint8_t* bytes = nullptr;
    int32_t width = 0, height = 0;
    const PagePalette* palette = nullptr;  // null: bytes are RGBA
    size_t rgbaBytes() const { return static_cast<size_t>(width) * 4; }
    // Rows per strip: set by the width alone, so the file does not depend
    // on the number of threads.
    int32_t stripRows() const {
        return static_cast<int32_t>(std::clamp<size_t>(kStripBytes / rgbaBytes(), 1, static_cast<size_t>(height)));
    }
};

// Whether every palette entry is one colour with its index as alpha, as on
// transparent pages.
bool alphaRamp(const PagePalette& palette) {
    for (int a = 0; a < 256; ++a) {
        const uint8_t* e = palette.rgba[a];
        if (e[3] != a || std::memcmp(e, palette.rgba[0], 3) != 0) return false;
    }
    return true;
}

// Row y of the image as RGBA bytes into out (rgbaBytes of them).
void rgbaRow(const Rows& image, bool ramp, int32_t y, uint8_t* out) {
    const size_t w = static_cast<size_t>(image.width);
    if (image.palette == nullptr) {
        std::memcpy(out, image.bytes + static_cast<size_t>(y) * w * 4, w * 4);
        return;
    }
    const auto& colours = image.palette->rgba;
    const uint8_t* row = image.bytes + static_cast<size_t>(y) * w;
    if (ramp) {
        uint32_t colour;
        std::memcpy(&colour, colours[0], 4);
        colour &= 0x00FFFFFFu;  // the bytes in memory order: R, G, B, then alpha on top
        size_t x = 0;
#if defined(__SSE2__)
        // Sixteen pixels at a time: each coverage byte moved to the top of
        // its own 32-bit pixel, the colour below it.
        const __m128i zero = _mm_setzero_si128(), rgb = _mm_set1_epi32(static_cast<int>(colour));
        for (; x + 16 <= w; x += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i low = _mm_unpacklo_epi8(zero, a), high = _mm_unpackhi_epi8(zero, a);
            __m128i* to = reinterpret_cast<__m128i*>(out + x * 4);
            _mm_storeu_si128(to, _mm_or_si128(_mm_unpacklo_epi16(zero, low), rgb));
            _mm_storeu_si128(to + 1, _mm_or_si128(_mm_unpackhi_epi16(zero, low), rgb));
            _mm_storeu_si128(to + 2, _mm_or_si128(_mm_unpacklo_epi16(zero, high), rgb));
            _mm_storeu_si128(to + 3, _mm_or_si128(_mm_unpackhi_epi16(zero, high), rgb));
        }
#endif
        for (; x < w; ++x) {
            const uint32_t pixel = colour | uint32_t{row[x]} << 24;
            std::memcpy(out + x * 4, &pixel, 4);
        }
        return;
    }
    for (size_t x = 0; x < w; ++x) std::memcpy(out + x * 4, colours[row[x]], 4);
}

// One strip of rows, unfiltered, as raw deflate data that ends on a byte
// boundary (the last strip ends the stream), with the Adler-32 of the
// uncompressed bytes.
struct Strip {
    std::string deflated;
    uLong adler = 1;
    size_t length = 0;
    uLong crc = 0;  // CRC-32 of deflated, for the IDAT chunk's own
    bool ok = false;
};

// A strip's buffers, kept by one thread across its strips and exports.
class StripCoder {
public:
    void compress(const Rows& image, int32_t first, bool last, Strip& strip) {
        const size_t rowBytes = image.rgbaBytes();
        const int32_t rows = std::min(image.stripRows(), image.height - first);
        const bool ramp = image.palette != nullptr && alphaRamp(*image.palette);
        raw_.resize(static_cast<size_t>(rows) * (rowBytes + 1));
        for (int32_t r = 0; r < rows; ++r) {
            uint8_t* out = raw_.data() + static_cast<size_t>(r) * (rowBytes + 1);
            // Glyph pages compress best unfiltered: a glyph's inside and the
            // space around it repeat one pixel, which deflate finds as a
            // match four bytes back.
            out[0] = 0;
            rgbaRow(image, ramp, first + r, out + 1);
        }
        strip.length = raw_.size();
        strip.adler = isal_adler32(1, raw_.data(), raw_.size());
        // ISA-L's fastest level: several times quicker than zlib on glyph
        // pages, and files within a tenth of zlib's size.
        level_.resize(ISAL_DEF_LVL1_DEFAULT);
        out_.resize(raw_.size() + raw_.size() / 8 + 1024);  // past stored blocks' worst case
        // Zeroed first: the set-up leaves parts of the state as they were,
        // and stale ones make the output depend on what ran before.
        isal_zstream z{};
        isal_deflate_stateless_init(&z);
        z.level = 1;
        z.level_buf = level_.data();
        z.level_buf_size = static_cast<uint32_t>(level_.size());
        z.gzip_flag = IGZIP_DEFLATE;
        z.flush = last ? NO_FLUSH : FULL_FLUSH;
        z.end_of_stream = last ? 1 : 0;
        z.next_in = raw_.data();
        z.avail_in = static_cast<uint32_t>(raw_.size());
        z.next_out = out_.data();
        z.avail_out = static_cast<uint32_t>(out_.size());
        strip.ok = isal_deflate_stateless(&z) == COMP_OK && z.avail_in == 0;
        strip.deflated.assign(reinterpret_cast<const char*>(out_.data()), z.total_out);
        strip.crc = crc32(0, out_.data(), static_cast<uInt>(z.total_out));
    }

private:
    std::vector<uint8_t> raw_, out_, level_;
};

// The rows as a PNG: signature, IHDR (8-bit RGBA), one IDAT, IEND. The
// strips are compressed in parallel and joined into one zlib stream.
bool encodeRows(const Rows& image, int32_t workers, PngFile& png, std::string& error) {
    const int32_t stripRows = image.stripRows();
    const size_t strips = static_cast<size_t>((image.height + stripRows - 1) / stripRows);
    std::vector<Strip> parts(strips);
    std::atomic<size_t> next{0};
    runOnWorkers(threadCount(workers, strips, image.rgbaBytes() * static_cast<size_t>(image.height)), [&](size_t) {
        // Each thread keeps its compressor: setting one up costs more than
        // compressing a small strip.
        thread_local StripCoder coder;
        for (size_t k; (k = next.fetch_add(1)) < strips;) {
            coder.compress(image, static_cast<int32_t>(k) * stripRows, k + 1 == strips, parts[k]);
        }
    });

    // One IDAT chunk: zlib header, the strips, the Adler-32 of all filtered
    // bytes; its CRC is combined from the strips' own, so nothing but the
    // copying is done on one thread.
    const std::string zlibHeader = "\x78\x01";  // deflate, 32 KB window, no dictionary
    size_t idatLength = zlibHeader.size() + 4;
    uLong adler = 1;
    for (const Strip& part : parts) {
        if (!part.ok) {
            error = "the PNG compressor failed";
            return false;
        }
        idatLength += part.deflated.size();
        adler = adler32_combine(adler, part.adler, static_cast<z_off_t>(part.length));
    }
    if (idatLength > 0x7FFFFFFFu) {
        error = "the page is too large for one PNG chunk";
        return false;
    }
    std::string adlerBytes;
    put32(adlerBytes, static_cast<uint32_t>(adler));
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(zlibHeader.data()), static_cast<uInt>(zlibHeader.size()));
    for (const Strip& part : parts) crc = crc32_combine(crc, part.crc, static_cast<z_off_t>(part.deflated.size()));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(adlerBytes.data()), 4);

    std::string header;
    put32(header, static_cast<uint32_t>(image.width));
    put32(header, static_cast<uint32_t>(image.height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, filters, no interlace
    // The strips stay as they are: the file is written from the pieces.
    std::string head = "\x89PNG\r\n\x1a\n";
    chunk(head, "IHDR", header);
    put32(head, static_cast<uint32_t>(idatLength));
    head += "IDAT" + zlibHeader;
    std::string tail = adlerBytes;
    put32(tail, static_cast<uint32_t>(crc));
    chunk(tail, "IEND", std::string());
    png.pieces.clear();
    png.pieces.reserve(parts.size() + 2);
    png.pieces.push_back(std::move(head));
    for (Strip& part : parts) png.pieces.push_back(std::move(part.deflated));
    png.pieces.push_back(std::move(tail));
    return true;
}

}  // namespace

size_t PngFile::size() const {
    size_t n = 0;
    for (const std::string& p : pieces) n += p.size();
    return n;
}

std::string PngFile::joined() const {
    std::string all;
    all.reserve(size());
    for (const std::string& p : pieces) all += p;
    return all;
}

PagePalette pagePalette(const PageStyle& style) {
    const uint8_t cr = channel(style.colour, 16), cg = channel(style.colour, 8), cb = channel(style.colour, 0);
    const uint8_t br = channel(style.background, 16), bg = channel(style.background, 8),
                  bb = channel(style.background, 0);
    PagePalette palette{};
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
    if (plane.bytes == nullptr || plane.width != pageWidth || plane.height != pageHeight) {
        plane.bytes.reset();
        plane.width = pageWidth;
        plane.height = pageHeight;
        plane.bytes.reset(allocatePages(w * h, nullptr));
        if (plane.bytes == nullptr) return false;
    }
    std::vector<size_t> onPage;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (layout.spots[i].page == page && glyphs[i].width > 0 && glyphs[i].rows > 0) onPage.push_back(i);
    }
    // Bands of rows are painted in parallel; each glyph row lies in one band.
    auto paintBand = [&](size_t top, size_t bottom) {
        std::memset(plane.bytes.get() + top * w, 0, (bottom - top) * w);
        for (size_t i : onPage) {
            const PackSpot& spot = layout.spots[i];
            const GlyphBitmap& g = glyphs[i];
            const size_t gw = static_cast<size_t>(g.width);
            const size_t x0 = static_cast<size_t>(spot.x + padding[3]);
            const size_t y0 = static_cast<size_t>(spot.y + padding[0]);
            const size_t from = std::max(top, y0), to = std::min(bottom, y0 + static_cast<size_t>(g.rows));
            for (size_t y = from; y < to; ++y) {
                std::memcpy(plane.bytes.get() + y * w + x0, g.coverage.data() + (y - y0) * gw, gw);
            }
        }
    };
    constexpr size_t kBand = 256;
    const size_t bands = (h + kBand - 1) / kBand;
    std::atomic<size_t> next{0};
    runOnWorkers(threadCount(workers, bands, w * h), [&](size_t) {
        for (size_t b; (b = next.fetch_add(1)) < bands;) paintBand(b * kBand, std::min(h, (b + 1) * kBand));
    });
    return true;
}

bool encodePagePng(const CoveragePlane& plane, const PagePalette& palette, int32_t workers, std::string& png,
                   std::string& error) {
    png.clear();
    if (plane.width < 1 || plane.height < 1 || plane.bytes == nullptr) {
        error = "no page to encode";
        return false;
    }
    PngFile file;
    if (!encodeRows(Rows{plane.bytes.get(), plane.width, plane.height, &palette}, workers, file, error)) return false;
    png = file.joined();
    return true;
}

bool paintPage(const PageLayout& layout, int32_t page, const std::vector<GlyphBitmap>& glyphs,
               const int32_t padding[4], const PageStyle& style, int32_t workers, PageImage& image) {
    if (anyRgbaGlyph(glyphs)) return paintRgbaPage(layout, page, glyphs, padding, pagePalette(style), workers, image);
    CoveragePlane plane;
    if (!paintCoverage(layout, page, glyphs, padding, workers, plane)) return false;
    const size_t pixels = static_cast<size_t>(plane.width) * static_cast<size_t>(plane.height);
    image.width = plane.width;
    image.height = plane.height;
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
    if (!encodeRows(Rows{image.rgba.get(), image.width, image.height, nullptr}, workers, file, error)) return false;
    png = file.joined();
    return true;
}

bool makePagePngs(const PageLayout& layout, const std::vector<GlyphBitmap>& glyphs, const int32_t padding[4],
                  const PageStyle& style, int32_t workers, const PageSink& sink, const Progress* pagesDone,
                  std::string& error) {
    const PagePalette palette = pagePalette(style);
    CoveragePlane plane;  // one page's memory, reused
    // The page before this one goes to the sink on a thread of its own.
    std::thread writer;
    PngFile writing;
    std::string sinkError;
    bool sinkOk = true;
    auto waitForWriter = [&](int32_t page) {
        if (!writer.joinable()) return true;
        writer.join();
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
            waitForWriter(p - 1);
            error = "page " + std::to_string(p) + ": not enough memory for the page";
            return false;
        }
        const Rows rows = rgba ? Rows{rgbaPage.rgba.get(), rgbaPage.width, rgbaPage.height, nullptr}
                               : Rows{plane.bytes.get(), plane.width, plane.height, &palette};
        if (!encodeRows(rows, workers, png, why)) {
            waitForWriter(p - 1);
            error = "page " + std::to_string(p) + ": " + why;
            return false;
        }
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
        writer = std::thread([&, p] { sinkOk = sink(p, writing, sinkError); });
    }
    if (!sinkOk) error = sinkError;
    return sinkOk;
}
