// Page painting and PNG encoding.
#include "export/pages.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <thread>

namespace {

uint8_t channel(uint32_t rgb, int shift) { return static_cast<uint8_t>((rgb >> shift) & 0xFF); }

uint8_t blend(uint32_t colour, uint32_t background, uint32_t a) {
    return static_cast<uint8_t>((colour * a + background * (255 - a) + 127) / 255);
}

// Each thread is given at least this many bytes of work: starting a thread
// costs about as much as filtering and compressing that many.
constexpr size_t kBytesPerThread = size_t{64} << 10;

// Threads for `units` pieces of work over `bytes` bytes.
size_t threadCount(int32_t workers, size_t units, size_t bytes) {
    const size_t wanted = workers > 0 ? static_cast<size_t>(workers) : std::max(1u, std::thread::hardware_concurrency());
    return std::max<size_t>(1, std::min({units, wanted, bytes / kBytesPerThread}));
}

// Runs work() on `count` threads, the calling one included.
template <typename F>
void onThreads(size_t count, F&& work) {
    std::vector<std::thread> threads;
    threads.reserve(count > 0 ? count - 1 : 0);
    for (size_t t = 1; t < count; ++t) threads.emplace_back([&work, t] { work(t); });
    work(0);
    for (std::thread& t : threads) t.join();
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

// Rows per independently compressed strip. Fixed, so the file does not
// depend on the number of threads.
constexpr int32_t kStripRows = 32;

// Rows to compress, top-down: RGBA bytes, or one coverage byte per pixel
// that stands for its palette colour.
struct Rows {
    const uint8_t* bytes = nullptr;
    int32_t width = 0, height = 0;
    const PagePalette* palette = nullptr;  // null: bytes are RGBA
    size_t rgbaBytes() const { return static_cast<size_t>(width) * 4; }
};

// Row y of the image, "up"-filtered (each byte minus the one above), into
// out (rgbaBytes of them).
void filterUp(const Rows& image, int32_t y, uint8_t* out) {
    const size_t w = static_cast<size_t>(image.width);
    if (image.palette == nullptr) {
        const size_t n = w * 4;
        const uint8_t* row = image.bytes + static_cast<size_t>(y) * n;
        if (y == 0) {
            std::memcpy(out, row, n);
            return;
        }
        const uint8_t* above = row - n;
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - above[i]);
        return;
    }
    const auto& colours = image.palette->rgba;
    const uint8_t* row = image.bytes + static_cast<size_t>(y) * w;
    if (y == 0) {
        for (size_t x = 0; x < w; ++x) std::memcpy(out + x * 4, colours[row[x]], 4);
        return;
    }
    const uint8_t* above = row - w;
    std::memset(out, 0, w * 4);  // most pixels are the one above
    for (size_t x = 0; x < w; ++x) {
        if (row[x] == above[x]) continue;
        const uint8_t* c = colours[row[x]];
        const uint8_t* u = colours[above[x]];
        for (int k = 0; k < 4; ++k) out[x * 4 + k] = static_cast<uint8_t>(c[k] - u[k]);
    }
}

// One strip of rows, "up"-filtered, as raw deflate data that ends on a byte
// boundary (the last strip ends the stream), with the Adler-32 of the
// filtered bytes.
struct Strip {
    std::string deflated;
    uLong adler = 1;
    size_t length = 0;
    uLong crc = 0;  // CRC-32 of deflated, for the IDAT chunk's own
    bool ok = false;
};

// A compressor and its buffers, kept by one thread across its strips.
class StripCoder {
public:
    StripCoder() = default;
    StripCoder(const StripCoder&) = delete;
    StripCoder& operator=(const StripCoder&) = delete;
    ~StripCoder() {
        if (ready_) deflateEnd(&z_);
    }

    void compress(const Rows& image, int32_t first, bool last, Strip& strip) {
        const size_t rowBytes = image.rgbaBytes();
        const int32_t rows = std::min(kStripRows, image.height - first);
        filtered_.resize(static_cast<size_t>(rows) * (rowBytes + 1));
        for (int32_t r = 0; r < rows; ++r) {
            uint8_t* out = filtered_.data() + static_cast<size_t>(r) * (rowBytes + 1);
            out[0] = 2;  // up
            filterUp(image, first + r, out + 1);
        }
        strip.length = filtered_.size();
        strip.adler = adler32(1, filtered_.data(), static_cast<uInt>(filtered_.size()));
        // Glyph pages are mostly runs of one value: run-length deflate is
        // several times quicker than the default and about as small.
        if (!ready_) {
            if (deflateInit2(&z_, 6, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return;
            ready_ = true;
        } else if (deflateReset(&z_) != Z_OK) {
            return;
        }
        out_.resize(deflateBound(&z_, static_cast<uLong>(filtered_.size())) + 16);
        z_.next_in = filtered_.data();
        z_.avail_in = static_cast<uInt>(filtered_.size());
        z_.next_out = out_.data();
        z_.avail_out = static_cast<uInt>(out_.size());
        const int status = deflate(&z_, last ? Z_FINISH : Z_SYNC_FLUSH);
        strip.ok = last ? status == Z_STREAM_END : status == Z_OK && z_.avail_in == 0;
        strip.deflated.assign(reinterpret_cast<const char*>(out_.data()), z_.total_out);
        strip.crc = crc32(0, out_.data(), static_cast<uInt>(z_.total_out));
    }

private:
    z_stream z_{};
    bool ready_ = false;
    std::vector<uint8_t> filtered_, out_;
};

// The rows as a PNG: signature, IHDR (8-bit RGBA), one IDAT, IEND. The
// strips are compressed in parallel and joined into one zlib stream.
bool encodeRows(const Rows& image, int32_t workers, std::string& png, std::string& error) {
    const size_t strips = static_cast<size_t>((image.height + kStripRows - 1) / kStripRows);
    std::vector<Strip> parts(strips);
    std::atomic<size_t> next{0};
    onThreads(threadCount(workers, strips, image.rgbaBytes() * static_cast<size_t>(image.height)), [&](size_t) {
        StripCoder coder;
        for (size_t k; (k = next.fetch_add(1)) < strips;) {
            coder.compress(image, static_cast<int32_t>(k) * kStripRows, k + 1 == strips, parts[k]);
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
    png.clear();
    png.reserve(idatLength + 64);
    png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    put32(png, static_cast<uint32_t>(idatLength));
    png += "IDAT" + zlibHeader;
    for (Strip& part : parts) {
        png += part.deflated;
        std::string().swap(part.deflated);
    }
    png += adlerBytes;
    put32(png, static_cast<uint32_t>(crc));
    chunk(png, "IEND", std::string());
    return true;
}

}  // namespace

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
    const size_t w = static_cast<size_t>(layout.pageWidth), h = static_cast<size_t>(layout.pageHeight);
    if (plane.bytes == nullptr || plane.width != layout.pageWidth || plane.height != layout.pageHeight) {
        plane.bytes.reset();
        plane.width = layout.pageWidth;
        plane.height = layout.pageHeight;
        plane.bytes.reset(new (std::nothrow) uint8_t[w * h]);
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
    onThreads(threadCount(workers, bands, w * h), [&](size_t) {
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
    return encodeRows(Rows{plane.bytes.get(), plane.width, plane.height, &palette}, workers, png, error);
}

bool paintPage(const PageLayout& layout, int32_t page, const std::vector<GlyphBitmap>& glyphs,
               const int32_t padding[4], const PageStyle& style, int32_t workers, PageImage& image) {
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
    return encodeRows(Rows{image.rgba.get(), image.width, image.height, nullptr}, workers, png, error);
}

bool makePagePngs(const PageLayout& layout, const std::vector<GlyphBitmap>& glyphs, const int32_t padding[4],
                  const PageStyle& style, int32_t workers, const PageSink& sink, const Progress* pagesDone,
                  std::string& error) {
    const PagePalette palette = pagePalette(style);
    CoveragePlane plane;  // one page's memory, reused
    // The page before this one goes to the sink on a thread of its own.
    std::thread writer;
    std::string writing, sinkError;
    bool sinkOk = true;
    auto waitForWriter = [&](int32_t page) {
        if (!writer.joinable()) return true;
        writer.join();
        if (sinkOk) reportProgress(pagesDone, page + 1, layout.pages);
        return sinkOk;
    };
    for (int32_t p = 0; p < layout.pages; ++p) {
        std::string png, why;
        if (!paintCoverage(layout, p, glyphs, padding, workers, plane)) {
            waitForWriter(p - 1);
            error = "page " + std::to_string(p) + ": not enough memory for the page";
            return false;
        }
        if (!encodePagePng(plane, palette, workers, png, why)) {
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
