// Kerning through HarfBuzz. Sections:
//   raw table reading  - bounds-checked big-endian reads of the raw tables
//   damage checks      - the GPOS kerning lookups and the `kern` table walked
//                        far enough to know HarfBuzz reads what they say
//   candidates         - which character pairs can be kerned at all: the
//                        pairs that pair subtables and the kern table list
//   shaping            - each candidate pair shaped, spread over workers
#include "export/kerning.h"


#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>

#include "export/harfbuzz_calls.h"
#include "export/worker_pool.h"

namespace {

// ---- raw table reading ------------------------------------------------------

struct RawTable {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool has(size_t at, size_t n) const { return at <= size && n <= size - at; }
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(data[at] << 8 | data[at + 1]); }
    uint32_t u32(size_t at) const { return uint32_t{u16(at)} << 16 | u16(at + 2); }
};

// The table as stored in the file, before HarfBuzz's sanitizer sees it.
struct RawTableRef {
    hb_blob_t* blob;
    RawTable table;
    RawTableRef(hb_face_t* face, hb_tag_t tag) : blob(harfBuzz().hb_face_reference_table(face, tag)) {
        unsigned int length = 0;
        table.data = reinterpret_cast<const uint8_t*>(harfBuzz().hb_blob_get_data(blob, &length));
        table.size = table.data != nullptr ? length : 0;
    }
    ~RawTableRef() { harfBuzz().hb_blob_destroy(blob); }
    RawTableRef(const RawTableRef&) = delete;
    RawTableRef& operator=(const RawTableRef&) = delete;
};

size_t valueRecordSize(uint16_t format) { return 2 * static_cast<size_t>(__builtin_popcount(format & 0xFFu)); }

// ---- damage checks ----------------------------------------------------------

bool coverageIntact(const RawTable& t, size_t at) {
    if (!t.has(at, 4)) return false;
    const uint16_t format = t.u16(at), count = t.u16(at + 2);
    if (format == 1) return t.has(at + 4, size_t{count} * 2);
    if (format == 2) return t.has(at + 4, size_t{count} * 6);
    return false;
}

bool classDefIntact(const RawTable& t, size_t at) {
    if (!t.has(at, 2)) return false;
    const uint16_t format = t.u16(at);
    if (format == 1) return t.has(at, 6) && t.has(at + 6, size_t{t.u16(at + 4)} * 2);
    if (format == 2) return t.has(at, 4) && t.has(at + 4, size_t{t.u16(at + 2)} * 6);
    return false;
}

// One pair-positioning subtable: its coverage, pair sets or class tables and
// value records lie inside the table.
bool pairSubtableIntact(const RawTable& t, size_t at) {
    if (!t.has(at, 10)) return false;
    const uint16_t format = t.u16(at);
    const size_t values = valueRecordSize(t.u16(at + 4)) + valueRecordSize(t.u16(at + 6));
    if (!coverageIntact(t, at + t.u16(at + 2))) return false;
    if (format == 1) {
        const uint16_t sets = t.u16(at + 8);
        if (!t.has(at + 10, size_t{sets} * 2)) return false;
        for (uint16_t i = 0; i < sets; ++i) {
            const size_t set = at + t.u16(at + 10 + 2 * i);
            if (!t.has(set, 2) || !t.has(set + 2, size_t{t.u16(set)} * (2 + values))) return false;
        }
        return true;
    }
    if (format == 2) {
        if (!t.has(at, 16)) return false;
        const size_t records = size_t{t.u16(at + 12)} * t.u16(at + 14) * values;
        return classDefIntact(t, at + t.u16(at + 8)) && classDefIntact(t, at + t.u16(at + 10)) &&
               t.has(at + 16, records);
    }
    return false;
}

// Calls visit(type, offset) for every subtable of the lookup, extensions
// unwrapped; false when the lookup or a subtable lies outside the table.
template <typename Visit>
bool walkLookup(const RawTable& t, unsigned int index, Visit&& visit) {
    if (!t.has(0, 10) || t.u16(0) != 1) return false;
    const size_t list = t.u16(8);
    if (!t.has(list, 2) || index >= t.u16(list) || !t.has(list + 2, size_t{t.u16(list)} * 2)) return false;
    const size_t lookup = list + t.u16(list + 2 + 2 * index);
    if (!t.has(lookup, 6)) return false;
    const uint16_t type = t.u16(lookup), subtables = t.u16(lookup + 4);
    if (!t.has(lookup + 6, size_t{subtables} * 2)) return false;
    for (uint16_t i = 0; i < subtables; ++i) {
        size_t sub = lookup + t.u16(lookup + 6 + 2 * i);
        uint16_t subType = type;
        if (type == 9) {
            if (!t.has(sub, 8) || t.u16(sub) != 1) return false;
            subType = t.u16(sub + 2);
            sub += t.u32(sub + 4);
        }
        if (!t.has(sub, 2)) return false;
        if (subType == 2 && !pairSubtableIntact(t, sub)) return false;
        visit(subType, sub);
    }
    return true;
}

// Index of glyph in an intact coverage table, or -1.
int32_t coverageIndex(const RawTable& t, size_t at, hb_codepoint_t glyph) {
    const uint16_t format = t.u16(at), count = t.u16(at + 2);
    size_t lo = 0, hi = count;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (format == 1) {
            const uint16_t g = t.u16(at + 4 + 2 * mid);
            if (g == glyph) return static_cast<int32_t>(mid);
            if (g < glyph) lo = mid + 1;
            else hi = mid;
        } else {
            const size_t r = at + 4 + 6 * mid;
            if (glyph < t.u16(r)) hi = mid;
            else if (glyph > t.u16(r + 2)) lo = mid + 1;
            else return static_cast<int32_t>(t.u16(r + 4) + (glyph - t.u16(r)));
        }
    }
    return -1;
}

// Class of glyph in an intact class table; 0 for glyphs it does not list.
uint16_t classOf(const RawTable& t, size_t at, hb_codepoint_t glyph) {
    if (t.u16(at) == 1) {
        const uint16_t start = t.u16(at + 2), count = t.u16(at + 4);
        return glyph >= start && glyph - start < count ? t.u16(at + 6 + 2 * (glyph - start)) : 0;
    }
    size_t lo = 0, hi = t.u16(at + 2);
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2, r = at + 4 + 6 * mid;
        if (glyph < t.u16(r)) hi = mid;
        else if (glyph > t.u16(r + 2)) lo = mid + 1;
        else return t.u16(r + 4);
    }
    return 0;
}

bool anyNonZero(const RawTable& t, size_t at, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (t.data[at + i] != 0) return true;
    return false;
}

// What the `kern` table says about candidates: its listed glyph pairs, or
// that some subtable kerns by classes or states, so any pair may be kerned.
struct KernTablePairs {
    bool intact = true;
    bool anyPair = false;
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
};

void addFormat0Pairs(const RawTable& t, size_t body, size_t end, KernTablePairs& out) {
    if (body + 8 > end) {
        out.intact = false;
        return;
    }
    const size_t n = t.u16(body);
    if (body + 8 + n * 6 > end) {
        out.intact = false;
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const size_t at = body + 8 + i * 6;
        out.pairs.emplace_back(t.u16(at), t.u16(at + 2));
    }
}

// Both layouts: the OpenType one (version 0, 16-bit header fields) and
// Apple's (version 1.0, 32-bit). A format 0 subtable's 16-bit length is
// often wrapped past 65535, so its size is taken from its pair count.
KernTablePairs readKernTable(const RawTable& t) {
    KernTablePairs out;
    if (t.size == 0) return out;
    if (!t.has(0, 4)) {
        out.intact = false;
        return out;
    }
    const bool apple = t.u16(0) == 1 && t.u16(2) == 0;
    if (!apple && t.u16(0) != 0) {
        out.intact = false;
        return out;
    }
    const uint32_t tables = apple ? (t.has(0, 8) ? t.u32(4) : 0) : t.u16(2);
    size_t at = apple ? 8 : 4;
    for (uint32_t i = 0; i < tables && out.intact; ++i) {
        const size_t header = apple ? 8 : 6;
        if (!t.has(at, header)) {
            out.intact = false;
            break;
        }
        const uint16_t coverage = t.u16(at + 4);
        const uint32_t length = apple ? t.u32(at) : t.u16(at + 2);
        const uint8_t format = apple ? static_cast<uint8_t>(coverage & 0xFF) : static_cast<uint8_t>(coverage >> 8);
        const bool horizontal = apple ? (coverage & 0xE000) == 0 : (coverage & 0x07) == 0x01;
        size_t next = at + length;
        if (format == 0) {
            const size_t body = at + header;
            if (!t.has(body, 8)) {
                out.intact = false;
                break;
            }
            next = std::max(next, body + 8 + size_t{t.u16(body)} * 6);
            if (horizontal) addFormat0Pairs(t, body, t.size, out);
            else if (next > t.size) out.intact = false;
        } else {
            if (length < header || !t.has(at, length)) {
                out.intact = false;
                break;
            }
            if (horizontal) out.anyPair = true;
        }
        at = next;
    }
    return out;
}

// ---- candidates -------------------------------------------------------------

// A character that shapes to one glyph alone.
struct Character {
    uint32_t code;
    hb_codepoint_t glyph;
    hb_position_t advance;  // 26.6 at the request's scale
};

struct Task {
    uint32_t first, second;  // indexes into the characters
};

// More candidate pairs than this (some ten seconds of shaping on one core)
// are refused rather than left to run for minutes: it takes a font whose
// contextual kerning covers thousands of exported glyphs.
constexpr size_t kMaxCandidatePairs = size_t{1} << 24;

// The pairs of chars that one intact pair-positioning subtable can kern:
// firsts in its coverage; seconds in the first's pair set, or in a class
// whose values against the first's class are not all zero.
void pairSubtablePairs(const RawTable& t, size_t at, const std::vector<Character>& chars,
                       const std::vector<std::vector<uint32_t>>& byGlyph, std::vector<Task>& tasks) {
    const size_t coverage = at + t.u16(at + 2);
    const size_t record = valueRecordSize(t.u16(at + 4)) + valueRecordSize(t.u16(at + 6));
    if (t.u16(at) == 1) {
        const uint16_t sets = t.u16(at + 8);
        for (uint32_t i = 0; i < chars.size() && tasks.size() <= kMaxCandidatePairs; ++i) {
            const int32_t index = coverageIndex(t, coverage, chars[i].glyph);
            if (index < 0 || index >= sets) continue;
            const size_t set = at + t.u16(at + 10 + 2 * static_cast<size_t>(index));
            const uint16_t n = t.u16(set);
            for (uint16_t k = 0; k < n; ++k) {
                const size_t pair = set + 2 + k * (2 + record);
                const hb_codepoint_t second = t.u16(pair);
                if (second >= byGlyph.size() || !anyNonZero(t, pair + 2, record)) continue;
                for (uint32_t j : byGlyph[second]) tasks.push_back({i, j});
            }
        }
        return;
    }
    const size_t classes1 = at + t.u16(at + 8), classes2 = at + t.u16(at + 10);
    const uint16_t count1 = t.u16(at + 12), count2 = t.u16(at + 14);
    std::vector<std::vector<uint32_t>> byClass(count2);
    for (uint32_t j = 0; j < chars.size(); ++j) {
        const uint16_t c2 = classOf(t, classes2, chars[j].glyph);
        if (c2 < count2) byClass[c2].push_back(j);
    }
    for (uint32_t i = 0; i < chars.size() && tasks.size() <= kMaxCandidatePairs; ++i) {
        if (coverageIndex(t, coverage, chars[i].glyph) < 0) continue;
        const uint16_t c1 = classOf(t, classes1, chars[i].glyph);
        if (c1 >= count1) continue;
        for (uint16_t c2 = 0; c2 < count2; ++c2)
            if (anyNonZero(t, at + 16 + (size_t{c1} * count2 + c2) * record, record))
                for (uint32_t j : byClass[c2]) tasks.push_back({i, j});
    }
}

const hb_feature_t* shapingFeatures() {
    static const std::vector<hb_feature_t> features = [] {
        std::vector<hb_feature_t> f(5);
        const char* names[] = {"-liga", "-clig", "-dlig", "-calt", "-rlig"};
        for (size_t i = 0; i < f.size(); ++i) harfBuzz().hb_feature_from_string(names[i], -1, &f[i]);
        return f;
    }();
    return features.data();
}
constexpr unsigned int kFeatureCount = 5;

// ---- shaping ----------------------------------------------------------------

// One worker's buffer and the shape plans it has made, one per run
// direction and script met. The language stays unset, so the locale of the
// process never picks a language system.
struct Shaper {
    hb_font_t* font;
    hb_buffer_t* buffer = harfBuzz().hb_buffer_create();
    std::vector<std::pair<hb_segment_properties_t, hb_shape_plan_t*>> plans;

    explicit Shaper(hb_font_t* f) : font(f) {}
    ~Shaper() {
        for (auto& p : plans) harfBuzz().hb_shape_plan_destroy(p.second);
        harfBuzz().hb_buffer_destroy(buffer);
    }
    Shaper(const Shaper&) = delete;
    Shaper& operator=(const Shaper&) = delete;

    // Shapes the codes; false when HarfBuzz ran out of memory.
    bool shape(const uint32_t* codes, int count) {
        harfBuzz().hb_buffer_clear_contents(buffer);
        harfBuzz().hb_buffer_add_utf32(buffer, codes, count, 0, count);
        harfBuzz().hb_buffer_guess_segment_properties(buffer);
        hb_segment_properties_t props;
        harfBuzz().hb_buffer_get_segment_properties(buffer, &props);
        props.language = HB_LANGUAGE_INVALID;
        harfBuzz().hb_buffer_set_segment_properties(buffer, &props);
        hb_shape_plan_t* plan = nullptr;
        for (auto& p : plans)
            if (harfBuzz().hb_segment_properties_equal(&p.first, &props)) plan = p.second;
        if (plan == nullptr) {
            plan = harfBuzz().hb_shape_plan_create_cached(harfBuzz().hb_font_get_face(font), &props, shapingFeatures(), kFeatureCount,
                                               nullptr);
            plans.emplace_back(props, plan);
        }
        return harfBuzz().hb_shape_plan_execute(plan, font, buffer, shapingFeatures(), kFeatureCount) != 0 &&
               harfBuzz().hb_buffer_allocation_successful(buffer) != 0;
    }
};

// 26.6 to whole pixels: nearest, ties to even.
int32_t wholePixels(int64_t v) { return static_cast<int32_t>(std::nearbyint(static_cast<double>(v) / 64.0)); }

// The pair's amount in pixels, or 0 when shaping changes its glyphs.
int32_t pairAmount(Shaper& shaper, const Character& a, const Character& b) {
    const uint32_t codes[2] = {a.code, b.code};
    if (!shaper.shape(codes, 2)) return 0;
    unsigned int n = 0;
    const hb_glyph_info_t* info = harfBuzz().hb_buffer_get_glyph_infos(shaper.buffer, &n);
    const hb_glyph_position_t* pos = harfBuzz().hb_buffer_get_glyph_positions(shaper.buffer, nullptr);
    if (n != 2) return 0;
    int64_t sum = 0;
    for (unsigned int i = 0; i < 2; ++i) {
        const Character& c = info[i].cluster == 0 ? a : b;
        if (info[i].codepoint != c.glyph || info[i].cluster > 1 || info[0].cluster == info[1].cluster) return 0;
        sum += pos[i].x_advance;
    }
    return wholePixels(sum - a.advance - b.advance);
}

// The characters that exist in the font and shape to one glyph alone,
// sorted by code, each once. A damaged cmap can name glyphs past the
// font's glyph count; those characters are left out.
std::vector<Character> shapeAlone(Shaper& shaper, std::vector<uint32_t> codes) {
    const unsigned int glyphCount = harfBuzz().hb_face_get_glyph_count(harfBuzz().hb_font_get_face(shaper.font));
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    std::vector<Character> out;
    for (uint32_t code : codes) {
        hb_codepoint_t glyph = 0;
        if (code > 0x10FFFF || !harfBuzz().hb_font_get_nominal_glyph(shaper.font, code, &glyph)) continue;
        if (!shaper.shape(&code, 1)) continue;
        unsigned int n = 0;
        const hb_glyph_info_t* info = harfBuzz().hb_buffer_get_glyph_infos(shaper.buffer, &n);
        const hb_glyph_position_t* pos = harfBuzz().hb_buffer_get_glyph_positions(shaper.buffer, nullptr);
        if (n == 1 && info[0].codepoint < glyphCount) out.push_back({code, info[0].codepoint, pos[0].x_advance});
    }
    return out;
}

struct HbFont {
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    ~HbFont() {
        harfBuzz().hb_font_destroy(font);
        harfBuzz().hb_face_destroy(face);
        harfBuzz().hb_blob_destroy(blob);
    }
};

KerningResult failed(bool damaged, const std::string& why) {
    KerningResult r;
    r.damaged = damaged;
    r.warning = why;
    return r;
}

enum class Verdict { Fine, Damaged, TooMany };

// Which ordered pairs of chars to shape, sorted. Empty with verdict Damaged
// when the kerning tables cannot be trusted, TooMany past the limit.
std::vector<Task> candidates(hb_face_t* face, const std::vector<Character>& chars, Verdict& verdict) {
    const unsigned int glyphCount = harfBuzz().hb_face_get_glyph_count(face);
    std::vector<uint8_t> kerned(glyphCount, 0);
    std::vector<Task> tasks;

    std::vector<std::vector<uint32_t>> byGlyph(glyphCount);
    for (uint32_t i = 0; i < chars.size(); ++i) byGlyph[chars[i].glyph].push_back(i);

    const RawTableRef gpos(face, HB_OT_TAG_GPOS);
    const bool hasGpos = harfBuzz().hb_ot_layout_has_positioning(face) != 0;
    if (gpos.table.size > 0 && !hasGpos) {
        verdict = Verdict::Damaged;
        return {};
    }
    if (hasGpos) {
        // Pair-sensitive positioning: kerning, distances, cursive joins.
        // Pair subtables name their pairs; single adjustments are the same
        // alone and in a pair; any other lookup may kern every pair of the
        // glyphs it covers.
        const hb_tag_t features[] = {HB_TAG('k', 'e', 'r', 'n'), HB_TAG('d', 'i', 's', 't'),
                                     HB_TAG('c', 'u', 'r', 's'), HB_TAG_NONE};
        std::unique_ptr<hb_set_t, decltype(&hb_set_destroy)> lookups(harfBuzz().hb_set_create(), harfBuzz().hb_set_destroy);
        std::unique_ptr<hb_set_t, decltype(&hb_set_destroy)> glyphs(harfBuzz().hb_set_create(), harfBuzz().hb_set_destroy);
        harfBuzz().hb_ot_layout_collect_lookups(face, HB_OT_TAG_GPOS, nullptr, nullptr, features, lookups.get());
        for (hb_codepoint_t l = HB_SET_VALUE_INVALID; harfBuzz().hb_set_next(lookups.get(), &l);) {
            bool everyPair = false;
            const bool intact = walkLookup(gpos.table, l, [&](uint16_t type, size_t sub) {
                if (type == 2) pairSubtablePairs(gpos.table, sub, chars, byGlyph, tasks);
                else if (type != 1) everyPair = true;
            });
            if (!intact) {
                verdict = Verdict::Damaged;
                return {};
            }
            if (everyPair)
                harfBuzz().hb_ot_layout_lookup_collect_glyphs(face, HB_OT_TAG_GPOS, l, glyphs.get(), glyphs.get(), glyphs.get(),
                                                   nullptr);
        }
        for (hb_codepoint_t g = HB_SET_VALUE_INVALID; harfBuzz().hb_set_next(glyphs.get(), &g) && g < glyphCount;) kerned[g] = 1;
    }

    // HarfBuzz kerns with Apple's kerx, or else the old kern table, in any
    // run whose GPOS script and language have no kern feature; so both are
    // read whenever they are there.
    bool anyPair = harfBuzz().hb_aat_layout_has_positioning(face) != 0;
    const RawTableRef kern(face, HB_TAG('k', 'e', 'r', 'n'));
    const KernTablePairs listed = readKernTable(kern.table);
    if (!listed.intact) {
        verdict = Verdict::Damaged;
        return {};
    }
    anyPair = anyPair || listed.anyPair;
    if (!anyPair)
        for (const auto& [left, right] : listed.pairs) {
            if (left >= glyphCount || right >= glyphCount || tasks.size() > kMaxCandidatePairs) continue;
            for (uint32_t i : byGlyph[left])
                for (uint32_t j : byGlyph[right]) tasks.push_back({i, j});
        }

    std::vector<uint32_t> set;
    for (uint32_t i = 0; i < chars.size(); ++i)
        if (anyPair || kerned[chars[i].glyph]) set.push_back(i);
    if (tasks.size() > kMaxCandidatePairs || size_t{set.size()} * set.size() > kMaxCandidatePairs - tasks.size()) {
        verdict = Verdict::TooMany;
        return {};
    }
    for (uint32_t i : set)
        for (uint32_t j : set) tasks.push_back({i, j});
    std::sort(tasks.begin(), tasks.end(),
              [](const Task& x, const Task& y) { return x.first != y.first ? x.first < y.first : x.second < y.second; });
    tasks.erase(std::unique(tasks.begin(), tasks.end(),
                            [](const Task& x, const Task& y) { return x.first == y.first && x.second == y.second; }),
                tasks.end());
    return tasks;
}

// Shapes tasks[begin, end) into amounts.
void shapeRange(hb_font_t* font, const std::vector<Character>& chars, const std::vector<Task>& tasks, size_t begin,
                size_t end, std::vector<int32_t>& amounts) {
    Shaper shaper(font);
    for (size_t i = begin; i < end; ++i) amounts[i] = pairAmount(shaper, chars[tasks[i].first], chars[tasks[i].second]);
}

// Below this many pairs per worker a thread costs more than it saves.
constexpr size_t kPairsPerWorker = 256;

KerningResult kerningOf(HbFont& hb, const KerningRequest& request) {
    if (hb.blob == nullptr || harfBuzz().hb_blob_get_length(hb.blob) == 0) return failed(false, "cannot read the font file");
    if (request.scale <= 0) return failed(false, "no size to kern at");
    if (request.faceIndex < 0 || static_cast<unsigned int>(request.faceIndex) >= harfBuzz().hb_face_count(hb.blob))
        return failed(false, "not an OpenType or TrueType font: no kerning");
    hb.face = harfBuzz().hb_face_create(hb.blob, static_cast<unsigned int>(request.faceIndex));
    if (harfBuzz().hb_face_get_glyph_count(hb.face) == 0) return failed(false, "not an OpenType or TrueType font: no kerning");
    hb.font = harfBuzz().hb_font_create(hb.face);
    if (!request.designCoords.empty()) {
        harfBuzz().hb_font_set_var_coords_design(hb.font, request.designCoords.data(),
                                      static_cast<unsigned int>(request.designCoords.size()));
    }
    harfBuzz().hb_font_set_scale(hb.font, request.scale, request.scale);
    // Device tables adjust kerning for the whole-pixel size being rendered.
    const unsigned int ppem = static_cast<unsigned int>((int64_t{request.scale} + 32) >> 6);
    harfBuzz().hb_font_set_ppem(hb.font, ppem, ppem);
    harfBuzz().hb_font_make_immutable(hb.font);

    std::vector<Character> chars;
    {
        Shaper alone(hb.font);
        chars = shapeAlone(alone, request.codePoints);
    }
    Verdict verdict = Verdict::Fine;
    const std::vector<Task> tasks = candidates(hb.face, chars, verdict);
    if (verdict == Verdict::Damaged) return failed(true, "kerning tables damaged: no kerning pairs written");
    if (verdict == Verdict::TooMany) return failed(false, "kerning needs too many pairs shaped: no kerning pairs written");

    std::vector<int32_t> amounts(tasks.size(), 0);
    size_t workers = request.workers > 0 ? static_cast<size_t>(request.workers) : workerCount(0, 8);
    workers = std::clamp<size_t>(tasks.size() / kPairsPerWorker, 1, workers);
    const size_t share = (tasks.size() + workers - 1) / workers;
    runOnWorkers(workers, [&](size_t w) {
        const size_t begin = std::min(tasks.size(), w * share), end = std::min(tasks.size(), begin + share);
        shapeRange(hb.font, chars, tasks, begin, end, amounts);
    });

    KerningResult result;
    for (size_t i = 0; i < tasks.size(); ++i)
        if (amounts[i] != 0) result.pairs.push_back({chars[tasks[i].first].code, chars[tasks[i].second].code, amounts[i]});
    return result;
}

KerningResult guarded(HbFont& hb, const KerningRequest& request) {
    try {
        return kerningOf(hb, request);
    } catch (const std::bad_alloc&) {
        throw;  // the export ends as not enough memory, not without its pairs
    } catch (const std::exception&) {
        return failed(false, "out of memory while kerning");
    }
}

}  // namespace

int32_t kerningScale(FT_Face face) {
    if (face == nullptr || face->size == nullptr) return 0;
    const FT_Size_Metrics& m = face->size->metrics;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return static_cast<int32_t>(m.x_ppem) << 6;
    // x_scale turns font units into 26.6 pixels; the em is units_per_EM of them.
    return static_cast<int32_t>(FT_MulFix(face->units_per_EM, m.x_scale));
}

KerningResult computeKerning(const std::string& fontPath, const KerningRequest& request) {
    std::string why;
    if (loadHarfBuzz(why) == nullptr) return failed(false, "kerning needs HarfBuzz: " + why);
    HbFont hb;
    hb.blob = harfBuzz().hb_blob_create_from_file_or_fail(fontPath.c_str());
    return guarded(hb, request);
}

KerningResult computeKerningFromBytes(const std::string& fontBytes, const KerningRequest& request) {
    std::string why;
    if (loadHarfBuzz(why) == nullptr) return failed(false, "kerning needs HarfBuzz: " + why);
    HbFont hb;
    // fontBytes outlives every use of the blob: all of it ends in guarded.
    hb.blob = harfBuzz().hb_blob_create_or_fail(fontBytes.data(), static_cast<unsigned int>(fontBytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    return guarded(hb, request);
}
