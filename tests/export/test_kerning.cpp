// Kerning pairs against HarfBuzz shaping done here pair by pair over the
// whole character set, against FreeType's own reading of the `kern` table,
// and on fonts without kerning or with damaged kerning tables.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <hb-ot.h>
#include <hb.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "export/kerning.h"

namespace {

// Checks computed kerning pairs against independent readings of the same font. shapedPairs gives
// the main reference by shaping characters alone and in pairs with HarfBuzz, and firstDifference
// compares the two lists position by position, so both must be in the same order. Other tests
// compare with FreeType's unscaled table values and its linear advances. Fonts that lack a table,
// or have a broken one, are made by patching bytes of a real font at offsets found through its
// table directory, then passed on in memory or through a TempFile.
const std::string kFonts = "/usr/share/fonts/truetype/";
const std::string kSans = kFonts + "dejavu/DejaVuSans.ttf";

// Both ends of a span are included: {32, 126} gives 95 codes. Spans are joined in the order given,
// without sorting or removing duplicates.
std::vector<uint32_t> range(std::vector<std::pair<uint32_t, uint32_t>> spans) {
    std::vector<uint32_t> out;
    for (auto [a, b] : spans)
        for (uint32_t c = a; c <= b; ++c) out.push_back(c);
    return out;
}
const std::vector<uint32_t> kAscii = range({{32, 126}});
const std::vector<uint32_t> kLatin1Cyrillic = range({{32, 126}, {160, 255}, {0x400, 0x4FF}});
// Right-to-left runs, and Arabic letters that join into other glyphs.
const std::vector<uint32_t> kLatinHebrewArabic = range({{'A', 'Z'}, {'.', '.'}, {0x5D0, 0x5EA}, {0x621, 0x64A}});

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Font files store numbers with the high byte first. The cast to uint8_t matters where char is
// signed: a byte of 0x80 or more would otherwise be sign-extended and spoil the higher bits. There
// is no bounds check, so at + 3 must lie inside s.
uint32_t be32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
    return v;
}
uint16_t be16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) << 8 | static_cast<uint8_t>(s[at + 1]));
}
// Overwrites two bytes in place, so the length of the font and every other offset in it stay as
// they were.
void put16(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v >> 8);
    s[at + 1] = static_cast<char>(v & 255);
}

// The table directory record of tag in a single-face font file.
struct TableRecord {
    size_t record = 0, offset = 0, length = 0;
};
// The directory starts at byte 12 with 16 bytes per table: tag, checksum, offset, length. The
// third record is therefore at 44, its offset field at 52 and its length at 56. A missing tag
// gives all zeros, which cannot be a real record because none starts before 12.
TableRecord findTable(const std::string& font, const char* tag) {
    const uint16_t count = be16(font, 4);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 12 + 16 * i;
        if (font.compare(at, 4, tag) == 0) return {at, be32(font, at + 8), be32(font, at + 12)};
    }
    return {};
}

// Owns a file on disk for as long as the object lives. It must not be copied, since the copy's
// destructor would remove the file that the original still names.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& bytes) {
        char name[] = "/tmp/bfm-kerning-XXXXXX";
        const int fd = mkstemp(name);
        // mkstemp writes the chosen name over the X's, so the path can be taken only after the
        // call.
        path = name;
        if (fd >= 0) {
            EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            close(fd);
        }
    }
    ~TempFile() { std::remove(path.c_str()); }
};

// DejaVu Sans with its GPOS table renamed, so that only the old kern table
// is left to kern with.
std::string kernTableOnly() {
    std::string font = readFile(kSans);
    const TableRecord gpos = findTable(font, "GPOS");
    // The new tag has the same four-byte length, so nothing in the file moves. Readers looking up
    // GPOS no longer find it, although its data is still there.
    if (gpos.record != 0) font.replace(gpos.record, 4, "XPOS");
    return font;
}

// Which of GPOS and kern FreeType finds in a font file.
struct Tables {
    bool gpos, kern;
};
Tables tablesOf(const std::string& path) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    Tables t{false, false};
    if (FT_Init_FreeType(&lib) != 0) return t;
    if (FT_New_Face(lib, path.c_str(), 0, &face) == 0) {
        FT_ULong length = 0;
        // With no buffer and a length of 0, FreeType just reports the table's size. The length is
        // reset before the second call because a nonzero value would ask for that many bytes
        // instead.
        t.gpos = FT_Load_Sfnt_Table(face, TTAG_GPOS, 0, nullptr, &length) == 0 && length > 0;
        length = 0;
        t.kern = FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &length) == 0 && length > 0;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return t;
}

// Every ordered pair of codes shaped with hb_shape, each code alone and the
// two together: the sum of the x advances together minus alone, in whole
// pixels (nearest, ties to even), for pairs that keep their two glyphs.
std::vector<KerningPair> shapedPairs(const std::string& fontBytes, int32_t scale, const std::vector<uint32_t>& codes) {
    // READONLY mode makes no copy, so fontBytes has to outlive the blob and the face and font
    // built on it.
    hb_blob_t* blob = hb_blob_create(fontBytes.data(), static_cast<unsigned>(fontBytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_font_set_scale(font, scale, scale);
    // The pixel size is the scale rounded to whole pixels: 939 gives 971 >> 6 = 15, though the
    // scale itself stands for 14.67.
    hb_font_set_ppem(font, static_cast<unsigned>((scale + 32) >> 6), static_cast<unsigned>((scale + 32) >> 6));
    hb_feature_t features[5];
    const char* names[] = {"-liga", "-clig", "-dlig", "-calt", "-rlig"};
    // Ligatures and contextual forms are switched off, as they could merge the pair or swap its
    // glyphs, and the advances would then differ for reasons other than kerning.
    for (int i = 0; i < 5; ++i) hb_feature_from_string(names[i], -1, &features[i]);
    hb_buffer_t* buf = hb_buffer_create();
    auto shape = [&](std::vector<uint32_t> s) {
        hb_buffer_reset(buf);
        hb_buffer_add_utf32(buf, s.data(), static_cast<int>(s.size()), 0, static_cast<int>(s.size()));
        // Resetting the buffer clears script, direction and language, so they are guessed anew
        // from the text of each call.
        hb_buffer_guess_segment_properties(buf);
        hb_shape(font, buf, features, 5);
    };
    struct Alone {
        hb_codepoint_t glyph;
        int32_t advance;
    };
    std::map<uint32_t, Alone> alone;
    for (uint32_t c : codes) {
        hb_codepoint_t g;
        // Characters the font does not map are left out here and so never enter a pair.
        if (!hb_font_get_nominal_glyph(font, c, &g)) continue;
        shape({c});
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
        // The values are copied out of the buffer, because the next call to shape replaces its
        // contents. The map also drops repeated codes and sorts them, which gives the output its
        // order.
        if (n == 1) alone[c] = {info[0].codepoint, hb_buffer_get_glyph_positions(buf, nullptr)[0].x_advance};
    }
    std::vector<KerningPair> out;
    for (const auto& [a, ga] : alone)
        for (const auto& [b, gb] : alone) {
            shape({a, b});
            unsigned n = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
            if (n != 2) continue;
            // Right-to-left text comes out in visual order, so the first character's glyph may be
            // at index 1. The cluster, here the character's position in the input, tells which is
            // which.
            const unsigned first = info[0].cluster == 0 ? 0 : 1;
            // A pair counts only if both characters kept the glyph they have alone. Arabic letters
            // that join take other glyphs and are skipped here.
            if (info[first].cluster != 0 || info[1 - first].cluster != 1 || info[first].codepoint != ga.glyph ||
                info[1 - first].codepoint != gb.glyph)
                continue;
            // Kerning may be put on either glyph or split between them. Summing both advances
            // gives the whole amount in every one of these cases.
            const int64_t delta = int64_t{pos[0].x_advance} + pos[1].x_advance - ga.advance - gb.advance;
            // Ties go to the even number: -96 / 64 = -1.5 becomes -2, while -32 / 64 = -0.5
            // becomes 0 and the pair is dropped.
            const int32_t amount = static_cast<int32_t>(std::nearbyint(delta / 64.0));
            if (amount != 0) out.push_back({a, b, amount});
        }
    hb_buffer_destroy(buf);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return out;
}

// Accepts an index past the end, so that firstDifference can describe a position that just one of
// the lists has.
std::string describe(const std::vector<KerningPair>& pairs, size_t at) {
    if (at >= pairs.size()) return "(end)";
    const KerningPair& p = pairs[at];
    return std::to_string(p.first) + "," + std::to_string(p.second) + ": " + std::to_string(p.amount);
}

// The first difference between two pair lists, or "" when they agree.
std::string firstDifference(const std::vector<KerningPair>& got, const std::vector<KerningPair>& want) {
    // Runs to the end of the longer list, so a missing tail counts as a difference. The size
    // checks come first in the condition and keep the indexing within bounds.
    for (size_t i = 0; i < std::max(got.size(), want.size()); ++i)
        if (i >= got.size() || i >= want.size() || got[i].first != want[i].first ||
            got[i].second != want[i].second || got[i].amount != want[i].amount)
            return "pair " + std::to_string(i) + ": got " + describe(got, i) + ", shaping gives " + describe(want, i);
    return "";
}

// Gives 0 for a pair that is not listed, which fits lists that leave out zero amounts. Meant for
// ASCII: where char is signed, a higher value would become a huge code.
int32_t amountOf(const std::vector<KerningPair>& pairs, char a, char b) {
    for (const KerningPair& p : pairs)
        if (p.first == static_cast<uint32_t>(a) && p.second == static_cast<uint32_t>(b)) return p.amount;
    return 0;
}

KerningRequest request(int32_t scale, const std::vector<uint32_t>& codes, int32_t workers = 0) {
    KerningRequest r;
    r.scale = scale;
    r.codePoints = codes;
    r.workers = workers;
    return r;
}

// ---- GPOS fonts --------------------------------------------------------------

struct ShapingCase {
    const char* font;
    int32_t scale;  // 26.6
    const std::vector<uint32_t>* codes;
};

TEST(Kerning, EveryPairAsShapingGivesIt) {
    const ShapingCase cases[] = {
        {"dejavu/DejaVuSans.ttf", 32 * 64, &kAscii},
        {"dejavu/DejaVuSans.ttf", 32 * 64, &kLatin1Cyrillic},
        {"dejavu/DejaVuSerif-Bold.ttf", 939, &kAscii},  // 11 pt at 96 dpi, not a whole pixel size
        {"dejavu/DejaVuSans-ExtraLight.ttf", 16 * 64, &kLatin1Cyrillic},
        {"dejavu/DejaVuSans.ttf", 24 * 64, &kLatinHebrewArabic},
    };
    for (const ShapingCase& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " at " + std::to_string(c.scale) + "/64 px, " +
                     std::to_string(c.codes->size()) + " characters");
        const std::string path = kFonts + c.font;
        const std::vector<KerningPair> want = shapedPairs(readFile(path), c.scale, *c.codes);
        // Two empty lists would agree, so the reference must hold pairs for the comparison to mean
        // anything.
        ASSERT_FALSE(want.empty());
        const KerningResult got = computeKerning(path, request(c.scale, *c.codes));
        EXPECT_FALSE(got.damaged);
        EXPECT_EQ(got.warning, "");
        EXPECT_EQ(firstDifference(got.pairs, want), "");
        // One worker or several: the same pairs.
        EXPECT_EQ(firstDifference(computeKerning(path, request(c.scale, *c.codes, 1)).pairs, want), "");
    }
}

TEST(Kerning, DejaVuSansAt32PixelsKernsAVToAndLTTighter) {
    const KerningResult r = computeKerning(kSans, request(32 * 64, kAscii));
    for (const char* pair : {"AV", "To", "LT"}) {
        SCOPED_TRACE(pair);
        EXPECT_LT(amountOf(r.pairs, pair[0], pair[1]), 0);
    }
}

TEST(Kerning, CodesGivenTwiceOrUnmappedAreKernedOnce) {
    // U+E000 is not in DejaVu Sans; past 0x10FFFF is no character.
    const std::vector<uint32_t> codes = {'V', 'A', 0xE000, 'A', 0x110000, 'V'};
    const KerningResult r = computeKerning(kSans, request(32 * 64, codes));
    // The reference gets the two mapped letters once each, so repeated pairs in the result would
    // show as a difference.
    const std::vector<KerningPair> want = shapedPairs(readFile(kSans), 32 * 64, {'A', 'V'});
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(firstDifference(r.pairs, want), "");
}

// kerningScale is the em FreeType renders at: HarfBuzz's advances at that
// scale are FreeType's unhinted advances (linearHoriAdvance, 16.16 pixels).
TEST(Kerning, ScaleOfAFaceIsTheEmFreeTypeRendersAt) {
    struct Case {
        const char* font;
        int32_t pixels, points, dpi;  // FT_Set_Pixel_Sizes(pixels), or FT_Set_Char_Size(points, dpi)
    };
    const Case cases[] = {
        {"dejavu/DejaVuSans.ttf", 32, 0, 0}, {"dejavu/DejaVuSans.ttf", 0, 12, 96},
        {"dejavu/DejaVuSans.ttf", 0, 11, 96}, {"dejavu/DejaVuSerif-Bold.ttf", 0, 10, 75},
        {"blankenburg/Blankenburg_UNZ1A.ttf", 0, 11, 96},
    };
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.pixels) + " px / " + std::to_string(c.points) +
                     " pt at " + std::to_string(c.dpi) + " dpi");
        const std::string path = kFonts + c.font;
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0);
        // A pixel size of 0 in the table selects the point size, which FreeType takes in 1/64
        // point. Sizing has to come before kerningScale, which is asked about the face at that
        // size.
        const FT_Error sized = c.pixels > 0 ? FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(c.pixels))
                                            : FT_Set_Char_Size(face, 0, c.points * 64, static_cast<FT_UInt>(c.dpi),
                                                               static_cast<FT_UInt>(c.dpi));
        ASSERT_EQ(sized, 0);
        const int32_t scale = kerningScale(face);
        if (c.pixels > 0) {
            // A whole pixel size gives an exact scale, 32 * 64 = 2048. The sizes in points are
            // judged by the advances below alone.
            EXPECT_EQ(scale, c.pixels * 64);
        }
        const std::string bytes = readFile(path);
        hb_blob_t* blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        hb_face_t* hbFace = hb_face_create(blob, 0);
        hb_font_t* font = hb_font_create(hbFace);
        hb_font_set_scale(font, scale, scale);
        for (const char ch : std::string("AWmi.")) {
            hb_codepoint_t glyph = 0;
            ASSERT_TRUE(hb_font_get_nominal_glyph(font, static_cast<uint8_t>(ch), &glyph));
            ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT), 0);
            // Dividing 16.16 pixels by 1024 gives 1/64 pixels, as 65536 / 1024 = 64. The tolerance
            // of 1.0 is thus a 64th of a pixel, for rounding on either side.
            EXPECT_NEAR(hb_font_get_glyph_h_advance(font, glyph), face->glyph->linearHoriAdvance / 1024.0, 1.0) << ch;
        }
        hb_font_destroy(font);
        hb_face_destroy(hbFace);
        hb_blob_destroy(blob);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
}

// ---- the old kern table --------------------------------------------------------

TEST(Kerning, KernTableOnlyFontGivesTheTableValuesWhole) {
    const TempFile file(kernTableOnly());
    const Tables tables = tablesOf(file.path);
    // Makes sure the patched font is what the test needs: with GPOS still readable, the pairs
    // could come from there.
    ASSERT_FALSE(tables.gpos);
    ASSERT_TRUE(tables.kern);
    const int32_t scale = 32 * 64;
    const KerningResult r = computeKerning(file.path, request(scale, kAscii));
    EXPECT_FALSE(r.damaged);
    EXPECT_EQ(firstDifference(r.pairs, shapedPairs(readFile(file.path), scale, kAscii)), "");
    for (const char* pair : {"AV", "To", "LT"}) EXPECT_LT(amountOf(r.pairs, pair[0], pair[1]), 0) << pair;

    // FreeType reads the kern table on its own: every value whose pixel
    // rounding is clear must come out whole (HarfBuzz splits it between the
    // two glyphs; half of it would be wrong).
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, file.path.c_str(), 0, &face), 0);
    int checked = 0;
    for (uint32_t a : kAscii)
        for (uint32_t b : kAscii) {
            FT_Vector k{0, 0};
            // Unscaled values are in font units. A pair the table lacks gives 0, and the check
            // below then requires that the result has no amount for it either.
            ASSERT_EQ(FT_Get_Kerning(face, FT_Get_Char_Index(face, a), FT_Get_Char_Index(face, b), FT_KERNING_UNSCALED, &k), 0);
            // Font units to pixels: at 32 pixels and 2048 units to the em, 128 units are 128 * 32
            // / 2048 = 2 pixels.
            const double px = double(k.x) * scale / 64.0 / face->units_per_EM;
            // For example, 1.48 is 0.02 from a tie, below 1/32 = 0.031, and is skipped: a small
            // rounding difference in scaling could push it to either side.
            if (std::fabs(std::fabs(px - std::trunc(px)) - 0.5) < 1.0 / 32) continue;  // too near a tie
            EXPECT_EQ(amountOf(r.pairs, static_cast<char>(a), static_cast<char>(b)), std::nearbyint(px))
                << a << "," << b << ": " << k.x << " units";
            // Counts nonzero table values alone, so that the total below shows real kerning was
            // compared and not just pairs of zeros.
            checked += k.x != 0;
        }
    EXPECT_GT(checked, 100);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

// DejaVu Sans with the kern feature of Latin renamed (the other scripts share
// another one): GPOS still has a kern feature, but Latin pairs kern through
// the kern table, which HarfBuzz falls back to where a script has none.
TEST(Kerning, ScriptsWithoutGposKernFallBackToTheKernTable) {
    std::string font = readFile(kSans);
    // The GPOS header keeps the offset of its feature list at byte 6, counted from the start of
    // the table.
    const size_t gpos = findTable(font, "GPOS").offset, features = gpos + be16(font, gpos + 6);
    // The list is a two-byte count followed by six-byte records that begin with their tag, so 2 +
    // 6 is the second record. The assertion stops the test if a different DejaVu version has
    // another feature there.
    ASSERT_EQ(font.compare(features + 2 + 6, 4, "kern"), 0);
    font.replace(features + 2 + 6, 4, "xern");
    const TempFile file(font);
    {
        // The fixture: Latin has lost its kern feature, Cyrillic has kept its own.
        hb_blob_t* blob = hb_blob_create_from_file(file.path.c_str());
        hb_face_t* face = hb_face_create(blob, 0);
        for (const auto& [script, kerned] : {std::pair{"cyrl", true}, {"latn", false}}) {
            unsigned index = 0, feature = 0;
            ASSERT_TRUE(hb_ot_layout_table_find_script(face, HB_OT_TAG_GPOS, hb_tag_from_string(script, 4), &index));
            EXPECT_EQ(hb_ot_layout_language_find_feature(face, HB_OT_TAG_GPOS, index, HB_OT_LAYOUT_DEFAULT_LANGUAGE_INDEX,
                                                         HB_TAG('k', 'e', 'r', 'n'), &feature) != 0,
                      kerned)
                << script;
        }
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    const std::vector<KerningPair> want = shapedPairs(font, 32 * 64, kLatin1Cyrillic);
    const KerningResult r = computeKerning(file.path, request(32 * 64, kLatin1Cyrillic));
    EXPECT_EQ(firstDifference(r.pairs, want), "");
    for (const char* pair : {"AV", "To", "LT"}) EXPECT_LT(amountOf(r.pairs, pair[0], pair[1]), 0) << pair;
}

// ---- fonts without kerning ------------------------------------------------------

TEST(Kerning, FontsWithoutKerningGiveNone) {
    for (const char* name : {"dejavu/DejaVuSansMono.ttf", "blankenburg/Blankenburg_UNZ1A.ttf"}) {
        SCOPED_TRACE(name);
        const std::string path = kFonts + name;
        // With no kern table either, there is nothing to fall back to, and an empty result is the
        // right one.
        ASSERT_FALSE(tablesOf(path).kern);
        const KerningResult r = computeKerning(path, request(32 * 64, kLatin1Cyrillic));
        EXPECT_TRUE(r.pairs.empty());
        EXPECT_FALSE(r.damaged);
        EXPECT_EQ(r.warning, "");
    }
}

TEST(Kerning, WhatIsNoFontGivesAWarningAndNoPairs) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Forty bytes hold the 12-byte header, one whole directory record and part of the next, but no
    // table data.
    const Case cases[] = {{"empty", ""}, {"text", std::string(5000, 'x')}, {"cut font", readFile(kSans).substr(0, 40)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KerningResult r = computeKerningFromBytes(c.bytes, request(32 * 64, kAscii));
        EXPECT_TRUE(r.pairs.empty());
        // damaged is kept for kerning tables that are broken in a readable font. Input that is no
        // font at all gives just the warning.
        EXPECT_FALSE(r.damaged);
        EXPECT_NE(r.warning, "");
    }
    const KerningResult missing = computeKerning("/nonexistent/font.ttf", request(32 * 64, kAscii));
    EXPECT_TRUE(missing.pairs.empty());
    EXPECT_NE(missing.warning, "");
}

// ---- damaged kerning tables -----------------------------------------------------

// The offset in font of the first kern-feature lookup's record in GPOS.
size_t kernLookup(const std::string& font) {
    hb_blob_t* blob = hb_blob_create(font.data(), static_cast<unsigned>(font.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_set_t* lookups = hb_set_create();
    // The list of features ends with HB_TAG_NONE. The two null arguments before it mean all
    // scripts and all languages.
    const hb_tag_t kern[] = {HB_TAG('k', 'e', 'r', 'n'), HB_TAG_NONE};
    hb_ot_layout_collect_lookups(face, HB_OT_TAG_GPOS, nullptr, nullptr, kern, lookups);
    // The lowest index is a valid one only if the font has a kern lookup, so this must be given
    // the font before it is damaged.
    const hb_codepoint_t index = hb_set_get_min(lookups);
    hb_set_destroy(lookups);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    const size_t gpos = findTable(font, "GPOS").offset, list = gpos + be16(font, gpos + 8);
    // The lookup list starts with a two-byte count, then two-byte offsets measured from the list
    // itself: the offset for index 3 is at list + 8.
    return list + be16(font, list + 2 + 2 * index);
}

TEST(Kerning, DamagedKerningTablesGiveNoPairsAndAWarning) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    {
        std::string f = readFile(kSans);
        const size_t lookup = kernLookup(f);
        // A lookup begins with its type, its flags and then the subtable count, two bytes each.
        put16(f, lookup + 4, 0xFFFF);  // subtable count past the table's end
        cases.push_back({"kern lookup with too many subtables", f});
    }
    {
        std::string f = readFile(kSans);
        const size_t lookup = kernLookup(f), sub = lookup + be16(f, lookup + 6);
        // Through an extension lookup when there is one.
        const size_t pair = be16(f, lookup) == 9 ? sub + be32(f, sub + 4) : sub;
        put16(f, pair + 2, 0xFFF0);  // coverage far past the end
        cases.push_back({"pair subtable with its coverage outside", f});
    }
    {
        std::string f = readFile(kSans);
        const TableRecord gpos = findTable(f, "GPOS");
        // Sets the length field of the directory record, high byte first. Six bytes end before the
        // feature and lookup list offsets at 6 and 8, so the header itself is incomplete.
        for (size_t i = 0; i < 4; ++i) f[gpos.record + 12 + i] = i == 3 ? 6 : 0;  // 6 bytes long
        cases.push_back({"GPOS cut to its first bytes", f});
    }
    {
        std::string f = kernTableOnly();
        const TableRecord kern = findTable(f, "kern");
        // The kern table has a four-byte header, and the pair count is at byte 6 of the first
        // subtable.
        put16(f, kern.offset + 4 + 6, 0xFFFF);  // pairs past the end
        cases.push_back({"kern table with too many pairs", f});
    }
    {
        std::string f = kernTableOnly();
        const TableRecord kern = findTable(f, "kern");
        put16(f, kern.offset + 2, 0x4000);  // more subtables than there are
        cases.push_back({"kern table with too many subtables", f});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KerningResult r = computeKerningFromBytes(c.bytes, request(32 * 64, kLatin1Cyrillic));
        // The fonts with a damaged GPOS still contain their kern table, yet no pairs may come from
        // it: damage empties the result and does not lead to the fallback.
        EXPECT_TRUE(r.pairs.empty());
        EXPECT_TRUE(r.damaged);
        EXPECT_NE(r.warning, "");
    }
}

}  // namespace
