// The 8-bit coverage of every glyph of one render, kept from the pass that
// measures the glyphs, and the glyph sheet coloured from it row by row.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One growing buffer for the coverage of all glyphs, so that a render makes
// a handful of allocations rather than one per glyph.
class CoverageArena {
public:
    // Room for count more bytes at the end; answers where they start (an
    // offset, since the buffer may move when it grows). The bytes are not
    // cleared. Throws std::bad_alloc.
    size_t append(size_t count);
    uint8_t* at(size_t offset) { return bytes_.get() + offset; }
    const uint8_t* at(size_t offset) const { return bytes_.get() + offset; }
    // Frees the buffer.
    void release();

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0, capacity_ = 0;
};

// A glyph's coverage and where its top-left pixel lies in the sheet; any part
// outside the sheet is dropped. Rows are width bytes, top row first.
struct PlacedGlyph {
    int64_t x = 0, y = 0;
    int64_t width = 0, height = 0;
    size_t coverage = 0;  // offset in the arena
};

// Writes every pixel of the width x height sheet at pixels (rows pitch bytes
// apart): colourOf[v] for glyph coverage v, colourOf[0] where no glyph has
// ink. Glyphs are drawn in the given order; where their boxes overlap, a
// later glyph's ink replaces what lies beneath and its blank pixels leave it.
// aroundCaches as for colourRow. Throws std::bad_alloc.
void drawGlyphSheet(uint8_t* pixels, int64_t pitch, int64_t width, int64_t height,
                    const std::vector<PlacedGlyph>& glyphs, const CoverageArena& arena, const uint32_t* colourOf,
                    bool aroundCaches);
