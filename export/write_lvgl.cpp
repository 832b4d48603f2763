// The LVGL font: character maps, kerning values, the glyph fields' limits
// and the two files' text.
#include "export/write_lvgl.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_map>

#include "export/c_text.h"
#include "export/glyph_box.h"
#include "export/lvgl_compress.h"

namespace {

constexpr int64_t kMapBytes = 20;       // an lv_font_fmt_txt_cmap_t on a 32-bit controller
constexpr int64_t kListedCodeBytes = 2; // one uint16_t of a sparse map's list
constexpr uint32_t kMaxRange = 65535;   // range_length and the list's offsets are 16 bits
constexpr size_t kMaxMaps = 511;        // cmap_num is 9 bits
constexpr size_t kMaxGlyphs = 65535;    // glyph ids are 16 bits

struct Run {
    size_t first, count;  // indices into the codes
};

// Runs of consecutive codes, none longer than a range can be.
std::vector<Run> consecutiveRuns(const std::vector<uint32_t>& codes) {
    // Codes 32, 33, 34, 40 give the runs {0, 3} and {3, 1}. A run that reaches 65535 codes is cut,
    // and the next code starts a new one even though it follows on.
    std::vector<Run> runs;
    for (size_t i = 0; i < codes.size(); ++i) {
        // A non-empty runs means i is at least 1, so codes[i - 1] exists.
        if (!runs.empty() && codes[i] == codes[i - 1] + 1 && runs.back().count < kMaxRange) {
            ++runs.back().count;
        } else {
            runs.push_back(Run{i, 1});
        }
    }
    return runs;
}

// Builds one map over the runs from..to, both included. Codes 32, 33, 40 as two runs give range
// start 32, length 9, first glyph id 1 and offsets 0, 1, 8. The caller must keep the span within
// kMaxRange, or the 16-bit offsets would wrap.
LvglCmap mapOf(const std::vector<uint32_t>& codes, const std::vector<Run>& runs, size_t from, size_t to) {
    LvglCmap m;
    const size_t first = runs[from].first, last = runs[to].first + runs[to].count - 1;
    m.rangeStart = codes[first];
    m.rangeLength = codes[last] - codes[first] + 1;
    // Glyph id 0 stands for no glyph, so the code at index i has id i + 1.
    m.glyphIdStart = static_cast<uint32_t>(first + 1);
    // A single run has no gaps, so start and length describe it fully and no list is needed.
    m.sparse = from != to;
    if (m.sparse) {
        for (size_t i = first; i <= last; ++i) m.offsets.push_back(static_cast<uint16_t>(codes[i] - codes[first]));
    }
    return m;
}

std::string num(int64_t v) { return std::to_string(v); }

}  // namespace

// A shortest-cost pass over the runs: best is filled left to right, from remembers each choice,
// and the maps are read back from the end. For codes 32, 33, 40 two FORMAT0 maps cost 40 bytes,
// while one sparse map costs 20 + 3 * 2 = 26 and wins.
std::vector<LvglCmap> lvglCmaps(const std::vector<uint32_t>& codes) {
    const std::vector<Run> runs = consecutiveRuns(codes);
    const size_t n = runs.size();
    auto lastCode = [&](size_t r) { return codes[runs[r].first + runs[r].count - 1]; };
    // best[r]: the fewest bytes for runs 0..r-1; from[r]: where the last map
    // of that choice starts. A map over runs l..r costs kMapBytes as one
    // FORMAT0 map when l == r, and kMapBytes plus its listed codes when
    // sparse; the candidates for l are kept in a deque, cheapest first.
    std::vector<int64_t> best(n + 1, 0);
    std::vector<size_t> from(n + 1, 0), listed(n + 1, 0);  // listed[r]: codes in runs 0..r-1
    for (size_t r = 0; r < n; ++r) listed[r + 1] = listed[r] + runs[r].count;
    std::deque<size_t> candidates;
    // A sparse map over l..r costs best[l] + 20 + 2 * (listed[r + 1] - listed[l]). Only the part
    // that depends on l is kept here, so candidates compare the same way for every later r.
    auto key = [&](size_t l) { return best[l] - kListedCodeBytes * static_cast<int64_t>(listed[l]); };
    for (size_t r = 0; r < n; ++r) {
        while (!candidates.empty() && key(candidates.back()) >= key(r)) candidates.pop_back();
        // The candidates just dropped from the back cost no less than r and start earlier, so they
        // would also leave the range sooner and could never win again. key(r) needs best[r], which
        // the previous round has set.
        candidates.push_back(r);
        while (lastCode(r) - codes[runs[candidates.front()].first] >= kMaxRange) candidates.pop_front();
        // The deque still holds at least r here: one run spans at most 65534 from first to last
        // code, so r itself is not dropped from the front.
        best[r + 1] = best[r] + kMapBytes;
        from[r + 1] = r;
        const size_t l = candidates.front();
        const int64_t sparse = key(l) + kMapBytes + kListedCodeBytes * static_cast<int64_t>(listed[r + 1]);
        // The single run was already priced as FORMAT0, hence l < r. On equal cost the strict
        // comparison keeps the FORMAT0 map: two runs with 10 codes in all cost 40 bytes either
        // way.
        if (l < r && sparse < best[r + 1]) {
            best[r + 1] = sparse;
            from[r + 1] = l;
        }
    }
    std::vector<LvglCmap> maps;
    // from[r] is below r, so the walk ends at 0; inserting at the front restores ascending order.
    // No codes give no maps.
    for (size_t r = n; r > 0; r = from[r]) maps.insert(maps.begin(), mapOf(codes, runs, from[r], r - 1));
    if (maps.size() <= kMaxMaps) return maps;
    // Too many maps for LVGL's count: every map as wide as a range reaches.
    maps.clear();
    // Each map takes in whole runs until the next one would pass the range, so any two
    // neighbouring maps together span more than 65,535 codes. Byte cost is ignored here.
    for (size_t l = 0; l < n;) {
        size_t r = l;
        while (r + 1 < n && lastCode(r + 1) - codes[runs[l].first] < kMaxRange) ++r;
        maps.push_back(mapOf(codes, runs, l, r));
        l = r + 1;
    }
    return maps;
}

bool lvglKerningValues(const std::vector<BmKerning>& kernings, uint16_t& scale, std::vector<int8_t>& values) {
    // Scale 16 << shift: a stored value is the amount in sixteenths >> shift.
    for (int shift = 0; shift <= 11; ++shift) {
        // Each scale starts afresh, since an earlier one may have stopped part-way through the
        // list.
        values.clear();
        for (const BmKerning& k : kernings) {
            // An amount of -20 gives -320, then -160, then -80, which fits at shift 2; the scale
            // is 64, and -80 * 64 >> 4 is -320 sixteenths, or -20 pixels again. Larger amounts may
            // be rounded: 129 pixels is stored as 64 at scale 512, which is 128 pixels.
            const double stored = std::nearbyint(static_cast<double>(k.amount) * 16 / static_cast<double>(1 << shift));
            if (stored < -128 || stored > 127) break;
            values.push_back(static_cast<int8_t>(stored));
        }
        // A value out of range left the list short, so equal sizes mean that every amount fitted.
        // An empty list passes at once with scale 16.
        if (values.size() == kernings.size()) {
            // The last shift gives 32768, the highest power of two a uint16_t holds.
            scale = static_cast<uint16_t>(16 << shift);
            return true;
        }
    }
    return false;
}

namespace {

// The glyph fields' widths: the default bitfields, or the large form.
struct FieldLimits {
    // 64-bit limits hold the full uint32_t range and allow comparison without overflow. advance16
    // is in sixteenths of a pixel, the others in bytes or whole pixels.
    int64_t bitmapIndex, advance16, box, offsetLow, offsetHigh;
};
// The 12-bit advance allows 4095 sixteenths, so 255 pixels (4080) fit and 256 (4096) do not.
constexpr FieldLimits kDefaultFields{(1 << 20) - 1, (1 << 12) - 1, 255, -128, 127};
constexpr FieldLimits kLargeFields{std::numeric_limits<uint32_t>::max(), std::numeric_limits<uint32_t>::max(),
                                   65535, -32768, 32767};

// Why a glyph does not fit its description's fields, or "".
std::string fieldProblem(const BmChar& c, uint64_t bitmapIndex, int32_t ofsY, const FieldLimits& f, bool large) {
    const std::string who = "U+" + hexCode(c.id) + ": ";
    const std::string hint = large ? "" : " (--lvgl-large takes more)";
    // Only the start of the pixels is stored, so a glyph may begin at the last reachable byte and
    // run on past it.
    if (bitmapIndex > static_cast<uint64_t>(f.bitmapIndex))
        return who + "its pixels start past the " + (large ? "4 GiB" : "1 MiB") + " an LVGL glyph reaches" + hint;
    // The advance is widened before the multiplication, which could overflow in 32 bits.
    if (c.xadvance < 0 || static_cast<int64_t>(c.xadvance) * 16 > f.advance16)
        return who + "its advance of " + num(c.xadvance) + " px is past LVGL's " + num(f.advance16 / 16) + hint;
    if (c.width > f.box || c.height > f.box)
        return who + "its box of " + num(c.width) + "x" + num(c.height) + " is past LVGL's " + num(f.box) + hint;
    for (int32_t v : {c.xoffset, ofsY}) {
        if (v < f.offsetLow || v > f.offsetHigh)
            return who + "its offset of " + num(v) + " px is past LVGL's " + num(f.offsetLow) + ".." +
                   num(f.offsetHigh) + hint;
    }
    return "";
}

// The pixel values at bpp bits, rows top-down.
std::vector<uint8_t> quantise(std::vector<uint8_t> coverage, int bpp) {
    // Keeps the top bpp bits: coverage 200 becomes 12 at 4 bits and 1 at 1 bit, and 8 bits leave
    // it unchanged.
    for (uint8_t& v : coverage) v = static_cast<uint8_t>(v >> (8 - bpp));
    return coverage;
}

// The values packed from the high bit, rows back to back, padded to a byte.
void appendPacked(const std::vector<uint8_t>& values, int bpp, std::vector<uint8_t>& out) {
    // Counts the bits taken in the last byte. It starts at 0 for each call, so each glyph begins
    // on a new byte, as bitmap_index requires.
    int used = 0;
    for (uint8_t v : values) {
        if (used == 0) out.push_back(0);
        // bpp divides 8, so no value straddles two bytes. At 4 bits the values 10, 3, 15 become A3
        // F0.
        out.back() |= static_cast<uint8_t>(v << (8 - bpp - used));
        used = (used + bpp) & 7;
    }
}

const char* const kInclude =
    "#ifdef LV_LVGL_H_INCLUDE_SIMPLE\n"
    "#include \"lvgl.h\"\n"
    "#else\n"
    "#include \"lvgl/lvgl.h\"\n"
    "#endif\n";

}  // namespace

// Every check that can fail comes before source and header are touched, so a false return changes
// only error. glyphs must run parallel to font.chars, as it is indexed without a check.
bool writeLvglFont(const BmFont& font, const std::vector<GlyphBitmap>& glyphs, const LvglSettings& settings,
                   const std::string& name, std::string& header, std::string& source, std::string& error) {
    if (settings.bpp != 1 && settings.bpp != 2 && settings.bpp != 4 && settings.bpp != 8) {
        error = num(settings.bpp) + " bits per pixel: LVGL fonts take 1, 2, 4 or 8";
        return false;
    }
    if (settings.compress && settings.bpp != 2 && settings.bpp != 4) {
        error = "compressed pixels at " + num(settings.bpp) + " bits: LVGL decompresses 2 and 4";
        return false;
    }
    // Ids start at 1, so the 65535th glyph takes the last 16-bit id.
    if (font.chars.size() > kMaxGlyphs) {
        error = num(static_cast<int64_t>(font.chars.size())) + " glyphs: an LVGL font holds at most 65535";
        return false;
    }
    const std::string id = cVariableName(name), ID = upperCase(id);
    const FieldLimits& limits = settings.large ? kLargeFields : kDefaultFields;
    const int bpp = settings.bpp;

    // Pixels and descriptions.
    std::vector<uint8_t> bitmap;
    std::string dsc;
    for (size_t i = 0; i < font.chars.size(); ++i) {
        const BmChar& c = font.chars[i];
        // yoffset counts down from the top of the line, while LVGL wants the box's bottom edge
        // counted up from the baseline. Base 30, yoffset 10 and height 25 give -5: five rows hang
        // below the baseline.
        const int32_t ofsY = font.common.base - c.yoffset - c.height;
        // The bitmap's size before the glyph is appended is where its pixels will start.
        const std::string why = fieldProblem(c, bitmap.size(), ofsY, limits, settings.large);
        if (!why.empty()) {
            error = why;
            return false;
        }
        // The descriptions are collected apart because the source prints the whole bitmap array
        // before them.
        dsc += "    {.bitmap_index = " + num(static_cast<int64_t>(bitmap.size())) +
               ", .adv_w = " + num(static_cast<int64_t>(c.xadvance) * 16) + ", .box_w = " + num(c.width) +
               ", .box_h = " + num(c.height) + ", .ofs_x = " + num(c.xoffset) + ", .ofs_y = " + num(ofsY) +
               "}, /* U+" + hexCode(c.id) + " */\n";
        // A blank glyph such as a space keeps its description and advance but adds no pixels.
        if (c.width == 0 || c.height == 0) continue;
        const std::vector<uint8_t> values =
            quantise(glyphBox(c, glyphs[i], font.info.padding[0], font.info.padding[3]), bpp);
        if (settings.compress) appendLvglCompressed(values, c.width, c.height, bpp, bitmap);
        else appendPacked(values, bpp, bitmap);
    }
    // LVGL's bit reader looks one byte past the value it reads; the last
    // glyph gets that byte.
    bitmap.push_back(0);

    // Kerning between glyph ids (code order + 1).
    std::unordered_map<uint32_t, uint32_t> glyphId;
    for (size_t i = 0; i < font.chars.size(); ++i) glyphId[font.chars[i].id] = static_cast<uint32_t>(i + 1);
    std::vector<BmKerning> pairs;
    // Kernings are turned from codes into glyph ids. Nothing is sorted here: ids rise with the
    // codes, so a list ordered by left then right code stays in the order that LVGL's binary
    // search over the pairs needs.
    for (const BmKerning& k : font.kernings) {
        const auto a = glyphId.find(k.first), b = glyphId.find(k.second);
        // Pairs with a character the font lacks have no id, and zero amounts move nothing, so both
        // are dropped before they can affect the scale or the id width.
        if (a != glyphId.end() && b != glyphId.end() && k.amount != 0) pairs.push_back(BmKerning{a->second, b->second, k.amount});
    }
    uint16_t kernScale = 16;
    std::vector<int8_t> kernValues;
    if (!lvglKerningValues(pairs, kernScale, kernValues)) {
        error = "a kerning amount is past what LVGL's kerning scale reaches";
        return false;
    }
    // One id above 255 in a pair makes the whole id array 16-bit; glyph_ids_size must then say so,
    // or LVGL would read it with the wrong element width.
    bool wideIds = false;
    for (const BmKerning& k : pairs) wideIds = wideIds || k.first > 255 || k.second > 255;

    // The order of font.chars is kept, because lvglCmaps derives each glyph id from the code's
    // position.
    const std::vector<uint32_t> codes = [&] {
        std::vector<uint32_t> v;
        for (const BmChar& c : font.chars) v.push_back(c.id);
        return v;
    }();
    const std::vector<LvglCmap> maps = lvglCmaps(codes);

    std::string& s = source;
    s.clear();
    // A rough estimate that spares regrowth; the text may be longer or shorter.
    s.reserve(bitmap.size() * 6 + font.chars.size() * 120 + 8192);
    s += "/* " + id + ": " + commentText(font.info.face) + ", " + num(font.info.size) + " pixels per em, " +
         num(static_cast<int64_t>(font.chars.size())) + " glyphs, " + num(bpp) + " bit" + (bpp == 1 ? "" : "s") +
         " per pixel" + (settings.compress ? ", compressed" : "") +
         ", for LVGL 8 and 9. Made by bitmapfont-export.\n"
         " * Build this file with the project and use the font through " + id + ".h\n"
         " * (LV_FONT_DECLARE(" + id + ")).\n"
         " */\n";
    s += kInclude;
    s += "\n";
    // In a build with the default bitfields the larger values would not fit, so compilation is
    // stopped instead.
    if (settings.large) {
        s += "#if !LV_FONT_FMT_TXT_LARGE\n"
             "#error \"" + id + " needs LV_FONT_FMT_TXT_LARGE 1 in lv_conf.h\"\n"
             "#endif\n\n";
    }
    s += "#ifndef LV_ATTRIBUTE_LARGE_CONST\n"
         "#define LV_ATTRIBUTE_LARGE_CONST\n"
         "#endif\n"
         "\n"
         "static LV_ATTRIBUTE_LARGE_CONST const uint8_t " + id + "_glyph_bitmap[] = {\n";
    HexWriter hex(s);
    for (uint8_t b : bitmap) hex.byte(b);
    hex.lineEnd();
    // The entry for id 0 shifts the real glyphs to 1 and up, matching glyphIdStart and the kerning
    // ids.
    s += "};\n"
         "\n"
         "static const lv_font_fmt_txt_glyph_dsc_t " + id + "_glyph_dsc[] = {\n"
         "    {.bitmap_index = 0, .adv_w = 0, .box_w = 0, .box_h = 0, .ofs_x = 0, .ofs_y = 0}, /* id 0: none */\n";
    s += dsc;
    s += "};\n\n";

    for (size_t m = 0; m < maps.size(); ++m) {
        // Lists are numbered by map index, so the numbers may have gaps; the table of maps below
        // builds its references from the same index.
        if (!maps[m].sparse) continue;
        s += "static const uint16_t " + id + "_unicode_list_" + num(static_cast<int64_t>(m)) + "[] = {\n";
        std::string line = "   ";
        for (uint16_t o : maps[m].offsets) {
            line += " " + num(o) + ",";
            if (line.size() > 100) {
                s += line + "\n";
                line = "   ";
            }
        }
        // Each line starts as three spaces, so a longer one still holds entries to be written.
        if (line.size() > 3) s += line + "\n";
        s += "};\n\n";
    }
    // C has no empty initialised arrays, so without maps the table is left out and the font
    // description gets NULL.
    if (!maps.empty()) {
        s += "static const lv_font_fmt_txt_cmap_t " + id + "_cmaps[] = {\n";
        for (size_t m = 0; m < maps.size(); ++m) {
            const LvglCmap& c = maps[m];
            s += "    {.range_start = " + num(c.rangeStart) + ", .range_length = " + num(c.rangeLength) +
                 ", .glyph_id_start = " + num(c.glyphIdStart) + ",\n     .unicode_list = " +
                 (c.sparse ? id + "_unicode_list_" + num(static_cast<int64_t>(m)) : std::string("NULL")) +
                 ", .glyph_id_ofs_list = NULL, .list_length = " + num(static_cast<int64_t>(c.offsets.size())) +
                 ", .type = " + (c.sparse ? "LV_FONT_FMT_TXT_CMAP_SPARSE_TINY" : "LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY") +
                 "},\n";
        }
        s += "};\n\n";
    }

    if (!pairs.empty()) {
        s += std::string("static const ") + (wideIds ? "uint16_t " : "uint8_t ") + id +
             "_kern_pair_glyph_ids[] = {\n    /* left, right, sorted by left then right */\n";
        std::string line = "   ";
        for (const BmKerning& k : pairs) {
            line += " " + num(k.first) + ", " + num(k.second) + ",";
            if (line.size() > 100) {
                s += line + "\n";
                line = "   ";
            }
        }
        if (line.size() > 3) s += line + "\n";
        s += "};\n\n"
             "static const int8_t " + id + "_kern_pair_values[] = {\n";
        // Values follow the order of the pairs: value i belongs to the ids at 2i and 2i + 1.
        line = "   ";
        for (int8_t v : kernValues) {
            line += " " + num(v) + ",";
            if (line.size() > 100) {
                s += line + "\n";
                line = "   ";
            }
        }
        if (line.size() > 3) s += line + "\n";
        s += "};\n\n"
             "static const lv_font_fmt_txt_kern_pair_t " + id + "_kern_pairs = {\n"
             "    .glyph_ids = " + id + "_kern_pair_glyph_ids,\n"
             "    .values = " + id + "_kern_pair_values,\n"
             "    .pair_cnt = " + num(static_cast<int64_t>(pairs.size())) + ",\n"
             "    .glyph_ids_size = " + (wideIds ? "1" : "0") + "\n"
             "};\n\n";
    }

    // LVGL 8 writes to its glyph cache, so the cache is a separate variable reached by pointer and
    // the description can stay const. An undefined version macro counts as 0 and takes the
    // non-const branch. base_line is counted from the bottom of the line: height 40 and base 32
    // give 8. Underline values are clamped to the 8-bit fields.
    s += "#if LVGL_VERSION_MAJOR == 8\n"
         "static lv_font_fmt_txt_glyph_cache_t " + id + "_cache;\n"
         "#endif\n"
         "\n"
         "#if LVGL_VERSION_MAJOR >= 8\n"
         "static const lv_font_fmt_txt_dsc_t " + id + "_font_dsc = {\n"
         "#else\n"
         "static lv_font_fmt_txt_dsc_t " + id + "_font_dsc = {\n"
         "#endif\n"
         "    .glyph_bitmap = " + id + "_glyph_bitmap,\n"
         "    .glyph_dsc = " + id + "_glyph_dsc,\n"
         "    .cmaps = " + (maps.empty() ? std::string("NULL") : id + "_cmaps") + ",\n"
         "    .kern_dsc = " + (pairs.empty() ? std::string("NULL") : "&" + id + "_kern_pairs") + ",\n"
         "    .kern_scale = " + num(kernScale) + ",\n"
         "    .cmap_num = " + num(static_cast<int64_t>(maps.size())) + ",\n"
         "    .bpp = " + num(bpp) + ",\n"
         "    .kern_classes = 0,\n"
         "    .bitmap_format = " + (settings.compress ? "1" : "0") + ",\n"
         "#if LVGL_VERSION_MAJOR == 8\n"
         "    .cache = &" + id + "_cache,\n"
         "#endif\n"
         "};\n"
         "\n"
         "#if LVGL_VERSION_MAJOR >= 8\n"
         "const lv_font_t " + id + " = {\n"
         "#else\n"
         "lv_font_t " + id + " = {\n"
         "#endif\n"
         "    .get_glyph_dsc = lv_font_get_glyph_dsc_fmt_txt,\n"
         "    .get_glyph_bitmap = lv_font_get_bitmap_fmt_txt,\n"
         "    .line_height = " + num(font.common.lineHeight) + ",\n"
         "    .base_line = " + num(font.common.lineHeight - font.common.base) + ",\n"
         "    .subpx = LV_FONT_SUBPX_NONE,\n"
         "    .underline_position = " + num(std::clamp(settings.underlinePosition, -128, 127)) + ",\n"
         "    .underline_thickness = " + num(std::clamp(settings.underlineThickness, -128, 127)) + ",\n"
         "    .dsc = &" + id + "_font_dsc,\n"
         "};\n";

    // The C linkage block lets C++ code link to the font object, which is compiled as C.
    header = "/* " + id + ": the LVGL font of " + id + ".c. Made by bitmapfont-export. */\n"
             "#ifndef BITMAPFONT_" + ID + "_LVGL_H\n"
             "#define BITMAPFONT_" + ID + "_LVGL_H\n"
             "\n" + kInclude +
             "\n"
             "#ifdef __cplusplus\n"
             "extern \"C\" {\n"
             "#endif\n"
             "\n"
             "LV_FONT_DECLARE(" + id + ")\n"
             "\n"
             "#ifdef __cplusplus\n"
             "}\n"
             "#endif\n"
             "\n"
             "#endif\n";
    return true;
}
