// The C header: compiled by gcc as C99 with every warning an error, then a
// small C program reads it back (every glyph's table row and pixels, the
// lookup, a string drawn into a buffer), and that is compared with the
// coverage it was made from and with the PNG export of the same font.
#include <cstdio>
#include <cstdlib>
#include <set>

#include "export/write_c_header.h"
#include "export_fixture.h"

namespace {

const std::string kCompile = "gcc -std=c99 -Wall -Wextra -pedantic -Werror";

// The reader program. P_ and UP_ stand for the header's names; TEXT is the
// string to draw (code points), ABSENT code points the font must not find.
// It prints the constants, then each glyph ("glyph id w h xo yo xa found"
// and one line of pixels per row, 0..255, then a mono row's unused bits),
// then the lookups of ABSENT, then the string drawn into a canvas: pen at
// x 8, line top at y 8, each pixel the larger of the canvas and the glyph.
const char* const kReader = R"(#include <stdio.h>
#include "HEADER"

#define CANVAS_W 700
#define CANVAS_H (UP_LINE_HEIGHT + 16)
static uint8_t canvas[CANVAS_H][CANVAS_W];

static int pixel(const P_glyph *g, int x, int y)
{
    const uint8_t *row = P_bitmap + g->offset + (size_t)y * UP_ROW_BYTES(g->width);
#if UP_BITS_PER_PIXEL == 1
    return (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
#else
    return row[x];
#endif
}

int main(void)
{
    static const uint32_t text[] = {TEXT};
    static const uint32_t absent[] = {ABSENT};
    unsigned i;
    int n, x, y, pen = 8; /* n signed: a count of 0 is no always-false comparison */
    printf("line %d base %d bits %d count %d bytes %lu\n", UP_LINE_HEIGHT, UP_BASE, UP_BITS_PER_PIXEL,
           UP_GLYPH_COUNT, (unsigned long)sizeof P_bitmap);
    for (n = 0; n < UP_GLYPH_COUNT; ++n) {
        const P_glyph *g = &P_glyphs[n];
        printf("glyph %lu %d %d %d %d %d %s\n", (unsigned long)g->code_point, g->width, g->height, g->x_offset,
               g->y_offset, g->x_advance, P_find(g->code_point) == g ? "found" : "lost");
        for (y = 0; y < g->height; ++y) {
            for (x = 0; x < g->width; ++x) printf(" %d", pixel(g, x, y));
#if UP_BITS_PER_PIXEL == 1
            if (g->width % 8 != 0) {
                const uint8_t last = P_bitmap[g->offset + (size_t)y * UP_ROW_BYTES(g->width) + (size_t)(g->width / 8)];
                printf(" unused %d", last & ((1 << (8 - g->width % 8)) - 1));
            }
#endif
            printf("\n");
        }
    }
    for (i = 0; i < sizeof absent / sizeof absent[0]; ++i) {
        printf("absent %lu %s\n", (unsigned long)absent[i], P_find(absent[i]) == NULL ? "none" : "FOUND");
    }
    for (i = 0; i < sizeof text / sizeof text[0]; ++i) {
        const P_glyph *g = P_find(text[i]);
        if (g == NULL) continue;
        for (y = 0; y < g->height; ++y) {
            for (x = 0; x < g->width; ++x) {
                const int cx = pen + g->x_offset + x, cy = 8 + g->y_offset + y;
                if (cx >= 0 && cy >= 0 && cx < CANVAS_W && cy < CANVAS_H && pixel(g, x, y) > canvas[cy][cx]) {
                    canvas[cy][cx] = (uint8_t)pixel(g, x, y);
                }
            }
        }
        pen += g->x_advance;
    }
    printf("canvas %d %d\n", CANVAS_W, CANVAS_H);
    for (y = 0; y < CANVAS_H; ++y) {
        for (x = 0; x < CANVAS_W; ++x) printf(" %d", canvas[y][x]);
        printf("\n");
    }
    return 0;
}
)";

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

std::string codeList(const std::vector<uint32_t>& codes) {
    std::string s;
    for (uint32_t c : codes) s += (s.empty() ? "" : ", ") + std::to_string(c) + "u";
    return s;
}

// What the reader printed, in the shape it prints it.
struct Glyph {
    uint32_t id = 0;
    int width = 0, height = 0, xoffset = 0, yoffset = 0, xadvance = 0;
    std::vector<std::vector<int>> pixels;  // rows
    bool operator==(const Glyph&) const = default;
};
struct Readout {
    int line = 0, base = 0, bits = 0, count = 0;
    unsigned long bytes = 0;
    std::vector<Glyph> glyphs;
    std::vector<std::string> lookups;   // "found" / "lost" per glyph, then "none" / "FOUND" per absent code
    std::vector<int> unusedBits;        // mono rows' padding bits
    int canvasW = 0, canvasH = 0;
    std::vector<int> canvas;
};

Readout parseReadout(const std::string& out) {
    Readout r;
    std::istringstream in(out);
    std::string word;
    in >> word >> r.line >> word >> r.base >> word >> r.bits >> word >> r.count >> word >> r.bytes;
    std::string line;
    std::getline(in, line);
    Glyph* current = nullptr;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        if (line.rfind("glyph ", 0) == 0) {
            Glyph g;
            std::string found;
            ls >> word >> g.id >> g.width >> g.height >> g.xoffset >> g.yoffset >> g.xadvance >> found;
            r.lookups.push_back(found);
            r.glyphs.push_back(g);
            current = &r.glyphs.back();
        } else if (line.rfind("absent ", 0) == 0) {
            ls >> word >> word >> word;
            r.lookups.push_back(word);
        } else if (line.rfind("canvas ", 0) == 0) {
            ls >> word >> r.canvasW >> r.canvasH;
            int v;
            while (in >> v) r.canvas.push_back(v);
            break;
        } else if (current != nullptr) {
            std::vector<int> row;
            while (ls >> word) {
                if (word == "unused") {
                    int bits;
                    ls >> bits;
                    r.unusedBits.push_back(bits);
                } else {
                    row.push_back(std::stoi(word));
                }
            }
            current->pixels.push_back(row);
        }
    }
    return r;
}

class CHeader : public InTempDir {
protected:
    // Compiles the reader against dir/NAME.h with the names of prefix and
    // runs it. Any compiler message fails the test.
    Readout compileAndRead(const std::string& header, const std::string& prefix, const std::vector<uint32_t>& text,
                           const std::vector<uint32_t>& absent) {
        std::string up = prefix;
        for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string source = replaceAll(kReader, "HEADER", header);
        source = replaceAll(source, "UP_", up + "_");
        source = replaceAll(source, "P_", prefix + "_");
        source = replaceAll(source, "{TEXT}", "{" + (text.empty() ? std::string("0u") : codeList(text)) + "}");
        source = replaceAll(source, "{ABSENT}", "{" + (absent.empty() ? std::string("0u") : codeList(absent)) + "}");
        writeBytes(path("reader.c"), source);
        const std::string log = path("gcc.log"), exe = path("reader"), out = path("reader.out");
        const std::string cmd = kCompile + " " + shellWord(path("reader.c")) + " -o " + shellWord(exe) + " >" +
                                shellWord(log) + " 2>&1 && " + shellWord(exe) + " >" + shellWord(out);
        EXPECT_EQ(std::system(cmd.c_str()), 0) << readBytes(log);
        EXPECT_EQ(readBytes(log), "") << "compiler messages";
        return parseReadout(readBytes(out));
    }

    // A file that includes the header and uses nothing of it compiles
    // without a message as well (nothing unused is reported).
    void compilesUnused(const std::string& header) {
        writeBytes(path("unused.c"), "#include \"" + header + "\"\nint main(void) { return 0; }\n");
        const std::string log = path("unused.log");
        const std::string cmd = kCompile + " -c " + shellWord(path("unused.c")) + " -o " + shellWord(path("unused.o")) +
                                " >" + shellWord(log) + " 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << readBytes(log);
        EXPECT_EQ(readBytes(log), "");
    }
};

TEST(CIdentifier, NamesBecomeCIdentifiers) {
    const std::pair<std::string, std::string> rows[] = {
        {"ui_font", "ui_font"}, {"ui-font", "ui_font"}, {"Big Font.v2", "Big_Font_v2"},
        {"8x8", "font_8x8"},    {"\xC3\xA9t\xC3\xA9", "__t__"}, {"int", "int"},
    };
    for (const auto& [name, id] : rows) EXPECT_EQ(cIdentifier(name), id) << name;
    // A name that stands alone (the font object of LVGL and Adafruit GFX)
    // is no keyword of C or C++.
    const std::pair<std::string, std::string> alone[] = {
        {"int", "font_int"}, {"default", "font_default"}, {"new", "font_new"}, {"xor_eq", "font_xor_eq"},
        {"auto-1", "auto_1"}, {"Int", "Int"}, {"8x8", "font_8x8"},
    };
    for (const auto& [name, id] : alone) EXPECT_EQ(cVariableName(name), id) << name;
}

// Fonts whose NAME is a keyword compile: LVGL's source as C, both headers
// as C++ (where Arduino sketches include them), their font object named
// font_NAME.
TEST_F(CHeader, KeywordNamesStillCompileAsFonts) {
    const std::string tests = std::string(BFM_SOURCE_DIR) + "/tests/export";
    struct Row {
        std::string format, name;
        std::string use;  // a C++ file that includes the header and takes the font's address
    };
    const Row rows[] = {
        {"lvgl", "default", "#include \"default.h\"\nconst void *use(void) { return &font_default; }\n"},
        {"adafruit", "new",
         "#include <stdint.h>\n#include \"gfxfont.h\"\n#include \"new.h\"\n"
         "const void *use(void) { return &font_new; }\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        const RunResult run = runProgram({"--font", kSans, "--size", "12", "--format", row.format, "--quiet",
                                          "--output", path(row.name)},
                                         dir_.string());
        ASSERT_EQ(run.code, 0) << run.err;
        const std::string includes = " -DLV_LVGL_H_INCLUDE_SIMPLE -isystem " + shellWord(tests + "/lvgl") + " -I" +
                                     shellWord(tests + "/adafruit") + " -I" + shellWord(dir_.string());
        const std::string log = path("gcc.log");
        std::string cmd;
        if (row.format == "lvgl") {
            cmd = kCompile + includes + " -c " + shellWord(path(row.name + ".c")) + " -o " + shellWord(path("f.o")) +
                  " >" + shellWord(log) + " 2>&1 && ";
        }
        writeBytes(path("use.cpp"), row.use);
        cmd += "g++ -std=c++17 -Wall -Wextra -Werror" + includes + " -c " + shellWord(path("use.cpp")) + " -o " +
               shellWord(path("use.o")) + " >>" + shellWord(log) + " 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << readBytes(log);
    }
}

// A hand-made font with widths around the byte boundaries of mono rows,
// padding on every side, and an empty glyph: every pixel comes back as the
// coverage it was made from, in both pixel forms.
TEST_F(CHeader, PixelsAndTableComeBackAsGiven) {
    BmFont font;
    font.info.face = "Hand */ made";
    font.info.size = 12;
    font.info.padding[0] = 1, font.info.padding[1] = 2, font.info.padding[2] = 0, font.info.padding[3] = 3;
    font.common.lineHeight = 14;
    font.common.base = 11;
    std::vector<GlyphBitmap> glyphs;
    const uint32_t ids[] = {0x20, 0x41, 0x42, 0x7E, 0x20AC, 0x10FFFF};
    const int widths[] = {0, 1, 3, 5, 6, 12};  // padded: 0, 6, 8, 10, 11, 17
    const int rows[] = {0, 2, 3, 1, 4, 5};
    for (int i = 0; i < 6; ++i) {
        GlyphBitmap g;
        g.code = ids[i];
        g.width = widths[i];
        g.rows = rows[i];
        for (int p = 0; p < g.width * g.rows; ++p) g.coverage.push_back(static_cast<uint8_t>((p * 97 + i * 31) % 256));
        BmChar c;
        c.id = g.code;
        c.width = g.width == 0 ? 0 : g.width + 5;
        c.height = g.rows == 0 ? 0 : g.rows + 1;
        c.xoffset = -3 + i, c.yoffset = 2 - i, c.xadvance = 4 + i;
        font.chars.push_back(c);
        glyphs.push_back(g);
    }
    const std::vector<uint32_t> absent = {0, 0x1F, 0x21, 0x43, 0x20AB, 0x20AD, 0x10FFFE};
    for (bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "mono" : "8-bit");
        std::string header, error;
        ASSERT_TRUE(writeCHeader(font, glyphs, mono, "hand-made", header, error)) << error;
        writeBytes(path("hand-made.h"), header);
        compilesUnused("hand-made.h");
        const Readout r = compileAndRead("hand-made.h", "hand_made", {}, absent);
        EXPECT_EQ(r.line, 14);
        EXPECT_EQ(r.base, 11);
        EXPECT_EQ(r.bits, mono ? 1 : 8);
        EXPECT_EQ(r.count, 6);
        unsigned long bytes = 0;
        size_t partRows = 0;  // mono rows whose last byte is partly unused
        std::vector<Glyph> want;
        for (int i = 0; i < 6; ++i) {
            const BmChar& c = font.chars[static_cast<size_t>(i)];
            const GlyphBitmap& g = glyphs[static_cast<size_t>(i)];
            Glyph w{c.id, c.width, c.height, c.xoffset, c.yoffset, c.xadvance, {}};
            for (int y = 0; y < c.height; ++y) {
                std::vector<int> row;
                for (int x = 0; x < c.width; ++x) {
                    const int gx = x - 3, gy = y - 1;
                    int v = gx >= 0 && gx < g.width && gy >= 0 && gy < g.rows ? g.coverage[static_cast<size_t>(gy * g.width + gx)] : 0;
                    if (mono) v = v >= 128 ? 255 : 0;
                    row.push_back(v);
                }
                w.pixels.push_back(row);
            }
            want.push_back(w);
            if (c.width % 8 != 0) partRows += static_cast<size_t>(c.height);
            bytes += static_cast<unsigned long>(mono ? (c.width + 7) / 8 : c.width) * static_cast<unsigned long>(c.height);
        }
        EXPECT_EQ(r.bytes, bytes) << "no byte more than the rows need";
        EXPECT_EQ(r.glyphs, want);
        std::vector<std::string> lookups(6, "found");
        lookups.insert(lookups.end(), absent.size(), "none");
        EXPECT_EQ(r.lookups, lookups);
        for (int bits : r.unusedBits) EXPECT_EQ(bits, 0);
        EXPECT_EQ(r.unusedBits.size(), mono ? partRows : 0u);
    }
}

// No characters at all, or only ones without pixels, still make a header
// that compiles (C has no empty arrays) and finds nothing.
TEST_F(CHeader, EmptySetsCompile) {
    BmFont font;
    font.common.lineHeight = 10;
    std::string header, error;
    ASSERT_TRUE(writeCHeader(font, {}, false, "empty", header, error)) << error;
    writeBytes(path("empty.h"), header);
    compilesUnused("empty.h");
    Readout r = compileAndRead("empty.h", "empty", {65}, {0, 65});
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.lookups, (std::vector<std::string>{"none", "none"}));

    font.chars.push_back(BmChar{32, 0, 0, 0, 0, 0, 8, 5, 0, 15});
    GlyphBitmap space;
    space.code = 32;
    ASSERT_TRUE(writeCHeader(font, {space}, true, "empty", header, error)) << error;
    writeBytes(path("empty.h"), header);
    r = compileAndRead("empty.h", "empty", {32}, {33});
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.lookups, (std::vector<std::string>{"found", "none"}));
}

// The program's --format c against its own PNG export of the same font and
// characters, with coverage and with --mono (one bit a pixel against the
// page's 0 or 255): every glyph's metrics and pixels equal the descriptor and the
// page's alpha, and a string drawn from the header equals the same string
// drawn from the descriptor and the page.
TEST_F(CHeader, HeaderDrawsWhatThePngShows) {
    for (bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "--mono" : "coverage");
        std::filesystem::remove_all(path("out"));
        std::filesystem::create_directory(path("out"));
        std::vector<std::string> common = {"--font", kSans, "--font", kSerif, "--size", "21",
                                           "--chars", "32-126,0xE9,0x20AC,0x4E00", "--padding", "1,0,2,3"};
        if (mono) common.push_back("--mono");
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--format", "c", "--output", path("out/demo-font")});
        RunResult run = runProgram(args, dir_.string());
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "missing 1 character: U+4E00\n");
        EXPECT_EQ(listing("out"), std::vector<std::string>{"demo-font.h"}) << "the header alone, no pages";
        args = common;
        args.insert(args.end(), {"--output", path("ref")});
        run = runProgram(args, dir_.string());
        ASSERT_EQ(run.code, 0) << run.err;

        // The reference: descriptor metrics, pixels from the page's alpha.
        const std::vector<Tag> tags = readTextDescriptor(readBytes(path("ref.fnt")));
        std::vector<Rgba> pages;
        std::vector<Glyph> want;
        int lineHeight = 0, base = 0;
        for (const Tag& t : tags) {
            if (t.name == "common") lineHeight = t.num("lineHeight"), base = t.num("base");
            if (t.name == "page") {
                pages.emplace_back();
                ASSERT_TRUE(decodePng(readBytes(path(t.values.at("file"))), pages.back()));
            }
            if (t.name != "char") continue;
            Glyph g{static_cast<uint32_t>(t.num("id")), t.num("width"), t.num("height"), t.num("xoffset"),
                    t.num("yoffset"), t.num("xadvance"), {}};
            const Rgba& page = pages.at(static_cast<size_t>(t.num("page")));
            for (int y = 0; y < g.height; ++y) {
                std::vector<int> row;
                for (int x = 0; x < g.width; ++x) row.push_back(page.at(t.num("x") + x, t.num("y") + y)[3]);
                g.pixels.push_back(row);
            }
            want.push_back(g);
        }
        ASSERT_EQ(want.size(), 97u);

        std::vector<uint32_t> text;
        for (char c : std::string("Hello, World! j")) text.push_back(static_cast<uint8_t>(c));
        text.insert(text.end(), {0xE9, 't', 0x20AC, '_', 'A', 'V', 'A'});
        text.push_back(0x4E00);  // not in the font: skipped
        const Readout r = compileAndRead("out/demo-font.h", "demo_font", text, {0x4E00, 0x7F, 31});
        EXPECT_EQ(r.line, lineHeight);
        EXPECT_EQ(r.base, base);
        EXPECT_EQ(r.bits, mono ? 1 : 8);
        EXPECT_EQ(r.glyphs, want);
        std::vector<std::string> lookups(want.size(), "found");
        lookups.insert(lookups.end(), 3, "none");
        EXPECT_EQ(r.lookups, lookups);

        // The same string drawn from the descriptor and the page.
        ASSERT_EQ(r.canvasW, 700);
        ASSERT_EQ(r.canvasH, lineHeight + 16);
        std::vector<int> canvas(static_cast<size_t>(r.canvasW * r.canvasH), 0);
        int pen = 8, drawn = 0;
        for (uint32_t code : text) {
            const Glyph* g = nullptr;
            for (const Glyph& w : want) g = w.id == code ? &w : g;
            if (g == nullptr) continue;
            for (int y = 0; y < g->height; ++y) {
                for (int x = 0; x < g->width; ++x) {
                    const int cx = pen + g->xoffset + x, cy = 8 + g->yoffset + y;
                    if (cx < 0 || cy < 0 || cx >= r.canvasW || cy >= r.canvasH) continue;
                    int& px = canvas[static_cast<size_t>(cy * r.canvasW + cx)];
                    px = std::max(px, g->pixels[static_cast<size_t>(y)][static_cast<size_t>(x)]);
                    drawn += px > 0;
                }
            }
            pen += g->xadvance;
        }
        EXPECT_GT(drawn, 500);
        EXPECT_EQ(r.canvas, canvas);
    }
}

// With looks the header holds what the pages hold: four bytes a pixel.
TEST_F(CHeader, LooksComeAsTheRgbaThePagesHold) {
    const std::vector<std::string> common = {"--font", kSans, "--size", "20", "--chars", "33-126", "--outline",
                                             "2:FF000080", "--gradient", "00FF00:0000FF", "--padding", "1,0,0,2"};
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--format", "c", "--output", path("looks")});
    ASSERT_EQ(runProgram(args, dir_.string()).code, 0);
    args = common;
    args.insert(args.end(), {"--output", path("ref")});
    ASSERT_EQ(runProgram(args, dir_.string()).code, 0);
    writeBytes(path("rgba.c"), "#include <stdio.h>\n#include \"looks.h\"\n"
                               "int main(void) {\n"
                               "    int n; unsigned long b;\n"
                               "    printf(\"%d\\n\", LOOKS_BITS_PER_PIXEL);\n"
                               "    for (n = 0; n < LOOKS_GLYPH_COUNT; ++n) {\n"
                               "        const looks_glyph *g = &looks_glyphs[n];\n"
                               "        printf(\"%lu\", (unsigned long)g->code_point);\n"
                               "        for (b = 0; b < (unsigned long)g->height * LOOKS_ROW_BYTES(g->width); ++b)\n"
                               "            printf(\" %d\", looks_bitmap[g->offset + b]);\n"
                               "        printf(\"\\n\");\n"
                               "    }\n"
                               "    return 0;\n"
                               "}\n");
    const std::string cmd = kCompile + " " + shellWord(path("rgba.c")) + " -o " + shellWord(path("rgba")) + " && " +
                            shellWord(path("rgba")) + " >" + shellWord(path("rgba.out"));
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::istringstream in(readBytes(path("rgba.out")));
    int bits = 0;
    in >> bits;
    EXPECT_EQ(bits, 32);
    Rgba page;
    ASSERT_TRUE(decodePng(readBytes(path("ref_0.png")), page));
    int glyphs = 0;
    for (const Tag& t : readTextDescriptor(readBytes(path("ref.fnt")))) {
        if (t.name != "char") continue;
        uint32_t id = 0;
        in >> id;
        ASSERT_EQ(id, static_cast<uint32_t>(t.num("id")));
        for (int y = 0; y < t.num("height"); ++y) {
            for (int x = 0; x < t.num("width"); ++x) {
                const uint8_t* want = page.at(t.num("x") + x, t.num("y") + y);
                for (int k = 0; k < 4; ++k) {
                    int got = -1;
                    in >> got;
                    // Padding is clear in both; its colour is the page's own.
                    if (k < 3 && want[3] == 0) continue;
                    ASSERT_EQ(got, want[k]) << "U+" << id << " at " << x << "," << y;
                }
            }
        }
        ++glyphs;
    }
    EXPECT_EQ(glyphs, 94);
}

}  // namespace

namespace {

// Prints the kerning count, the sizes of a glyph entry and a pair, how
// far each array is from a multiple of 64 bytes, then NAME_kerning of
// each pair of PAIRS, one a line.
const char* const kKerningReader = R"(#include <stdio.h>
#include "HEADER"

int main(void)
{
    static const uint32_t pairs[][2] = {PAIRS};
    unsigned i;
    printf("%d %u %u %u %u %u\n", UP_KERNING_COUNT, (unsigned)sizeof(P_glyph), (unsigned)sizeof(P_kerning_pair),
           (unsigned)((uintptr_t)P_bitmap % 64), (unsigned)((uintptr_t)P_glyphs % 64),
           (unsigned)((uintptr_t)P_kernings % 64));
    for (i = 0; i < sizeof pairs / sizeof pairs[0]; ++i) printf("%d\n", P_kerning(pairs[i][0], pairs[i][1]));
    return 0;
}
)";

struct KerningReadout {
    int count = -1;
    unsigned glyphSize = 0, pairSize = 0;
    unsigned misalign[3] = {99, 99, 99};
    std::vector<int> amounts;
};

class CHeaderKerning : public CHeader {
protected:
    KerningReadout readKerning(const std::string& header, const std::string& prefix,
                               const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
        std::string up = prefix;
        for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string list;
        for (const auto& [a, b] : pairs) list += "{" + std::to_string(a) + "u, " + std::to_string(b) + "u}, ";
        std::string source = replaceAll(kKerningReader, "HEADER", header);
        source = replaceAll(source, "UP_", up + "_");
        source = replaceAll(source, "P_", prefix + "_");
        source = replaceAll(source, "{PAIRS}", "{" + (pairs.empty() ? std::string("{0u, 0u}") : list) + "}");
        writeBytes(path("kerning.c"), source);
        const std::string log = path("gcc.log"), exe = path("kerning"), out = path("kerning.out");
        const std::string cmd = kCompile + " " + shellWord(path("kerning.c")) + " -o " + shellWord(exe) + " >" +
                                shellWord(log) + " 2>&1 && " + shellWord(exe) + " >" + shellWord(out);
        EXPECT_EQ(std::system(cmd.c_str()), 0) << readBytes(log);
        EXPECT_EQ(readBytes(log), "") << "compiler messages";
        KerningReadout r;
        std::istringstream in(readBytes(out));
        in >> r.count >> r.glyphSize >> r.pairSize >> r.misalign[0] >> r.misalign[1] >> r.misalign[2];
        int v;
        while (in >> v) r.amounts.push_back(v);
        return r;
    }
};

// --kerning: every pair of the text descriptor comes back from
// NAME_kerning, pairs it lacks give 0; with 95 glyphs of DejaVu Sans at
// 12 px (827 bytes of mono pixels) every glyph field fits a byte but the
// offset, so an entry takes 8 bytes; --c-attribute lands on every array.
TEST_F(CHeaderKerning, PairsAsTheDescriptorHasThemInTheSmallestTypes) {
    const std::vector<std::string> common = {"--font", kSans, "--size", "12", "--mono", "--kerning"};
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--format", "c", "--c-attribute", "__attribute__((aligned(64)))", "--output", path("k")});
    RunResult run = runProgram(args, dir_.string());
    ASSERT_EQ(run.code, 0) << run.err;
    args = common;
    args.insert(args.end(), {"--output", path("ref")});
    run = runProgram(args, dir_.string());
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    std::vector<int> want;
    std::set<std::pair<uint32_t, uint32_t>> kerned;
    for (const Tag& t : readTextDescriptor(readBytes(path("ref.fnt")))) {
        if (t.name != "kerning") continue;
        pairs.emplace_back(t.num("first"), t.num("second"));
        kerned.insert(pairs.back());
        want.push_back(t.num("amount"));
    }
    ASSERT_GT(pairs.size(), 50u);
    const size_t kernedCount = pairs.size();
    for (const auto& [a, b] : std::vector<std::pair<uint32_t, uint32_t>>{{'A', 'A'}, {'V', 'A'}, {'A', 'V'}, {0, 0}, {'T', 0x10FFFF}, {0xFFFFFFFFu, 'A'}}) {
        if (kerned.count({a, b}) != 0) continue;
        pairs.emplace_back(a, b);
        want.push_back(0);
    }
    const KerningReadout r = readKerning("k.h", "k", pairs);
    EXPECT_EQ(r.count, static_cast<int>(kernedCount));
    EXPECT_EQ(r.amounts, want);
    EXPECT_EQ(r.glyphSize, 8u);
    EXPECT_EQ(r.pairSize, 3u);
    EXPECT_EQ(r.misalign[0], 0u);
    EXPECT_EQ(r.misalign[1], 0u);
    EXPECT_EQ(r.misalign[2], 0u);
}

// Pairs of codes past 16 bits with amounts past 8 bits take the wider
// types; no pairs at all still compile and kern nothing.
TEST_F(CHeaderKerning, WideValuesAndNoPairs) {
    BmFont font;
    font.common.lineHeight = 10;
    font.kernings = {{0x41, 0x10FFFF, -200}, {0x42, 0x43, 3}, {0x10000, 0x41, 1000}};
    std::string header, error;
    CHeaderExtras extras;
    extras.kerning = true;
    ASSERT_TRUE(writeCHeader(font, {}, false, "wide", header, error, extras)) << error;
    writeBytes(path("wide.h"), header);
    compilesUnused("wide.h");
    KerningReadout r = readKerning("wide.h", "wide", {{0x41, 0x10FFFF}, {0x42, 0x43}, {0x10000, 0x41}, {0x43, 0x42}, {0x41, 0xFFFF}});
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.amounts, (std::vector<int>{-200, 3, 1000, 0, 0}));
    EXPECT_EQ(r.pairSize, 12u) << "two uint32_t and an int16_t";

    font.kernings.clear();
    ASSERT_TRUE(writeCHeader(font, {}, false, "wide", header, error, extras)) << error;
    writeBytes(path("wide.h"), header);
    compilesUnused("wide.h");
    r = readKerning("wide.h", "wide", {{0, 0}, {0x41, 0x42}});
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.amounts, (std::vector<int>{0, 0}));
}

TEST_F(CHeader, AttributeOnlyWithTheCHeaderAndOnOneLine) {
    const std::pair<std::vector<std::string>, std::string> rows[] = {
        {{"--format", "c", "--c-attribute", ""}, "--c-attribute needs text on one line"},
        {{"--format", "c", "--c-attribute", "PROG\nMEM"}, "--c-attribute needs text on one line"},
        {{"--c-attribute", "PROGMEM"}, "--c-attribute: only with --format c"},
        {{"--format", "lvgl", "--c-attribute", "PROGMEM"}, "--c-attribute: only with --format c"},
    };
    for (const auto& [extra, message] : rows) {
        std::vector<std::string> args = {"--font", kSans, "--output", path("f")};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = runProgram(args, dir_.string());
        EXPECT_EQ(r.code, 2) << message;
        EXPECT_EQ(r.err.rfind("bitmapfont-export: " + message, 0), 0u) << r.err;
    }
}

}  // namespace
