// Page images: glyph coverage painted into their rectangles, and PNG
// encoding (32-bit RGBA, straight alpha) with zlib, strips of rows
// compressed in parallel: a 4096x4096 page is 64 MB, and one deflate
// stream over it would take longer than rendering all its glyphs.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/glyphs.h"
#include "export/packing.h"

// Colours as 0xRRGGBB. Transparent pages: every pixel has the glyph colour,
// alpha = coverage inside a rectangle and 0 elsewhere, so filtering never
// pulls in a dark fringe. Opaque pages: alpha 255 everywhere and each
// channel (colour * a + background * (255 - a) + 127) / 255, a the coverage.
struct PageStyle {
    uint32_t colour = 0xFFFFFF;
    bool opaque = false;
    uint32_t background = 0;
};

// Bytes R, G, B, A per pixel, rows top-down, width * height * 4 of them.
// Held without a vector so that the painting threads are the first to touch
// the memory, each its own rows.
struct PageImage {
    int32_t width = 0, height = 0;
    std::unique_ptr<uint8_t[]> rgba;
};

// Paints page `page` on up to `workers` threads (0: one per core): glyph
// i's coverage goes into spots[i], inset by the left and top padding
// (padding = up, right, down, left). False when the page's memory cannot
// be had.
bool paintPage(const PageLayout& layout, int32_t page, const std::vector<GlyphBitmap>& glyphs,
               const int32_t padding[4], const PageStyle& style, int32_t workers, PageImage& image);

// The page as a PNG file's bytes, compressed on up to `workers` threads
// (0: one per core); the bytes do not depend on the number of threads.
// False with error for an empty image or a compressor failure.
bool encodePng(const PageImage& image, int32_t workers, std::string& png, std::string& error);

// Every page of the layout as PNG bytes, pngs[p] for page p, painted one
// after another (one page image in memory at a time), each encoded on up to
// `workers` threads. False with error "page N: cause".
bool makePagePngs(const PageLayout& layout, const std::vector<GlyphBitmap>& glyphs, const int32_t padding[4],
                  const PageStyle& style, int32_t workers, std::vector<std::string>& pngs, std::string& error);
