// Which face an export renders and what it calls it: style flags and the
// face name, faces of a collection, instances and axes of a variable font
// (pixels against FreeType with the same coordinates), --list-faces, and
// the bad choices with their exit codes.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

#include "export_fixture.h"

namespace {

constexpr const char* kInter = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
constexpr const char* kEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
const std::string kDejaVu = std::string(kDejaVuFolder) + "/";

class FaceChoiceTest : public InTempDir {};

// The font option and its value are the first two elements, and callers insert face, axis or
// instance choices at begin() + 2 so that these follow the font they belong to.
std::vector<std::string> exportArgs(const std::string& font, const std::string& out) {
    return {"--font", font, "--output", out, "--quiet", "--chars", "32-126"};
}

TEST_F(FaceChoiceTest, StyleFlagsAndFaceNameComeFromTheFace) {
    struct Row {
        const char* file;
        const char* face;
        int bold, italic;
    };
    const Row rows[] = {
        {"DejaVuSans.ttf", "DejaVu Sans", 0, 0},
        {"DejaVuSans-Bold.ttf", "DejaVu Sans Bold", 1, 0},
        {"DejaVuSans-Oblique.ttf", "DejaVu Sans Oblique", 0, 1},
        {"DejaVuSans-BoldOblique.ttf", "DejaVu Sans Bold Oblique", 1, 1},
        {"DejaVuSerif-BoldItalic.ttf", "DejaVu Serif Bold Italic", 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string out = path("f");
        // Both runs write to the same path, so the order of the formats decides what is left
        // there, and the binary one has to be last for the reads below.
        for (const char* format : {"txt", "bin"}) {
            std::vector<std::string> args = exportArgs(kDejaVu + row.file, out);
            args.insert(args.end(), {"--format", format, "--chars", "65"});
            const RunResult r = runProgram(args, dir_.string());
            ASSERT_EQ(r.code, 0) << r.err;
        }
        // The text form was overwritten by the binary one: read the bits.
        const std::string bin = readBytes(out + ".fnt");
        ASSERT_GE(bin.size(), 13u);
        ASSERT_EQ(bin.substr(0, 4), std::string("BMF\x03", 4));
        // The flags come after the 4 signature bytes, the 5-byte block header and the 2-byte font
        // size, at byte 11. In that byte 0x10 is bold and 0x20 is italic.
        const uint8_t bits = static_cast<uint8_t>(bin[4 + 5 + 2]);
        EXPECT_EQ((bits & 0x10) != 0, row.bold == 1);
        EXPECT_EQ((bits & 0x20) != 0, row.italic == 1);
        // The name starts 14 bytes into the block's content, at byte 23, and ends with a null
        // character, so building the string from a pointer stops at the right place.
        EXPECT_EQ(std::string(bin.c_str() + 4 + 5 + 14), row.face);

        // The same face is exported again as text, so that both encodings are held to the same
        // name and flags.
        ASSERT_EQ(runProgram(exportArgs(kDejaVu + row.file, out), dir_.string()).code, 0);
        const std::vector<Tag> tags = readTextDescriptor(readBytes(out + ".fnt"));
        EXPECT_EQ(tags[0].values.at("face"), row.face);
        EXPECT_EQ(tags[0].num("bold"), row.bold);
        EXPECT_EQ(tags[0].num("italic"), row.italic);
    }
}

// FreeType's rendering of a face opened at index with design coordinates
// (16.16, none for the default) at 32 px.
class Reference {
public:
    // Coordinates are given for the axes in the font's own order; an empty list skips the call and
    // leaves the default instance. The size is set afterwards, so the scaled metrics belong to the
    // chosen coordinates.
    Reference(const char* file, long index, std::vector<FT_Fixed> coords) {
        FT_Init_FreeType(&lib_);
        EXPECT_EQ(FT_New_Face(lib_, file, index, &face_), 0);
        if (!coords.empty()) {
            EXPECT_EQ(FT_Set_Var_Design_Coordinates(face_, static_cast<FT_UInt>(coords.size()), coords.data()), 0);
        }
        FT_Set_Pixel_Sizes(face_, 0, 32);
    }
    ~Reference() {
        FT_Done_Face(face_);
        FT_Done_FreeType(lib_);
    }
    // The face stays owned by this object. Loading a character through it replaces the contents of
    // its single glyph slot, even on a const Reference.
    FT_Face face() const { return face_; }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

// Every character of the text export at out against the reference: its
// metrics and the alpha of every pixel of its rectangle (white glyphs).
void expectSameGlyphs(const std::string& out, const Reference& ref) {
    const std::vector<Tag> tags = readTextDescriptor(readBytes(out + ".fnt"));
    ASSERT_GE(tags.size(), 4u);
    const int base = tags[1].num("base");
    // The ascender is in 64ths of a pixel and is rounded up to a whole one: 2000 is 31.25 px and
    // gives 32, while 1984 is exactly 31 and stays 31.
    EXPECT_EQ(base, static_cast<int>((ref.face()->size->metrics.ascender + 63) >> 6));
    Rgba page;
    ASSERT_TRUE(decodePng(readBytes(out + "_0.png"), page));
    // Only page 0 was decoded, so glyphs on a second page would be compared with the wrong image.
    ASSERT_EQ(tags[1].num("pages"), 1);
    int checked = 0;
    for (const Tag& t : tags) {
        if (t.name != "char") continue;
        const uint32_t code = static_cast<uint32_t>(t.num("id"));
        ASSERT_EQ(FT_Load_Char(ref.face(), code, FT_LOAD_RENDER), 0);
        const FT_GlyphSlot g = ref.face()->glyph;
        ASSERT_EQ(t.num("width"), static_cast<int>(g->bitmap.width)) << code;
        ASSERT_EQ(t.num("height"), static_cast<int>(g->bitmap.rows)) << code;
        EXPECT_EQ(t.num("xoffset"), g->bitmap_left) << code;
        // FreeType measures the bitmap's top upwards from the baseline and the descriptor
        // downwards from the top of the line: with a base of 31 and a top of 24 the offset is 7.
        EXPECT_EQ(t.num("yoffset"), base - g->bitmap_top) << code;
        // Adding 32 before the shift rounds to the nearest pixel: an advance of 1180 is 18.4 px
        // and gives 18.
        EXPECT_EQ(t.num("xadvance"), static_cast<int>((g->advance.x + 32) >> 6)) << code;
        for (unsigned y = 0; y < g->bitmap.rows; ++y) {
            for (unsigned x = 0; x < g->bitmap.width; ++x) {
                const uint8_t* px = page.at(t.num("x") + static_cast<int>(x), t.num("y") + static_cast<int>(y));
                // Rows of the FreeType bitmap are pitch bytes apart, which can be more than the
                // width. The check is an ASSERT so that one shifted glyph does not report every
                // pixel.
                ASSERT_EQ(px[3], g->bitmap.buffer[y * static_cast<unsigned>(g->bitmap.pitch) + x])
                    << "U+" << code << " at " << x << "," << y;
            }
        }
        ++checked;
    }
    // The loop looks only at characters that are in the descriptor, so this count, 126 - 32 + 1,
    // is what notices a lost one.
    EXPECT_EQ(checked, 95);
}

// FreeType takes design coordinates as 16.16 fixed point: 650 becomes 42598400 and -10 becomes
// -655360.
FT_Fixed fixed(double v) { return static_cast<FT_Fixed>(v * 65536); }

TEST_F(FaceChoiceTest, AxesAndInstancesRenderAsFreeTypeDoesWithThoseCoordinates) {
    struct Row {
        std::vector<std::string> choice;
        long refIndex;
        std::vector<FT_Fixed> refCoords;  // wght, slnt
        const char* face;
        int bold, italic;
        // Whether the run must report a value outside the axis' range.
        bool note;
    };
    // The rows pair each choice with the coordinates it should come to. 400 is the default weight,
    // so its reference needs none, and 1000 is limited to 900 with a note. Instance names match
    // without regard to case, and an axis given next to an instance changes just that axis.
    // Coordinates that fit no named instance are spelt out in the face name, as with 650 and -10.
    const std::vector<Row> rows = {
        {{}, 0, {}, "Inter", 0, 0, false},
        {{"--axis", "wght=400"}, 0, {}, "Inter", 0, 0, false},
        {{"--axis", "wght=900"}, 0, {fixed(900), 0}, "Inter Black", 1, 0, false},
        {{"--axis", "wght=1000"}, 0, {fixed(900), 0}, "Inter Black", 1, 0, true},
        {{"--instance", "Bold"}, 0, {fixed(700), 0}, "Inter Bold", 1, 0, false},
        {{"--axis", "wght=650", "--axis", "slnt=-10"}, 0, {fixed(650), fixed(-10)}, "Inter wght 650 slnt -10", 1, 1,
         false},
        {{"--instance", "semi bold", "--axis", "slnt=-10"}, 0, {fixed(600), fixed(-10)}, "Inter Semi Bold Italic", 1, 1,
         false},
    };
    for (const Row& row : rows) {
        std::string joined;
        for (const std::string& a : row.choice) joined += a + " ";
        SCOPED_TRACE(joined);
        std::vector<std::string> args = exportArgs(kInter, path("f"));
        args.insert(args.begin() + 2, row.choice.begin(), row.choice.end());
        const RunResult r = runProgram(args, dir_.string());
        ASSERT_EQ(r.code, 0) << r.err;
        // The note must appear for the row that expects it and for no other. It is expected even
        // though exportArgs passes --quiet.
        EXPECT_EQ(r.err.find("outside the axis' range 100 to 900") != std::string::npos, row.note) << r.err;
        const std::vector<Tag> tags = readTextDescriptor(readBytes(path("f.fnt")));
        EXPECT_EQ(tags[0].values.at("face"), row.face);
        EXPECT_EQ(tags[0].num("bold"), row.bold);
        EXPECT_EQ(tags[0].num("italic"), row.italic);
        // The temporary Reference lives until the call returns, so its face stays open for the
        // whole comparison.
        expectSameGlyphs(path("f"), Reference(kInter, row.refIndex, row.refCoords));
    }
}

TEST_F(FaceChoiceTest, FacePicksTheFaceOfACollection) {
    for (long face : {0L, 1L, 2L}) {
        SCOPED_TRACE(face);
        std::vector<std::string> args = exportArgs(kCjk, path("f"));
        args.insert(args.begin() + 2, {"--face", std::to_string(face)});
        const RunResult r = runProgram(args, dir_.string());
        ASSERT_EQ(r.code, 0) << r.err;
        // The reference is opened at the same index as the export, so both the name and the pixels
        // show which face of the collection was really used.
        const Reference ref(kCjk, face, {});
        EXPECT_EQ(readTextDescriptor(readBytes(path("f.fnt")))[0].values.at("face"), ref.face()->family_name);
        expectSameGlyphs(path("f"), ref);
    }
}

TEST_F(FaceChoiceTest, ListFacesTellsWhatEachFaceHas) {
    struct Row {
        std::string file;
        std::vector<std::string> lines;  // each must appear
        // Text that must not appear, such as a face number one past the last, which shows that the
        // list ends where it should.
        std::vector<std::string> absent;
    };
    const std::vector<Row> rows = {
        {kInter,
         {"face 0: Inter, Regular\n", "  axes: wght 100..900 (default 400), slnt -10..0 (default 0)\n",
          "Thin, Thin Italic,", ", Black, Black Italic\n", "  colour: no\n", "  kerning: GPOS\n"},
         {"face 1:", "bitmap strikes"}},
        {kCjk,
         {"face 0: WenQuanYi Zen Hei, Regular\n", "face 1: WenQuanYi Zen Hei Mono, Regular\n",
          "face 2: WenQuanYi Zen Hei Sharp, Regular\n", "  bitmap strikes: 12, 13, 14, 15, 16 px\n"},
         {"face 3:", "axes"}},
        {kEmoji, {"face 0: Noto Color Emoji, Regular\n", "  bitmap strikes: 109 px\n", "  colour: yes\n"}, {"axes"}},
        {kDejaVu + "DejaVuSans.ttf", {"face 0: DejaVu Sans, Book\n", "  hinting: TrueType instructions\n"}, {}},
    };
    // One library serves all rows; each row opens and closes its own face from it.
    FT_Library lib;
    FT_Init_FreeType(&lib);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const RunResult r = runProgram({"--list-faces", row.file}, dir_.string());
        EXPECT_EQ(r.code, 0) << r.err;
        for (const std::string& l : row.lines) EXPECT_NE(r.out.find(l), std::string::npos) << l << "\n" << r.out;
        for (const std::string& l : row.absent) EXPECT_EQ(r.out.find(l), std::string::npos) << l << "\n" << r.out;
        FT_Face face;
        ASSERT_EQ(FT_New_Face(lib, row.file.c_str(), 0, &face), 0);
        // The glyph count is read from the font through FreeType, not written in the table, and it
        // is taken from face 0 even when the file is a collection.
        EXPECT_NE(r.out.find("  glyphs: " + std::to_string(face->num_glyphs) + "\n"), std::string::npos);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
}

// A bitmap font of one 16 px strike, as BDF text.
std::string bdf16() {
    std::string s =
        "STARTFONT 2.1\nFONT -test-fixed-medium-r-normal--16-160-72-72-c-80-iso10646-1\nSIZE 16 72 72\n"
        "FONTBOUNDINGBOX 8 16 0 -4\nSTARTPROPERTIES 3\nPIXEL_SIZE 16\nFONT_ASCENT 12\nFONT_DESCENT 4\n"
        "ENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 16 0 -4\nBITMAP\n";
    for (int i = 0; i < 16; ++i) s += i % 2 ? "FF\n" : "81\n";
    return s + "ENDCHAR\nENDFONT\n";
}

TEST_F(FaceChoiceTest, BadChoicesNameWhatTheFontHas) {
    writeBytes(path("test.bdf"), bdf16());
    struct Row {
        std::vector<std::string> args;
        // A face, size or file that is not there ends with 1. An unknown instance or axis, or an
        // option that is malformed or out of place, ends with 2.
        int code;
        std::string says;
    };
    const std::string out = path("f");
    const std::vector<Row> rows = {
        {{"--font", kCjk, "--face", "3", "--output", out}, 1, "no face 3; it has 3 faces (0 to 2)"},
        {{"--font", kInter, "--face", "1", "--output", out}, 1, "it has 1 face (0)"},
        {{"--font", kInter, "--instance", "Heavy", "--output", out}, 2,
         "no instance Heavy; instances: Thin, Thin Italic, "},
        {{"--font", kInter, "--axis", "wdth=80", "--output", out}, 2, "no axis wdth; axes: wght, slnt"},
        {{"--font", kSans, "--axis", "wght=700", "--output", out}, 2, "not a variable font"},
        {{"--font", kSans, "--instance", "Bold", "--output", out}, 2, "not a variable font"},
        {{"--font", kInter, "--axis", "wght", "--output", out}, 2, "--axis wght: give TAG=VALUE"},
        {{"--font", kInter, "--axis", "wght=bold", "--output", out}, 2, "--axis wght=bold"},
        {{"--font", kInter, "--axis", "weight=700", "--output", out}, 2, "--axis weight=700"},
        {{"--font", kInter, "--face", "-1", "--output", out}, 2, "--face -1"},
        {{"--face", "1", "--font", kCjk, "--output", out}, 2, "--face: give it after the --font"},
        {{"--font", path("test.bdf"), "--output", out}, 1, "test.bdf: no glyphs at 32 px; sizes: 16"},
        {{"--list-faces", path("none.ttf")}, 1, "none.ttf"},
        {{"--list-faces", path("test.bdf")}, 0, ""},
    };
    for (const Row& row : rows) {
        std::string joined;
        for (const std::string& a : row.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const RunResult r = runProgram(row.args, dir_.string());
        EXPECT_EQ(r.code, row.code) << r.err;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
        // All rows share one output path, so this shows that a refused choice leaves no descriptor
        // behind, and a file left by one row would fail the later ones as well.
        EXPECT_FALSE(std::filesystem::exists(out + ".fnt"));
    }
    // The strike it has exports.
    EXPECT_EQ(runProgram({"--font", path("test.bdf"), "--size", "16", "--chars", "65", "--output", out}, dir_.string()).code, 0);
}

}  // namespace
