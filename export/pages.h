// Page images: glyph coverage painted into their rectangles, and their PNG
// files (png_writer), strips of rows compressed in parallel: a 4096x4096
// page is 64 MB as RGBA, and one deflate stream over it would take longer
// than rendering all its glyphs. Every page pixel is a function of one
// coverage value: pages are painted as one byte of coverage per pixel and
// turned into the file's rows only as each strip is compressed, so a
// page's memory is a quarter of its picture's.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/glyphs.h"
#include "export/packing.h"
#include "export/png_writer.h"
#include "platform/page_memory.h"
#include "platform/progress.h"

// Colours as 0xRRGGBB. Transparent pages: every pixel has the glyph colour,
// alpha = coverage inside a rectangle and 0 elsewhere, so filtering never
// pulls in a dark fringe. Opaque pages: alpha 255 everywhere and each
// channel (colour * a + background * (255 - a) + 127) / 255, a the coverage.
// Distance field pages are transparent pages whose colour the field's type
// chooses; field marks them as fields for the preview (multi-channel
// fields are RGBA glyphs, painted as they are).
struct PageStyle {
    uint32_t colour = 0xFFFFFF;
    bool opaque = false;
    uint32_t background = 0;
    bool field = false;
};

// Bytes R, G, B, A per pixel, rows top-down, width * height * 4 of them.
// Held without a vector so that the painting threads are the first to touch
// the memory, each its own rows.
struct PageImage {
    int32_t width = 0, height = 0;
    std::unique_ptr<uint8_t[]> rgba;
};

// One byte of coverage per pixel, rows top-down, width * height of them.
struct CoveragePlane {
    int32_t width = 0, height = 0;
    PageBuffer bytes;
};

// The page's RGBA colour of each coverage value.
struct PagePalette {
    uint8_t rgba[256][4];
};
PagePalette pagePalette(const PageStyle& style);

bool paintCoverage(const PageLayout& layout, int32_t page, const std::vector<GlyphBitmap>& glyphs,
                   const int32_t padding[4], int32_t workers, CoveragePlane& plane);
// Paints page `page`'s coverage on up to `workers` threads (0: one per
// core; small pages take one): glyph i's coverage goes into spots[i], inset
// by the left and top padding (padding = up, right, down, left), 0
// elsewhere. A plane of the right size is reused. False when the page's
// memory cannot be had.

bool encodePagePng(const CoveragePlane& plane, const PagePalette& palette, int32_t workers, std::string& png,
                   std::string& error, PngEffort effort = PngEffort::Fast);
// The coverage in the palette's colours as a PNG file's bytes; it decodes
// to the same RGBA as encodePng of the painted page.

bool paintPage(const PageLayout& layout, int32_t page, const std::vector<GlyphBitmap>& glyphs,
               const int32_t padding[4], const PageStyle& style, int32_t workers, PageImage& image);
// The page as RGBA (its coverage through the palette), for pictures drawn
// from pages. False when the page's memory cannot be had.

bool encodePng(const PageImage& image, int32_t workers, std::string& png, std::string& error);
// An RGBA image as a PNG file's bytes, compressed on up to `workers`
// threads (0: one per core); the bytes do not depend on the number of
// threads. False with error for an empty image or a compressor failure.

// Where finished page files go: called with page p's PNG file, for every
// page in order, one call at a time, on a thread of its own while the next
// page is painted and encoded (the last one on the calling thread); false
// with error stops the run.
using PageSink = std::function<bool(int32_t page, PngFile& png, std::string& error)>;

bool makePagePngs(const PageLayout& layout, const std::vector<GlyphBitmap>& glyphs, const int32_t padding[4],
                  const PageStyle& style, int32_t workers, const PageSink& sink, const Progress* pagesDone,
                  std::string& error, PngEffort effort = PngEffort::Fast);
// Every page of the layout as PNG bytes handed to sink, painted one after
// another (one page in memory at a time), each encoded on up to `workers`
// threads with the given effort. pagesDone (called on the calling thread)
// counts pages the sink has taken. False with error "page N: cause", or the
// sink's error; a page that finds no memory gives "not enough memory (page
// N, WxH pixels)".

bool saysOutOfMemory(const std::string& error);
// Whether an error says that memory ran out ("not enough memory (...)"):
// such a message is shown as it is, not as a fault of a file.
