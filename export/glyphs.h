// Glyph bitmaps of any Unicode characters, rendered by FreeType from one or
// more fonts (a character missing from the first font is taken from the next
// that has it), spread over worker threads.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/glyph_pixels.h"
#include "platform/progress.h"
#include "raster/glyph_reader.h"  // GlyphMode

struct GlyphLooks;

// A font: its file name (for messages) and either its whole bytes, which
// must outlive every call that is given them, or, with openByPath, nothing:
// then every worker opens the file itself and FreeType maps it, so a large
// font is not read through once before rendering can start. The caller
// makes sure a path names a regular file (FreeType would wait on a pipe).
// faceIndex and coords pick the face (see face_choice.h): FreeType's face
// index (the face of a collection, a named instance above it) and design
// coordinates in 16.16 to set on it (none: as it opens).
struct FontBytes {
    std::string name;
    std::string bytes;
    bool openByPath = false;
    int64_t faceIndex = 0;
    std::vector<long> coords = {};
};

// The em size: pixels (FT_Set_Pixel_Sizes(face, 0, pixels)), or points at a
// resolution (FT_Set_Char_Size(face, 0, points64, dpi, dpi)); and the
// rendering mode.
struct GlyphSizing {
    bool usePoints = false;
    int32_t pixels = 32;
    int32_t points64 = 0;  // points in 1/64
    int32_t dpi = 96;
    GlyphMode mode = GlyphMode::Coverage;
    FieldSettings field;  // for the distance field modes (the type comes from mode)
    // TrueType hinting by FreeType's classic (v35) interpreter instead of
    // its default, as Adafruit's converter renders.
    bool classicHinting = false;
    // Outline, shadow, gradient and the page they go on (glyph_looks.h),
    // null for plain coverage; it must outlive renderGlyphs. With looks, or
    // for a font with colour glyphs, glyphs come out as RGBA.
    const GlyphLooks* looks = nullptr;
    bool colourFonts = false;  // some font has colour glyphs (FaceMetrics::colour)
};

int64_t glyphCost(const GlyphSizing& sizing);
// What one glyph costs to render, in coverage glyphs of a small em: the
// number of workers is chosen from the sum.

// What the first font says about the whole set, in whole pixels.
struct FaceMetrics {
    std::string family;      // the first font's family name
    int32_t pixelSize = 0;   // pixels per em (y_ppem)
    int32_t base = 0;        // (size ascender + 63) >> 6
    int32_t lineHeight = 0;  // (size height + 32) >> 6
    // The underline of the first font scaled to the size, rounded to whole
    // pixels: the centre of its stem above the baseline (negative: below,
    // as FreeType gives it) and its thickness; 0, 0 for bitmap fonts.
    int32_t underlinePosition = 0, underlineThickness = 0;
    // Per font, in font order: the em in 26.6 pixels that FreeType renders
    // it at (kerningScale), the scale its kerning is computed at.
    std::vector<int32_t> emScales;
    // Whether some font has colour glyphs; the first font's descent in
    // whole pixels (the line's bottom is base + descent).
    bool colour = false;
    int32_t descent = 0;
};

// One character as the glyph reader renders it in the sizing's mode:
// coverage rows top-down, width bytes each, 0 = empty and 255 = full (any
// pixel mode FreeType hands over becomes 0..255; an sdf is its field's
// bytes, msdf and mtsdf fields are in rgba). left/top are
// bitmap_left/bitmap_top (the field rectangle's for fields), advance is
// advance.x in 1/64 pixels (the unhinted advance for fields), font the
// index of the font it came from.
struct GlyphBitmap {
    uint32_t code = 0;
    int32_t width = 0, rows = 0;
    int32_t left = 0, top = 0;
    int64_t advance = 0;
    int32_t font = 0;
    GlyphPixels coverage;
    // Instead of coverage, for glyphs with looks or colours: width x rows
    // pixels of straight R, G, B, A, the page's pixels as they are.
    std::vector<uint8_t> rgba;
};

// A FreeType library with every font opened at the export size, kept from
// checkFonts for renderGlyphs's calling thread, so that a small set opens
// its fonts once.
struct Faces;
struct OpenFonts {
    OpenFonts();
    ~OpenFonts();
    OpenFonts(const OpenFonts&) = delete;
    OpenFonts& operator=(const OpenFonts&) = delete;
    void close();  // the fonts are closed (also on destruction)
    FT_Face face(size_t font) const;  // that font's face at the size; null when closed or past the fonts
    std::unique_ptr<Faces> faces;
};

bool checkFonts(const std::vector<FontBytes>& fonts, const GlyphSizing& sizing, FaceMetrics& metrics,
                std::string& error, OpenFonts* keep = nullptr);
// Opens every font at the given size and reads the first one's metrics;
// with keep, the opened fonts are kept there. False with error "NAME:
// cause" for bytes FreeType cannot read as a font or a font that has no
// such size (bitmap fonts have only their strikes: "NAME: no glyphs at
// 32 px; sizes: 16, 24"), and "not enough memory (...)" when FreeType runs
// out of it.

bool renderGlyphs(const std::vector<FontBytes>& fonts, const GlyphSizing& sizing,
                  const std::vector<uint32_t>& codes, int32_t workers, const Progress* progress,
                  std::vector<GlyphBitmap>& glyphs, std::vector<uint32_t>& missing, std::string& error,
                  OpenFonts* opened = nullptr, std::vector<std::string>* refused = nullptr);
// Renders codes (in the given order) on `workers` threads (0: one per core;
// small sets take one), the calling thread among them, each with its own
// FreeType library and faces; the calling thread uses `opened` (from
// checkFonts with the same fonts and sizing) when given, and the others
// then read a font opened by path from the bytes it maps. Each glyph is
// loaded once and rendered then. glyphs gets the rendered characters in the
// order of codes, missing the ones no font has; the result is the same
// whatever the number of workers. progress (called on the calling thread
// only) counts characters done.
// A glyph FreeType will not render is left out of both glyphs and missing
// and named in refused, when given, in the order of codes, with its font
// and FreeType's error: "FONT: U+4E25: FreeType cannot render it: raster
// overflow"; so are a colour glyph whose colour table FreeType refuses
// ("FONT: U+1F600: FreeType refuses its colour glyph") and a distance
// field glyph without an outline FreeType can give or decompose ("FONT:
// U+XXXX has no outline ...").
// False with error for a font that cannot be opened, and "not enough
// memory (...)" when memory runs out, FreeType's own out-of-memory
// included. The number of workers, when not given, follows glyphCost.

std::string codePointName(uint32_t code);
// "U+0041", the way characters are named in messages.
