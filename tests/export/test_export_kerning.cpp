// Kerning in whole exports: the pairs are the font's own at the em FreeType
// renders at, HarfBuzz's shaping for the pairs engines care about most, only
// between characters of one font, a variable font's instance's own pairs,
// none for a font without kerning, and a warning instead of pairs for
// damaged kerning tables.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>
#include <hb-ot.h>

#include <cmath>
#include <map>

#include "export/export_run.h"
#include "export/kerning.h"
#include "export_fixture.h"

namespace {

constexpr const char* kSansMono = BFM_DEJAVU_FOLDER "/DejaVuSansMono.ttf";

// The kerning lines of a text descriptor.
std::vector<KerningPair> textPairs(const std::string& descriptor) {
    std::vector<KerningPair> pairs;
    for (const Tag& t : readTextDescriptor(descriptor)) {
        if (t.name == "kerning") {
            pairs.push_back({static_cast<uint32_t>(t.num("first")), static_cast<uint32_t>(t.num("second")),
                             t.num("amount")});
        }
    }
    return pairs;
}

// Order counts: the same pairs in another sequence compare as different. Passing both end
// iterators makes lists of unequal length compare false instead of reading past the shorter one.
bool samePairs(const std::vector<KerningPair>& a, const std::vector<KerningPair>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const KerningPair& x, const KerningPair& y) {
        return x.first == y.first && x.second == y.second && x.amount == y.amount;
    });
}

// A pair that is not listed gives 0, the same as no kerning. A caller that wants a pair to be
// present therefore checks for a negative amount, and one that wants it absent checks for 0.
int32_t amountOf(const std::vector<KerningPair>& pairs, uint32_t first, uint32_t second) {
    for (const KerningPair& p : pairs)
        if (p.first == first && p.second == second) return p.amount;
    return 0;
}

// A FreeType face of path sized as the export sizes it.
struct SizedFace {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    SizedFace(const std::string& path, const ExportOptions& o) {
        FT_Init_FreeType(&lib);
        EXPECT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0);
        // Character sizes are in 64ths of a point, so 11 pt is passed as 704, and at 96 dpi that
        // is 11 * 96 / 72 = 14.67 px. The width of 0 tells FreeType to use the height for both.
        if (o.usePoints) {
            FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(o.points * 64), static_cast<FT_UInt>(o.dpi),
                             static_cast<FT_UInt>(o.dpi));
        } else {
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(o.pixels));
        }
    }
    // The face goes first because closing the library also destroys the faces it still holds, and
    // the face handle would then dangle.
    ~SizedFace() {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
};

// HarfBuzz's amount for one pair at scale: the first glyph's advance shaped
// with the second minus alone, ligatures and contextual forms off, rounded
// to whole pixels.
int32_t harfBuzzAmount(const std::string& path, int32_t scale, uint32_t first, uint32_t second) {
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_font_set_scale(font, scale, scale);
    hb_feature_t features[5];
    const char* names[] = {"-liga", "-clig", "-dlig", "-calt", "-rlig"};
    // The leading minus sets a feature's value to 0. With these five off, a pair is not merged
    // into one glyph or swapped for other shapes by them, which would change the advance for
    // reasons other than kerning. The length -1 means the string ends at its null character.
    for (int i = 0; i < 5; ++i) hb_feature_from_string(names[i], -1, &features[i]);
    auto firstAdvance = [&](std::vector<uint32_t> text) {
        hb_buffer_t* buf = hb_buffer_create();
        hb_buffer_add_utf32(buf, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
        // Shaping needs a direction and script on the buffer; they are guessed here from the
        // characters themselves.
        hb_buffer_guess_segment_properties(buf);
        hb_shape(font, buf, features, 5);
        unsigned int n = 0;
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
        // Only the first glyph is read, since pair kerning normally narrows or widens the advance
        // of the left glyph. An empty result counts as 0 so that pos is not read.
        const int32_t advance = n > 0 ? pos[0].x_advance : 0;
        hb_buffer_destroy(buf);
        return advance;
    };
    // The first glyph's own advance is in both terms and cancels out, which leaves just what the
    // second character changed.
    const int32_t delta = firstAdvance({first, second}) - firstAdvance({first});
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return static_cast<int32_t>(std::nearbyint(delta / 64.0));
}

class ExportKerning : public InTempDir {
protected:
    // The options arrive by value, so switching kerning on and setting the output path leaves the
    // caller's copy as it was. A failed export is reported here but does not stop the test.
    ExportResult exportWith(ExportOptions o, const std::string& name) {
        o.kerning = true;
        o.output = path(name);
        const ExportResult r = runExport(o);
        EXPECT_TRUE(r.ok) << r.error;
        return r;
    }
};

TEST_F(ExportKerning, PairsAreTheFontsOwnAtTheEmFreeTypeRendersAt) {
    struct Size {
        const char* name;
        bool points;
        double value;
    };
    // 11 pt at 96 dpi: an em of 14.67 px.
    for (const Size& s : {Size{"32 px", false, 32}, Size{"20 px", false, 20}, Size{"12 pt", true, 12},
                          Size{"11 pt", true, 11}}) {
        SCOPED_TRACE(s.name);
        ExportOptions o;
        o.fonts = {kSans};
        o.chars = range(32, 126);
        o.usePoints = s.points;
        if (s.points) o.points = s.value;
        else o.pixels = static_cast<int32_t>(s.value);
        exportWith(o, "k");
        const std::vector<KerningPair> written = textPairs(readBytes(path("k.fnt")));
        // The reference face is sized from the same options as the export, points or pixels alike,
        // and kerningScale reads the scale from that sized face. Sizing must come first, or the
        // two sides would be compared at different ems.
        const SizedFace face(kSans, o);
        KerningRequest request;
        request.scale = kerningScale(face.face);
        request.codePoints = o.chars;
        const KerningResult want = computeKerning(kSans, request);
        // Two empty lists would count as the same pairs, so the comparison below means something
        // only once this holds.
        ASSERT_FALSE(want.pairs.empty());
        EXPECT_TRUE(samePairs(written, want.pairs)) << written.size() << " pairs written, " << want.pairs.size()
                                                    << " wanted";
        // The HarfBuzz comparison needs the em as a whole number of 64ths of a pixel, which is
        // simply 32 * 64 = 2048 for this size. It checks computeKerning's results against a
        // separate shaper, while the comparison above only shows that the export writes what
        // computeKerning returns.
        if (!s.points && s.value == 32) {
            for (const char* pair : {"AV", "To", "LT"}) {
                const int32_t amount = amountOf(written, pair[0], pair[1]);
                EXPECT_LT(amount, 0) << pair;
                EXPECT_EQ(amount, harfBuzzAmount(kSans, 32 * 64, pair[0], pair[1])) << pair;
            }
        }
    }
}

// The first font (no kerning of its own) has Basic Latin and Latin-1; the
// Latin Extended-A letters come from DejaVu Sans, which kerns them and would
// kern A with V. Only pairs of two DejaVu Sans characters are written.
TEST_F(ExportKerning, PairsOnlyBetweenCharactersOfOneFont) {
    ExportOptions o;
    o.fonts = {kBlankenburg, kSans};
    o.chars = range(32, 126);
    for (uint32_t c : range(0x100, 0x17F)) o.chars.push_back(c);
    exportWith(o, "two");
    const std::vector<KerningPair> written = textPairs(readBytes(path("two.fnt")));

    const SizedFace first(kBlankenburg, o), second(kSans, o);
    KerningRequest request;
    request.scale = kerningScale(second.face);
    for (uint32_t c : o.chars) {
        // Glyph index 0 means the font lacks the character. Keeping what the first font lacks and
        // the second has rebuilds the set of characters the export must take from the second font.
        if (FT_Get_Char_Index(first.face, c) == 0 && FT_Get_Char_Index(second.face, c) != 0) {
            request.codePoints.push_back(c);
        }
    }
    ASSERT_FALSE(request.codePoints.empty());
    // Both letters have to be in the first font, otherwise the last check would not be looking at
    // a pair the second font was kept away from.
    ASSERT_EQ(FT_Get_Char_Index(first.face, 'A') != 0 && FT_Get_Char_Index(first.face, 'V') != 0, true);
    const KerningResult want = computeKerning(kSans, request);
    ASSERT_FALSE(want.pairs.empty());
    EXPECT_TRUE(samePairs(written, want.pairs)) << written.size() << " pairs written, " << want.pairs.size()
                                                << " wanted";
    EXPECT_EQ(amountOf(written, 'A', 'V'), 0);
}

// The blocks of a binary descriptor by type.
std::vector<int> binaryBlocks(const std::string& b) {
    std::vector<int> types;
    // The walk starts after the four signature bytes. Each block is one type byte, a four-byte
    // length and then the content, so five bytes must remain for another header. A length that
    // runs past the end still has its type listed and then ends the loop.
    for (size_t at = 4; at + 5 <= b.size();) {
        types.push_back(static_cast<uint8_t>(b[at]));
        uint32_t length = 0;
        // The length is little-endian, so the loop takes the highest byte first and shifts it up:
        // bytes 2C 01 00 00 give 0x12C, which is 300, and the next block begins 305 bytes further
        // on.
        for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<uint8_t>(b[at + 1 + static_cast<size_t>(i)]);
        at += 5 + length;
    }
    return types;
}

TEST_F(ExportKerning, WrittenInEveryEncodingAndNoneForAFontWithoutKerning) {
    for (ExportFormat format : {ExportFormat::Text, ExportFormat::Xml, ExportFormat::Binary, ExportFormat::Json}) {
        for (const char* font : {kSansMono, kSans}) {
            ExportOptions o;
            o.fonts = {font};
            o.chars = range(32, 126);
            o.format = format;
            // The name joins the format's number and a letter for the font, so no run overwrites
            // another's output. The comparison is of pointers, not text, and works because the
            // loop variable holds the very pointer kSans.
            const std::string name = std::to_string(static_cast<int>(format)) + (font == kSans ? "k" : "m");
            const ExportResult r = exportWith(o, name);
            EXPECT_TRUE(r.warnings.empty());
            // The descriptor is taken to be the last file in the result's list, after the page
            // images.
            const std::string d = readBytes(r.files.back());
            const bool kerned = font == kSans;
            SCOPED_TRACE(name);
            switch (format) {
                // The space after the word keeps a "kernings count=" line from passing for a pair.
                // Comparing the search result with kerned tests both directions: present for the
                // kerned font, absent for the other.
                case ExportFormat::Text: EXPECT_EQ(d.find("\nkerning ") != std::string::npos, kerned); break;
                case ExportFormat::Xml: EXPECT_EQ(d.find("<kerning ") != std::string::npos, kerned); break;
                case ExportFormat::Json: EXPECT_EQ(d.find("\"kernings\":[]") == std::string::npos, kerned); break;
                case ExportFormat::Binary: {
                    // Block 5 holds the kerning pairs and is left out altogether, not written
                    // empty, when there are none.
                    const std::vector<int> want = kerned ? std::vector<int>{1, 2, 3, 4, 5} : std::vector<int>{1, 2, 3, 4};
                    EXPECT_EQ(binaryBlocks(d), want);
                    break;
                }
                default: break;  // the source formats are not among the four encodings looped over
            }
        }
    }
}

// DejaVu Sans with its GPOS table cut to six bytes.
std::string damagedGpos() {
    std::string font = readBytes(kSans);
    auto be16 = [&](size_t at) { return static_cast<uint8_t>(font[at]) << 8 | static_cast<uint8_t>(font[at + 1]); };
    const int tables = be16(4);
    for (int i = 0; i < tables; ++i) {
        const size_t record = 12 + 16 * static_cast<size_t>(i);
        if (font.compare(record, 4, "GPOS") == 0) {
            // Lengths are big-endian, so the bytes become 00 00 00 06. For the third record, i =
            // 2, the record is at 44 and its length at 56.
            for (size_t k = 0; k < 4; ++k) font[record + 12 + k] = k == 3 ? 6 : 0;
        }
    }
    return font;
}

TEST_F(ExportKerning, DamagedKerningTablesWarnAndTheExportGoesOnWithoutPairs) {
    const std::string font = path("damaged.ttf");
    writeBytes(font, damagedGpos());
    std::filesystem::create_directory(path("out"));
    // The whole program is run here, not runExport, because the exit code and the text on standard
    // error are what is being checked.
    const RunResult r = runProgram({"--font", font, "--kerning", "--output", path("out/f")}, dir_.string());
    EXPECT_EQ(r.code, 0) << r.err;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with the warning. The newline count below then shows that it is the only line.
    EXPECT_EQ(r.err.rfind("warning: " + font + ": ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    const std::string d = readBytes(path("out/f.fnt"));
    // No characters were asked for, so the count is that of the default set: 95, as many as from
    // 32 to 126. The damage costs the pairs but no glyphs.
    EXPECT_NE(d.find("chars count=95\n"), std::string::npos);
    EXPECT_EQ(d.find("kerning"), std::string::npos);
}

// One instance of a variable font in HarfBuzz at scale: a named instance
// found by its subfamily name, or axis values.
class HarfBuzzInstance {
public:
    HarfBuzzInstance(const std::string& path, int32_t scale, const std::string& instance, const char* variations)
        : blob_(hb_blob_create_from_file(path.c_str())), face_(hb_face_create(blob_, 0)), font_(hb_font_create(face_)) {
        hb_font_set_scale(font_, scale, scale);
        // Names must match exactly, case included. The length is the buffer's size going in and is
        // reset for each name, because the call overwrites it with the length of the name found.
        // If nothing matches and no variations are given, the font stays at its default
        // coordinates and found() is false.
        for (unsigned i = 0; i < hb_ot_var_get_named_instance_count(face_); ++i) {
            char name[64];
            unsigned length = sizeof name;
            hb_ot_name_get_utf8(face_, hb_ot_var_named_instance_get_subfamily_name_id(face_, i), HB_LANGUAGE_INVALID,
                                &length, name);
            if (instance == name) hb_font_set_var_named_instance(font_, i), found_ = true;
        }
        if (variations != nullptr) {
            hb_variation_t v;
            EXPECT_TRUE(hb_variation_from_string(variations, -1, &v));
            hb_font_set_variations(font_, &v, 1);
            found_ = true;
        }
        const char* names[] = {"-liga", "-clig", "-dlig", "-calt", "-rlig"};
        for (int i = 0; i < 5; ++i) hb_feature_from_string(names[i], -1, &features_[i]);
    }
    ~HarfBuzzInstance() {
        hb_font_destroy(font_);
        hb_face_destroy(face_);
        hb_blob_destroy(blob_);
    }
    bool found() const { return found_; }

    // The sum of the x advances of text shaped as one run, and how many
    // glyphs it shaped to.
    int32_t advances(const std::vector<uint32_t>& text, unsigned& glyphs) const {
        hb_buffer_t* buf = hb_buffer_create();
        hb_buffer_add_utf32(buf, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
        hb_buffer_guess_segment_properties(buf);
        hb_shape(font_, buf, features_, 5);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &glyphs);
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, nullptr);
        int32_t sum = 0;
        // After shaping, codepoint holds a glyph index, and 0 is the missing glyph. It adds about
        // -537 million in place of an advance, which makes the sum clearly negative. The division
        // by four leaves room for two of them to be added without overflow.
        for (unsigned i = 0; i < glyphs; ++i) sum += info[i].codepoint == 0 ? INT32_MIN / 4 : pos[i].x_advance;
        hb_buffer_destroy(buf);
        return sum;
    }

    // Every pair's amount in whole pixels where it is not 0: the pair
    // shaped together against each alone, for pairs that stay two glyphs.
    std::map<std::pair<uint32_t, uint32_t>, int32_t> pairs(const std::vector<uint32_t>& codes) const {
        std::map<std::pair<uint32_t, uint32_t>, int32_t> out;
        for (uint32_t a : codes) {
            for (uint32_t b : codes) {
                unsigned na = 0, nb = 0, nab = 0;
                const int32_t alone = advances({a}, na) + advances({b}, nb), together = advances({a, b}, nab);
                // A pair is dropped if either character alone is not one glyph or the two together
                // are not two, as the difference would then not be kerning. A negative sum marks a
                // character the font lacks.
                if (na != 1 || nb != 1 || nab != 2 || alone < 0) continue;
                const int32_t amount = static_cast<int32_t>(std::nearbyint((together - alone) / 64.0));
                // An amount that rounds to nothing, such as -30 / 64, gets no entry. The map can
                // equal the written pairs only if the export leaves these out too.
                if (amount != 0) out[{a, b}] = amount;
            }
        }
        return out;
    }

private:
    // The order of these three matters: members are initialised as declared, the face is made from
    // the blob and the font from the face.
    hb_blob_t* blob_;
    hb_face_t* face_;
    hb_font_t* font_;
    hb_feature_t features_[5];
    bool found_ = false;
};

TEST_F(ExportKerning, PairsOfAVariableInstanceAreThatInstancesOwn) {
    const std::string inter = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
    struct Row {
        std::vector<std::string> choice;
        const char* instance;
        const char* variations;
    };
    const std::vector<Row> rows = {
        {{"--axis", "wght=900"}, "", "wght=900"},
        {{"--instance", "Bold"}, "Bold", nullptr},
    };
    const std::vector<uint32_t> codes = range(32, 126);
    const auto regular = HarfBuzzInstance(inter, 32 * 64, "", nullptr).pairs(codes);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.choice[1]);
        std::vector<std::string> args = {"--font", inter};
        args.insert(args.end(), row.choice.begin(), row.choice.end());
        args.insert(args.end(), {"--size", "32", "--chars", "32-126", "--kerning", "--output", path("v"), "--quiet"});
        const RunResult r = runProgram(args, dir_.string());
        ASSERT_EQ(r.code, 0) << r.err;
        std::map<std::pair<uint32_t, uint32_t>, int32_t> written;
        // A map makes the comparison independent of the order in which the pairs were written,
        // unlike samePairs.
        for (const KerningPair& p : textPairs(readBytes(path("v.fnt")))) written[{p.first, p.second}] = p.amount;

        const HarfBuzzInstance reference(inter, 32 * 64, row.instance, row.variations);
        // Without this a misspelt instance name would quietly be compared with the default
        // instance.
        ASSERT_TRUE(reference.found());
        const auto want = reference.pairs(codes);
        ASSERT_GT(want.size(), 100u);
        EXPECT_EQ(written, want) << written.size() << " pairs written, " << want.size() << " wanted";
        // The instance kerns otherwise than the default, so the rows tell
        // the two apart.
        int differ = 0;
        // A pair counts as different if the default instance lacks it or has another amount. The
        // count comes first because at() throws for a missing key.
        for (const auto& [pair, amount] : want) differ += regular.count(pair) == 0 || regular.at(pair) != amount;
        EXPECT_GT(differ, 10);
    }
}

}  // namespace
