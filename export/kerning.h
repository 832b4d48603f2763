// Kerning pairs of one font, as its own shaping applies them: HarfBuzz shapes
// each candidate pair of characters together and each character alone, with
// the font's default features except the ligature and contextual ones
// (-liga,-clig,-dlig,-calt,-rlig). Covers GPOS pair kerning and the old
// `kern` table. Plain data in, plain data out: computeKerning reads the font
// through HarfBuzz and touches no FreeType face, so the exporter's render
// workers and this module never share state.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

struct KerningPair {
    uint32_t first;   // code point drawn first (left in a left-to-right run)
    uint32_t second;  // code point drawn right after it
    int32_t amount;   // whole pixels added to the pen after first's xadvance
};

struct KerningResult {
    std::vector<KerningPair> pairs;  // sorted by (first, second); no amount 0
    // damaged: the font's kerning lookups or its `kern` table are damaged.
    // warning: one line for the user whenever no pairs could be computed
    // although the font may have some: damaged tables, a file that is no
    // OpenType or TrueType font, or more than 2^24 candidate pairs to
    // shape. pairs is then empty.
    bool damaged = false;
    std::string warning;
};

struct KerningRequest {
    // The em in 26.6 pixels that the glyphs are rendered at; HarfBuzz's scale
    // is set to exactly this value. kerningScale(face) gives it for a face
    // whose size is set: 64 x px after FT_Set_Pixel_Sizes(face, 0, px).
    int32_t scale = 32 * 64;
    int32_t faceIndex = 0;                // face of a collection (.ttc)
    std::vector<float> designCoords;      // a variable font's axis values, one per axis (none: default)
    std::vector<uint32_t> codePoints;     // the characters exported from this font
    int32_t workers = 0;                  // threads that shape; 0 = the machine's cores (at most 8)
};

int32_t kerningScale(FT_Face face);
// The em size in 26.6 pixels that face renders at, as set by
// FT_Set_Pixel_Sizes or FT_Set_Char_Size: FreeType rounds the em of many
// TrueType fonts to whole pixels (12 pt at 96 dpi is 16 px either way, 11 pt
// is 15 px, not 14.67), and this follows it. 0 for a face without a size.

KerningResult computeKerning(const std::string& fontPath, const KerningRequest& request);
// The pairs of every ordered pair of request.codePoints. amount is the sum
// of both glyphs' x advances shaped together minus the sum of their advances
// shaped alone, in 26.6 at HarfBuzz scale request.scale, rounded to the
// nearest whole pixel, ties to even. (For GPOS kerning this is the change of
// the first glyph's advance; HarfBuzz splits a `kern` table value between
// both glyphs, and the sum gives it back whole.) Left out: amount 0, pairs
// that shaping turns into other glyphs, characters the font does not map or
// that shape to more than one glyph alone. Only the pairs that the font's
// pair-positioning subtables (GPOS features kern, dist, curs) or its `kern`
// table name are shaped, so the cost follows the kerned pairs, not the
// square of the set; lookups of other kinds in those features make every
// pair of the glyphs they cover a candidate. The result does not depend on
// workers. Running out of memory throws std::bad_alloc, for the export
// to end on rather than to go on without pairs.

KerningResult computeKerningFromBytes(const std::string& fontBytes, const KerningRequest& request);
// The same for a font held in memory (the bytes of a font file).
