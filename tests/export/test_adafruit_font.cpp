// The Adafruit GFX font: compiled by gcc as C99 with every warning an error
// against our copy of gfxfont.h's two types, read back by a C program with
// the library's drawing loops (adafruit/gfx_reader.c), and compared with what
// Adafruit's converter makes: its FreeType calls are made here, glyph by
// glyph, and give the entries and bits the font must hold.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_DRIVER_H

#include <cstdio>
#include <cstdlib>

#include "export_fixture.h"

namespace {

const std::string kGfxDir = std::string(BFM_SOURCE_DIR) + "/tests/export/adafruit";
const std::string kStrict = "gcc -std=c99 -Wall -Wextra -pedantic -Werror";

struct Entry {
    int offset = 0, width = 0, height = 0, xAdvance = 0, xOffset = 0, yOffset = 0;
    bool operator==(const Entry&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << e.offset << ", " << e.width << "x" << e.height << ", adv " << e.xAdvance << ", "
              << e.xOffset << ", " << e.yOffset << "}";
}

struct GfxFont {
    int first = 0, last = 0, yAdvance = 0;
    std::vector<Entry> glyphs;
    std::vector<int> bitmap;
    std::vector<std::string> canvas;  // rows of '0' and '1'
};

// What Adafruit's converter computes for codes first..last: FreeType with
// the v35 interpreter, FT_Set_Char_Size(pt * 64, 0, dpi, 0), each code
// loaded for the monochrome target and rendered monochrome, its rows one
// bit stream padded at the glyph's end; xAdvance advance.x >> 6, xOffset
// bitmap_left, yOffset 1 - bitmap_top, yAdvance the size's height >> 6.
GfxFont convertersFont(const std::string& file, int pt, int dpi, int first, int last) {
    GfxFont f;
    FT_Library lib = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    FT_UInt v35 = TT_INTERPRETER_VERSION_35;
    EXPECT_EQ(FT_Property_Set(lib, "truetype", "interpreter-version", &v35), 0);
    FT_Face face = nullptr;
    EXPECT_EQ(FT_New_Face(lib, file.c_str(), 0, &face), 0) << file;
    EXPECT_EQ(FT_Set_Char_Size(face, pt << 6, 0, static_cast<FT_UInt>(dpi), 0), 0);
    f.first = first, f.last = last;
    f.yAdvance = static_cast<int>(face->size->metrics.height >> 6);
    for (int c = first; c <= last; ++c) {
        EXPECT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_TARGET_MONO), 0) << c;
        EXPECT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO), 0) << c;
        const FT_Bitmap& bm = face->glyph->bitmap;
        f.glyphs.push_back(Entry{static_cast<int>(f.bitmap.size()), static_cast<int>(bm.width),
                                 static_cast<int>(bm.rows), static_cast<int>(face->glyph->advance.x >> 6),
                                 face->glyph->bitmap_left, 1 - face->glyph->bitmap_top});
        int bit = 0, byte = 0;
        for (unsigned y = 0; y < bm.rows; ++y) {
            for (unsigned x = 0; x < bm.width; ++x) {
                if (bm.buffer[y * static_cast<unsigned>(bm.pitch) + x / 8] & (0x80 >> (x & 7))) byte |= 0x80 >> bit;
                if (++bit == 8) {
                    f.bitmap.push_back(byte);
                    bit = byte = 0;
                }
            }
        }
        if (bit > 0) f.bitmap.push_back(byte);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return f;
}

class AdafruitFont : public InTempDir {
protected:
    // Compiles the reader with dir/NAME.h (strict flags: the header and a
    // program that uses it) and runs it with input; the font as it reads it.
    GfxFont compileAndRead(const std::string& dir, const std::string& name, const std::string& input) {
        const std::string log = path("gcc.log"), exe = path("gfx_reader");
        const std::string cmd = kStrict + " -I" + shellWord(kGfxDir) + " -I" + shellWord(dir) + " -DFONT_HEADER='\"" +
                                name + ".h\"' -DFONT_NAME=" + name + " -DFONT_BITMAPS=" + name + "Bitmaps " +
                                shellWord(kGfxDir + "/gfx_reader.c") + " -o " + shellWord(exe) + " >" +
                                shellWord(log) + " 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << readBytes(log);
        EXPECT_EQ(readBytes(log), "") << "compiler messages";
        writeBytes(path("gfx.in"), input);
        const std::string run = shellWord(exe) + " <" + shellWord(path("gfx.in")) + " >" + shellWord(path("gfx.out"));
        EXPECT_EQ(std::system(run.c_str()), 0);
        GfxFont f;
        std::istringstream in(readBytes(path("gfx.out")));
        std::string word;
        size_t bytes = 0;
        in >> word >> f.first >> f.last >> f.yAdvance >> bytes;
        for (int c = f.first; c <= f.last; ++c) {
            Entry e;
            in >> word >> e.offset >> e.width >> e.height >> e.xAdvance >> e.xOffset >> e.yOffset;
            f.glyphs.push_back(e);
        }
        in >> word;
        f.bitmap.resize(bytes);
        for (int& b : f.bitmap) in >> b;
        if (in >> word && word == "canvas") {
            std::string row;
            while (in >> row) f.canvas.push_back(row);
        }
        return f;
    }
};

// Our --format adafruit against the converter's calls, for fonts, sizes and
// resolutions (141 dpi, the converter's, when --pt comes without --dpi):
// the same range, entries, bits and line advance. DejaVu Sans at 8 pt
// comes to 95 entries and 970 bytes, as Adafruit's converter writes it.
TEST_F(AdafruitFont, EqualsTheConvertersGlyphsAndBits) {
    struct Row {
        std::string font;
        int pt, dpi;  // dpi 0: not given
        int first = 0x20, last = 0x7E;
    };
    const std::string dejavu = std::string(kDejaVuFolder) + "/";
    // Latin-1's accented letters at small sizes are where FreeType's default
    // interpreter hints otherwise than the converter's classic one.
    const std::vector<Row> rows = {
        {kSans, 8, 0},
        {kSerif, 12, 0},
        {dejavu + "DejaVuSansMono-Bold.ttf", 18, 0},
        {dejavu + "DejaVuSans-Oblique.ttf", 9, 72},
        {kBlankenburg, 24, 0},
        {kSans, 5, 0, 0xA0, 0xFF},
        {dejavu + "DejaVuSerif-Italic.ttf", 7, 0, 0xA0, 0xFF},
        {"/usr/share/fonts/opentype/inter/Inter-Regular.otf", 10, 0},  // CFF outlines, their own hinter
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.font + " " + std::to_string(row.pt) + " pt at " + std::to_string(row.dpi));
        std::vector<std::string> args = {"--font", row.font, "--pt", std::to_string(row.pt), "--format", "adafruit",
                                         "--chars", std::to_string(row.first) + "-" + std::to_string(row.last),
                                         "--output", path("gfx")};
        if (row.dpi != 0) args.insert(args.end(), {"--dpi", std::to_string(row.dpi)});
        const RunResult run = runProgram(args, dir_.string());
        ASSERT_EQ(run.code, 0) << run.err;
        const GfxFont got = compileAndRead(dir_.string(), "gfx", "");
        const GfxFont want = convertersFont(row.font, row.pt, row.dpi == 0 ? 141 : row.dpi, row.first, row.last);
        EXPECT_EQ(got.first, row.first);
        EXPECT_EQ(got.last, row.last);
        EXPECT_EQ(got.yAdvance, want.yAdvance);
        ASSERT_EQ(got.glyphs.size(), want.glyphs.size());
        for (size_t i = 0; i < want.glyphs.size(); ++i) EXPECT_EQ(got.glyphs[i], want.glyphs[i]) << "code " << row.first + static_cast<int>(i);
        EXPECT_EQ(got.bitmap, want.bitmap);
        if (row.font == kSans && row.pt == 8) {
            EXPECT_EQ(got.glyphs.size(), 95u);
            EXPECT_EQ(got.bitmap.size(), 970u);
        }
    }
}

// Adafruit GFX's own drawing of a text (two lines, codes past 127, a code
// the font lacks in the range) equals our preview of the same text, the
// cursor starting one row above the baseline as the library's yOffset
// counts from there.
TEST_F(AdafruitFont, DrawsWhatThePreviewShows) {
    const std::string text = "Sphinx of black quartz,\njudge my vow! \xC3\xA9t\xC3\xA9 \xC2\xB1";
    const std::vector<std::string> common = {"--font", kSerif, "--size", "20", "--chars", "32-126,0xAD-0xFF",
                                             "--colour", "000000"};
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--format", "adafruit", "--output", path("gfx"), "--preview",
                             "Sphinx of black quartz,\\njudge my vow! \xC3\xA9t\xC3\xA9 \xC2\xB1", path("p.png")});
    RunResult run = runProgram(args, dir_.string());
    ASSERT_EQ(run.code, 0) << run.err;
    args = common;
    args.insert(args.end(), {"--mono", "--output", path("ref")});
    run = runProgram(args, dir_.string());
    ASSERT_EQ(run.code, 0) << run.err;
    int base = 0;
    for (const Tag& t : readTextDescriptor(readBytes(path("ref.fnt")))) {
        if (t.name == "common") base = t.num("base");
    }
    Rgba preview;
    ASSERT_TRUE(decodePng(readBytes(path("p.png")), preview));
    std::string input = std::to_string(preview.width) + " " + std::to_string(preview.height) + " " +
                        std::to_string(base - 1) + "\n";
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t i = 0; i < text.size(); ++i) {  // UTF-8 of at most two bytes here
        const uint32_t c = p[i] < 0x80 ? p[i] : static_cast<uint32_t>((p[i] & 0x1F) << 6 | (p[i + 1] & 0x3F));
        i += p[i] < 0x80 ? 0 : 1;
        input += std::to_string(c) + " ";
    }
    const GfxFont got = compileAndRead(dir_.string(), "gfx", input);
    EXPECT_EQ(got.first, 0x20);
    EXPECT_EQ(got.last, 0xFF);
    EXPECT_EQ(got.glyphs[0x7F - 0x20], Entry({got.glyphs[0x7F - 0x20].offset, 0, 0, 0, 0, 0})) << "a code the font lacks";
    ASSERT_EQ(got.canvas.size(), static_cast<size_t>(preview.height));
    int inked = 0;
    for (int y = 0; y < preview.height; ++y) {
        std::string want;
        for (int x = 0; x < preview.width; ++x) {
            const uint8_t v = preview.at(x, y)[0];
            EXPECT_TRUE(v == 0 || v == 255) << "one bit a pixel";
            want += v == 0 ? '1' : '0';
            inked += v == 0;
        }
        EXPECT_EQ(got.canvas[static_cast<size_t>(y)], want) << "row " << y;
    }
    EXPECT_GT(inked, 800);
}

// What the format refuses: options it has no use for (exit 2), and codes,
// sizes and bitmaps past its fields (exit 1, the limit named); nothing is
// left behind.
TEST_F(AdafruitFont, RefusesWhatItCannotHold) {
    struct Row {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const std::vector<Row> rows = {
        {{"--kerning"}, 2, "--kerning: not with --format adafruit"},
        {{"--sdf", "4"}, 2, "--sdf: not with --format adafruit"},
        {{"--page", "64x64"}, 2, "--page: --format adafruit writes no pages"},
        {{"--bpp", "4"}, 2, "--bpp: only with --format lvgl"},
        {{"--chars", "65,0x100"}, 1, "U+0100: --format adafruit takes codes 0 to 255"},
        {{"--chars", "0x4E00"}, 1, "U+4E00: --format adafruit takes codes 0 to 255"},
        {{"--size", "300", "--chars", "87"}, 1, "U+0057: its box of"},
        {{"--size", "200", "--chars", "108"}, 1, "U+006C: its offset of"},
        {{"--size", "250", "--chars", "45"}, 1, "the line height of 291 px is past the 255"},
        {{"--size", "150", "--chars", "32-126"}, 1, "the bitmap passes the 65535 bytes"},
    };
    std::filesystem::create_directory(path("out"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        std::vector<std::string> args = {"--font", kSans, "--format", "adafruit", "--output", path("out/f")};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult r = runProgram(args, dir_.string());
        EXPECT_EQ(r.code, row.code);
        EXPECT_NE(r.err.substr(0, r.err.find('\n')).find(row.message), std::string::npos) << r.err;
        EXPECT_EQ(listing("out"), std::vector<std::string>{});
    }
}

}  // namespace
