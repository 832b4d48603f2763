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
constexpr int32_t kStripRows = 128;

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

void compressStrip(const PageImage& image, int32_t first, bool last, Strip& strip) {
    const size_t rowBytes = static_cast<size_t>(image.width) * 4;
    const int32_t rows = std::min(kStripRows, image.height - first);
    std::vector<uint8_t> filtered(static_cast<size_t>(rows) * (rowBytes + 1));
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t y = first + r;
        const uint8_t* row = image.rgba.get() + static_cast<size_t>(y) * rowBytes;
        const uint8_t* above = y > 0 ? row - rowBytes : nullptr;
        uint8_t* out = filtered.data() + static_cast<size_t>(r) * (rowBytes + 1);
        out[0] = 2;  // up: each byte minus the one above
        if (above == nullptr) {
            std::memcpy(out + 1, row, rowBytes);
        } else {
            for (size_t i = 0; i < rowBytes; ++i) out[1 + i] = static_cast<uint8_t>(row[i] - above[i]);
        }
    }
    strip.length = filtered.size();
    strip.adler = adler32(1, filtered.data(), static_cast<uInt>(filtered.size()));
    z_stream z{};
    // Glyph pages are mostly runs of one value: run-length deflate is
    // several times quicker than the default and about as small.
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return;
    strip.deflated.resize(deflateBound(&z, static_cast<uLong>(filtered.size())) + 16);
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    z.next_out = reinterpret_cast<Bytef*>(strip.deflated.data());
    z.avail_out = static_cast<uInt>(strip.deflated.size());
    const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    strip.ok = last ? status == Z_STREAM_END : status == Z_OK && z.avail_in == 0;
    strip.deflated.resize(z.total_out);
    deflateEnd(&z);
    strip.crc = crc32(0, reinterpret_cast<const Bytef*>(strip.deflated.data()), static_cast<uInt>(strip.deflated.size()));
}

}  // namespace

bool paintPage(const PageLayout& layout, int32_t page, const std::vector<GlyphBitmap>& glyphs,
               const int32_t padding[4], const PageStyle& style, int32_t workers, PageImage& image) {
    const size_t w = static_cast<size_t>(layout.pageWidth), h = static_cast<size_t>(layout.pageHeight);
    image.width = layout.pageWidth;
    image.height = layout.pageHeight;
    const uint8_t cr = channel(style.colour, 16), cg = channel(style.colour, 8), cb = channel(style.colour, 0);
    const uint8_t br = channel(style.background, 16), bg = channel(style.background, 8),
                  bb = channel(style.background, 0);
    image.rgba.reset(new (std::nothrow) uint8_t[w * h * 4]);
    if (image.rgba == nullptr) return false;
    // The page as if every pixel had coverage 0.
    const uint8_t empty[4] = {style.opaque ? br : cr, style.opaque ? bg : cg, style.opaque ? bb : cb,
                              static_cast<uint8_t>(style.opaque ? 255 : 0)};
    // With an opaque page each coverage value has one colour: a table saves
    // three divisions per pixel.
    uint8_t table[256][3];
    for (uint32_t a = 0; a < 256; ++a) {
        table[a][0] = blend(cr, br, a);
        table[a][1] = blend(cg, bg, a);
        table[a][2] = blend(cb, bb, a);
    }
    std::vector<size_t> onPage;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (layout.spots[i].page == page && glyphs[i].width > 0 && glyphs[i].rows > 0) onPage.push_back(i);
    }
    // Bands of rows are painted in parallel; each glyph row lies in one band.
    auto paintBand = [&](size_t top, size_t bottom) {
        for (size_t p = top * w; p < bottom * w; ++p) std::memcpy(image.rgba.get() + p * 4, empty, 4);
        for (size_t i : onPage) {
            const PackSpot& spot = layout.spots[i];
            const GlyphBitmap& g = glyphs[i];
            const size_t x0 = static_cast<size_t>(spot.x + padding[3]);
            const size_t y0 = static_cast<size_t>(spot.y + padding[0]);
            const size_t from = std::max(top, y0), to = std::min(bottom, y0 + static_cast<size_t>(g.rows));
            for (size_t y = from; y < to; ++y) {
                const uint8_t* src = g.coverage.data() + (y - y0) * static_cast<size_t>(g.width);
                uint8_t* dst = image.rgba.get() + (y * w + x0) * 4;
                for (size_t x = 0; x < static_cast<size_t>(g.width); ++x, dst += 4) {
                    const uint8_t a = src[x];
                    if (style.opaque) {
                        dst[0] = table[a][0];
                        dst[1] = table[a][1];
                        dst[2] = table[a][2];
                    } else {
                        dst[3] = a;
                    }
                }
            }
        }
    };
    constexpr size_t kBand = 256;
    const size_t bands = (h + kBand - 1) / kBand;
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t b; (b = next.fetch_add(1)) < bands;) paintBand(b * kBand, std::min(h, (b + 1) * kBand));
    };
    const size_t count = std::min<size_t>(bands, workers > 0 ? static_cast<size_t>(workers)
                                                             : std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (size_t t = 1; t < count; ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    return true;
}

bool encodePng(const PageImage& image, int32_t workers, std::string& png, std::string& error) {
    png.clear();
    if (image.width < 1 || image.height < 1 || image.rgba == nullptr) {
        error = "no page to encode";
        return false;
    }
    // The strips are compressed in parallel and joined into one zlib stream.
    const size_t strips = static_cast<size_t>((image.height + kStripRows - 1) / kStripRows);
    std::vector<Strip> parts(strips);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k; (k = next.fetch_add(1)) < strips;) {
            compressStrip(image, static_cast<int32_t>(k) * kStripRows, k + 1 == strips, parts[k]);
        }
    };
    const size_t count = std::min<size_t>(strips, workers > 0 ? static_cast<size_t>(workers)
                                                              : std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (size_t t = 1; t < count; ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();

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

bool makePagePngs(const PageLayout& layout, const std::vector<GlyphBitmap>& glyphs, const int32_t padding[4],
                  const PageStyle& style, int32_t workers, std::vector<std::string>& pngs, std::string& error) {
    pngs.assign(static_cast<size_t>(layout.pages), std::string());
    for (int32_t p = 0; p < layout.pages; ++p) {
        PageImage image;
        std::string why;
        if (!paintPage(layout, p, glyphs, padding, style, workers, image)) {
            error = "page " + std::to_string(p) + ": not enough memory for the page";
            return false;
        }
        if (!encodePng(image, workers, pngs[static_cast<size_t>(p)], why)) {
            error = "page " + std::to_string(p) + ": " + why;
            return false;
        }
    }
    return true;
}
