// The one FreeType glyph reader: loads and renders one glyph of an open face
// and turns FreeType's bitmap, whatever its pixel mode and row order, into
// 8-bit coverage (or BGRA colour where asked). The maker's sheet rasteriser
// and the exporter's glyph stage both read glyphs through it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "raster/distance_field.h"

// How glyphs are rendered: FreeType's default anti-aliased coverage, its
// monochrome target (hinted for it, FT_RENDER_MODE_MONO, coverage 0 or 255),
// or a distance field of the unhinted outline (outlineField: sdf, msdf,
// mtsdf), with that outline's metrics: the bitmap is its exact box grown
// by half the range on every side, the advance its unhinted one.
enum class GlyphMode : uint8_t { Coverage, Mono, Sdf, Msdf, Mtsdf };

inline bool isField(GlyphMode mode) { return mode >= GlyphMode::Sdf; }

// What to read of a glyph. New ways of loading (other hinting, colour
// layers, effects) are added here as fields whose defaults keep today's
// result.
struct GlyphRequest {
    GlyphMode mode = GlyphMode::Coverage;
    // Load with FT_LOAD_COLOR and keep a BGRA bitmap as colour (4 bytes a
    // pixel) instead of its alpha.
    bool colour = false;
    // For the distance field modes: range and corner angle (the type comes
    // from mode).
    FieldSettings field = {};
    // Coverage and mono, not colour: also stroke the glyph's outline (the
    // hinted one it is rendered from) stroke pixels out with FreeType's
    // stroker, round joins and caps, and render its outside border filled
    // in the glyph's mode into GlyphImage::stroke: the glyph grown by
    // stroke pixels. 0: no stroke. A glyph that loads as a bitmap has none.
    int32_t stroke = 0;
};

// A coverage plane placed as FreeType places bitmaps: left and top of its
// top-left pixel from the pen (y up), rows top-down, width bytes each.
struct GlyphPlane {
    int32_t width = 0, rows = 0;
    int32_t left = 0, top = 0;
    std::vector<uint8_t> coverage;
};

// A glyph as read: its bitmap box and advance as FreeType gives them
// (bitmap_left, bitmap_top, advance.x in 1/64 pixels) and its pixels, rows
// top-down, width * bytesPerPixel bytes each. bytesPerPixel is 1 for
// coverage (0 = no ink, 255 = full ink) and sdf, and 4 for colour (B, G,
// R, A premultiplied, as FreeType's BGRA) and for msdf and mtsdf (R, G, B,
// A as outlineField gives them).
struct GlyphImage {
    int32_t width = 0, rows = 0;
    int32_t left = 0, top = 0;
    int64_t advance = 0;
    int32_t bytesPerPixel = 1;
    std::vector<uint8_t> pixels;
    // Whether the request's stroke was made (the glyph has an outline), and
    // that stroke's coverage.
    bool stroked = false;
    GlyphPlane stroke;
};

FT_UInt glyphIndexOf(FT_Face face, uint32_t code);
// The glyph FT_Load_Char would load for code: its index in the face's
// charmap (0, the missing glyph, when it has none), or code itself when the
// face has no charmap.

bool loadGlyph(FT_Face face, FT_UInt index, const GlyphRequest& request, FT_Error* freetypeError = nullptr);
// Loads glyph index of face (at the size set on it) into face->glyph and
// renders it as the request's mode says: FT_LOAD_RENDER for coverage, with
// the monochrome target for mono. Distance fields are not rendered by
// FreeType: for them the unhinted outline is loaded (readGlyph makes the
// field). False when FreeType fails to load or render it; the slot is then
// undefined, and freetypeError (when given) gets FreeType's error (0 when
// FreeType itself did not fail, as for a field glyph with no outline).

bool readGlyph(FT_Face face, FT_UInt index, const GlyphRequest& request, GlyphImage& out,
               FT_Error* freetypeError = nullptr);
// loadGlyph, then the slot's bitmap into out; for distance fields the
// field of the glyph's outline, read in font units for full precision
// (variable fonts: FreeType's unhinted outline at the size). False (out
// undefined) when the glyph does not load or render, or its bitmap is not
// readable, or (fields) it has no outline FreeType can decompose;
// freetypeError as for loadGlyph. A bitmap with rows but no columns, or
// columns but no rows, gives no pixels. With a stroke asked for, the glyph
// is loaded, stroked and then rendered; the face keeps one stroker for all
// its glyphs (freed with the face, through its generic field when nothing
// else holds that). False also when the stroke fails. Throws
// std::bad_alloc.

const char* freetypeErrorText(FT_Error error);
// FreeType's own words for one of its errors ("raster overflow", "out of
// memory"); "unknown error" for a code it does not define.

bool glyphBitmapReadable(const FT_Bitmap& bitmap);
// Whether the coverage functions below can read bitmap: an empty bitmap, or
// one with a buffer, a pitch wide enough for its width, and pixel mode mono,
// grey (2, 4 or 8 bits) or BGRA. LCD and unknown modes are refused.

uint8_t glyphCoverage(const FT_Bitmap& bitmap, uint32_t row, uint32_t col);
// Coverage of pixel (col, row) of a readable bitmap, 0 (no ink) to 255
// (full ink); row 0 is the top row whichever way the pitch points. Mono is
// 0 or 255, 2- and 4-bit grey are scaled to 0..255, 8-bit grey whose
// num_grays is 2..255 is stretched to 0..255 (rounded), any other 8-bit grey
// is taken as it is, BGRA gives its alpha. No bounds check: row <
// bitmap.rows, col < bitmap.width.

bool glyphBytesAreCoverage(const FT_Bitmap& bitmap);
// Whether a readable bitmap's buffer already is its coverage, top row first,
// pitch bytes apart (8-bit grey taken as it is, stored top-down), so that it
// can be copied whole.

void copyGlyphCoverage(const FT_Bitmap& bitmap, uint8_t* dest, size_t stride);
// Writes the coverage of every pixel of a readable bitmap to dest, top row
// first, rows stride (at least bitmap.width) bytes apart, as glyphCoverage
// reads each pixel. Nothing for a bitmap of no rows or no columns.

void copyGlyphColour(const FT_Bitmap& bitmap, uint8_t* dest, size_t stride);
// The same as 4-byte B, G, R, A pixels (stride at least 4 * bitmap.width):
// a BGRA bitmap as FreeType gives it, any other readable mode as black of
// the pixel's coverage (0, 0, 0, coverage), the premultiplied form.
