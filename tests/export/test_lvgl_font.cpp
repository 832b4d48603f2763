// The LVGL font: compiled by gcc as C99 with every warning an error against
// our header of LVGL 8.3's and 9.x's font structures, then read back by a
// small C program that looks glyphs up and draws text as LVGL does (see
// lvgl/lvgl_reader.c). What it draws must equal the same text drawn from
// the PNG export with the coverage quantised to the font's bits.
#include <cstdio>
#include <cstdlib>

#include "export/write_lvgl.h"
#include "export_fixture.h"

namespace {

// The folder that holds the test's own LVGL header and lvgl_reader.c. BFM_SOURCE_DIR comes from
// the build, so the path does not depend on the directory the test is started from.
const std::string kLvglDir = std::string(BFM_SOURCE_DIR) + "/tests/export/lvgl";
// Flags for compiling the exported font alone. The reader is built with a looser set, without
// -pedantic.
const std::string kStrict = "gcc -std=c99 -Wall -Wextra -pedantic -Werror";

// Decodes UTF-8 by hand, taking the sequence length from the lead byte alone. The input must be
// well-formed, since nothing here checks the continuation bytes or the end of the string.
std::vector<uint32_t> codesOf(const std::string& utf8) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<uint8_t>(utf8[i]);
        const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. The euro sign E2 82 AC gives 2, then 0x82, then 0x20AC.
        uint32_t c = len == 1 ? b : b & (0x3F >> (len - 1));
        for (int k = 1; k < len; ++k) c = c << 6 | (static_cast<uint8_t>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        out.push_back(c);
        i += static_cast<size_t>(len);
    }
    return out;
}

// An RGB canvas.
struct Canvas {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Compares the size as well as every byte, so a reader that writes too few or too many bytes
    // also counts as a difference.
    bool operator==(const Canvas&) const = default;
};

// The opacity LVGL gives a coverage byte stored at bpp bits.
int quantised(int alpha, int bpp) {
    const int v = alpha >> (8 - bpp);
    return v * 255 / ((1 << bpp) - 1);
}

// lines drawn from a text export (descriptor and pages) the way the
// preview draws them, with each alpha quantised to bpp bits.
Canvas drawFromPages(const std::string& dir, const std::string& fnt, const std::vector<std::vector<uint32_t>>& lines,
                     int width, int height, uint32_t colour, int bpp) {
    const std::vector<Tag> tags = readTextDescriptor(readBytes(dir + "/" + fnt));
    std::map<uint32_t, Tag> chars;
    std::map<std::pair<uint32_t, uint32_t>, int> kerning;
    std::vector<Rgba> pages;
    int lineHeight = 0;
    for (const Tag& t : tags) {
        if (t.name == "common") lineHeight = t.num("lineHeight");
        if (t.name == "char") chars[static_cast<uint32_t>(t.num("id"))] = t;
        if (t.name == "kerning") kerning[{static_cast<uint32_t>(t.num("first")), static_cast<uint32_t>(t.num("second"))}] = t.num("amount");
        // Pages are appended in the order of their lines and later picked by index, so the
        // descriptor must list them by ascending id from 0.
        if (t.name == "page") {
            pages.emplace_back();
            EXPECT_TRUE(decodePng(readBytes(dir + "/" + t.values.at("file")), pages.back()));
        }
    }
    // The canvas starts white, the same background compileAndDraw passes to the reader as
    // 0xFFFFFF.
    Canvas c{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 3), 255)};
    for (size_t n = 0; n < lines.size(); ++n) {
        int pen = 0;
        // The y offset counts down from the top of the line, so the line's top is all that is
        // needed here and the base plays no part.
        const int top = static_cast<int>(n) * lineHeight;
        for (size_t k = 0; k < lines[n].size(); ++k) {
            const auto it = chars.find(lines[n][k]);
            EXPECT_NE(it, chars.end()) << lines[n][k];
            // A missing glyph has already been recorded as a failure; skipping it keeps the end
            // iterator from being dereferenced.
            if (it == chars.end()) continue;
            const Tag& t = it->second;
            const Rgba& page = pages.at(static_cast<size_t>(t.num("page")));
            for (int y = 0; y < t.num("height"); ++y) {
                for (int x = 0; x < t.num("width"); ++x) {
                    const int cx = pen + t.num("xoffset") + x, cy = top + t.num("yoffset") + y;
                    // Pixels off the canvas are clipped, since a negative x offset can put a
                    // glyph's first columns left of 0.
                    if (cx < 0 || cy < 0 || cx >= width || cy >= height) continue;
                    const int a = quantised(page.at(t.num("x") + x, t.num("y") + y)[3], bpp);
                    for (int ch = 0; ch < 3; ++ch) {
                        uint8_t& b = c.rgb[static_cast<size_t>((cy * width + cx) * 3 + ch)];
                        const int cv = static_cast<int>((colour >> (16 - 8 * ch)) & 255);
                        // Blends over what the canvas already holds, so overlapping glyphs build
                        // up in drawing order, and 127 rounds to nearest. With colour 26, opacity
                        // 204 and white below: (5304 + 13005 + 127) / 255 = 72. The comparison is
                        // exact, so a different rounding here would make the test fail.
                        b = static_cast<uint8_t>((cv * a + b * (255 - a) + 127) / 255);
                    }
                }
            }
            pen += t.num("xadvance");
            // Kerning belongs to the pair of this glyph and the next, in that order. It is added
            // after the advance and so moves only what follows; the last glyph of a line has no
            // pair.
            if (k + 1 < lines[n].size()) {
                const auto kern = kerning.find({lines[n][k], lines[n][k + 1]});
                if (kern != kerning.end()) pen += kern->second;
            }
        }
    }
    return c;
}

class LvglFont : public InTempDir {
protected:
    // Builds the font dir/NAME.c with the reader for an LVGL major version
    // (strict flags for the font; its header reached as "lvgl.h" or, with
    // nested, as "lvgl/lvgl.h") and draws lines on a width x height canvas.
    Canvas compileAndDraw(const std::string& dir, const std::string& name, int major, bool large, bool nested,
                          const std::vector<std::vector<uint32_t>>& lines, int width, int height, uint32_t colour,
                          std::string* glyphLog = nullptr) {
        // The same definitions go to both compilations, because the version and the large switch
        // decide the layout of the structures the font object and the reader share. With -isystem,
        // gcc keeps quiet about the header itself, so strict warnings concern the exported font.
        // The nested form adds the parent folder, from which "lvgl/lvgl.h" resolves.
        const std::string defs = " -DLVGL_VERSION_MAJOR=" + std::to_string(major) +
                                 (large ? " -DLV_FONT_FMT_TXT_LARGE=1" : "") +
                                 (nested ? " -isystem " + shellWord(kLvglDir + "/..")
                                         : " -DLV_LVGL_H_INCLUDE_SIMPLE -isystem " + shellWord(kLvglDir));
        const std::string log = path("gcc.log"), exe = path("reader");
        const std::string font = shellWord(dir + "/" + name + ".c"), obj = shellWord(path("font.o"));
        std::string cmd = kStrict + defs + " -c " + font + " -o " + obj + " >" + shellWord(log) + " 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << readBytes(log);
        // A zero exit code is not enough: the log must be empty too, so that even a message
        // -Werror does not turn into an error is noticed.
        EXPECT_EQ(readBytes(log), "") << "compiler messages on the font";
        // The single quotes carry the double quotes of the header name through the shell into the
        // macro. name also goes unquoted into the command and becomes a C symbol, so it must be a
        // plain identifier.
        cmd = "gcc -std=c99 -O1 -Wall -Wextra -Werror" + defs + " -I" + shellWord(dir) + " -DFONT_HEADER='\"" + name +
              ".h\"' -DFONT_NAME=" + name + " " + shellWord(kLvglDir + "/lvgl_reader.c") + " " + obj + " -o " +
              shellWord(exe) + " >" + shellWord(log) + " 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << readBytes(log);
        // The first input line holds width, height, text colour and background, all in decimal.
        // Each text line follows as its number of codes and then the codes, so "AV" is sent as "2
        // 65 86".
        std::string input = std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(colour) +
                            " " + std::to_string(0xFFFFFF) + "\n";
        for (const auto& line : lines) {
            input += std::to_string(line.size());
            for (uint32_t c : line) input += " " + std::to_string(c);
            input += "\n";
        }
        writeBytes(path("reader.in"), input);
        // The reader's stdout carries nothing but raw RGB bytes; its messages go to stderr, which
        // is kept in a separate file so that it cannot mix with the pixels.
        cmd = shellWord(exe) + " <" + shellWord(path("reader.in")) + " >" + shellWord(path("reader.out")) + " 2>" +
              shellWord(path("reader.err"));
        EXPECT_EQ(std::system(cmd.c_str()), 0) << readBytes(path("reader.err"));
        if (glyphLog != nullptr) *glyphLog = readBytes(path("reader.err"));
        // The whole of stdout is taken as the pixel data without checking its length here; the
        // canvas comparison catches a wrong one.
        return Canvas{width, height, [&] {
                          const std::string out = readBytes(path("reader.out"));
                          return std::vector<uint8_t>(out.begin(), out.end());
                      }()};
    }
};

// The program's --format lvgl at every bit depth, plain and compressed,
// for LVGL 8 and 9, with kerning (16-bit glyph ids past 255 glyphs, 8-bit
// ones below; a kern_scale past 16 where an amount passes 7 px), FORMAT0
// and SPARSE maps and the large fields: LVGL's reading of it draws the
// text as the pages do, quantised to the font's bits, and at 8 and 1 bits
// equal to the program's own --preview.
TEST_F(LvglFont, DrawsWhatThePagesShowAtEveryDepth) {
    struct Text {
        const char* chars;
        int size;
        const char* preview;  // lines split by "\\n"
    };
    // Past 255 glyphs, and scattered codes for a SPARSE map.
    const Text wide = {"32-126,0xA0-0x17F,0x2019,0x2026,0x20AC", 16,
                       "Sphinx of black quartz, judge my vow! AVA\\nŦŧ Ţo Ťa Ŵa Ÿo T. €1…, «Wąż» ľ’ AV"};
    // ASCII at 64 px: 8-bit ids, and "Y." kerned by more than 7 px.
    const Text ascii = {"32-126", 64, "Type Y. Taw,\\nLT AVA FPy."};
    struct Row {
        int bpp;
        bool compress;
        int major;
        bool large, nested;
        // A reference, so the texts have to outlive the rows; both are locals of the same test.
        const Text& text;
    };
    // Compression appears only with 2 and 4 bits, since the program refuses it at 1 and 8.
    const Row rows[] = {
        {1, false, 8, false, false, wide}, {2, false, 9, false, false, wide}, {2, true, 8, false, false, wide},
        {4, false, 8, false, true, wide},  {4, true, 9, false, false, wide},  {8, false, 9, false, false, wide},
        {8, false, 8, true, false, wide},  {4, false, 9, false, false, ascii}, {2, true, 8, false, false, ascii},
    };
    const uint32_t colour = 0x1A4B8C;
    for (const Row& row : rows) {
        SCOPED_TRACE("bpp " + std::to_string(row.bpp) + (row.compress ? " compressed" : "") + " LVGL " +
                     std::to_string(row.major) + (row.large ? " large" : "") + " chars " + row.text.chars);
        std::vector<std::vector<uint32_t>> lines;
        const std::string previewText = row.text.preview;
        // Splits at the two characters backslash and n, not at a real newline, hence the step of
        // 2. In the ASCII text the first cut is at 12 and the second line starts at 14. For the
        // last line npos is passed as the length, which takes the rest.
        for (size_t from = 0;;) {
            const size_t cut = previewText.find("\\n", from);
            lines.push_back(codesOf(previewText.substr(from, cut == std::string::npos ? cut : cut - from)));
            if (cut == std::string::npos) break;
            from = cut + 2;
        }
        // Emptied for every row, because the listing below must show exactly this run's three
        // files.
        std::filesystem::remove_all(path("out"));
        std::filesystem::create_directory(path("out"));
        std::vector<std::string> common = {"--font", kSans, "--size", std::to_string(row.text.size), "--chars",
                                           row.text.chars, "--kerning", "--colour", "1A4B8C"};
        std::vector<std::string> args = common;  // 1 bit is monochrome without --mono
        args.insert(args.end(), {"--format", "lvgl", "--bpp", std::to_string(row.bpp), "--output", path("out/sans16"),
                                 "--preview", previewText, path("out/preview.png")});
        if (row.compress) args.push_back("--compress");
        if (row.large) args.push_back("--lvgl-large");
        RunResult run = runProgram(args, dir_.string());
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(listing("out"), (std::vector<std::string>{"preview.png", "sans16.c", "sans16.h"}));
        // The reference export goes beside "out", not into it, so it does not disturb that
        // listing. At 1 bit it needs --mono, or its pages would hold antialiased coverage instead
        // of the monochrome glyphs the LVGL export draws.
        args = common;
        if (row.bpp == 1) args.push_back("--mono");
        args.insert(args.end(), {"--output", path("ref")});
        run = runProgram(args, dir_.string());
        ASSERT_EQ(run.code, 0) << run.err;

        size_t glyphCount = 0;
        bool pastSevenPixels = false;
        for (const Tag& t : readTextDescriptor(readBytes(path("ref.fnt")))) {
            glyphCount += t.name == "char";
            // At the default scale of 16 a kerning value is 16 times its pixels in a signed byte:
            // 7 gives 112 and -8 gives -128, but 8 would give 128 and no longer fit.
            if (t.name == "kerning") pastSevenPixels = pastSevenPixels || t.num("amount") < -8 || t.num("amount") > 7;
        }
        const std::string source = readBytes(path("out/sans16.c"));
        // Glyph ids count from 1, so 255 glyphs are the most that 8-bit ids can number.
        EXPECT_NE(source.find(glyphCount > 255 ? ".glyph_ids_size = 1" : ".glyph_ids_size = 0"), std::string::npos)
            << glyphCount << " glyphs";
        EXPECT_NE(source.find(glyphCount > 255 ? "static const uint16_t sans16_kern_pair_glyph_ids[]"
                                           : "static const uint8_t sans16_kern_pair_glyph_ids[]"),
                  std::string::npos);
        // Compares two truths: the scale of 16 must be absent exactly when an amount lies outside
        // -8 to 7.
        EXPECT_EQ(source.find(".kern_scale = 16,") == std::string::npos, pastSevenPixels);
        // Only the wide text has scattered codes, and only it passes 255 glyphs, so the glyph
        // count tells here which text is in use.
        EXPECT_EQ(source.find("LV_FONT_FMT_TXT_CMAP_SPARSE_TINY") != std::string::npos, glyphCount > 255);
        EXPECT_NE(source.find("LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY"), std::string::npos);
        EXPECT_NE(readBytes(path("out/sans16.h")).find("LV_FONT_DECLARE(sans16)"), std::string::npos);

        Rgba preview;
        ASSERT_TRUE(decodePng(readBytes(path("out/preview.png")), preview));
        // The preview sets the canvas size for both drawings, so all three images can be compared
        // byte by byte.
        const Canvas want = drawFromPages(dir_.string(), "ref.fnt", lines, preview.width, preview.height, colour, row.bpp);
        std::string glyphs;
        const Canvas got = compileAndDraw(path("out"), "sans16", row.major, row.large, row.nested, lines, preview.width,
                                          preview.height, colour, &glyphs);
        // Counts colour bytes that are not white. Without this check two blank canvases would pass
        // as equal.
        size_t inked = 0;
        for (uint8_t v : want.rgb) inked += v != 255;
        EXPECT_GT(inked, 3000u);
        EXPECT_TRUE(got == want) << "LVGL's drawing differs from the pages'";
        // Only at these depths does quantising lose nothing: 8 bits keep every value and
        // monochrome coverage is already 0 or 255. At 2 and 4 bits the smooth preview rightly
        // differs.
        if (row.bpp == 8 || row.bpp == 1) {
            Canvas fromPreview{preview.width, preview.height, {}};
            for (int i = 0; i < preview.width * preview.height; ++i) {
                // The decoded image has four bytes per pixel; the alpha is left out.
                for (int ch = 0; ch < 3; ++ch) fromPreview.rgb.push_back(preview.px[static_cast<size_t>(i * 4 + ch)]);
            }
            EXPECT_TRUE(got == fromPreview) << "LVGL's drawing differs from --preview";
        }
    }
}

}  // namespace

namespace {

// Both ends are included: 32 to 126 gives 95 codes.
std::vector<uint32_t> spanOf(uint32_t a, uint32_t b) { return range(a, b); }

// Character maps by hand from their sizes: a map costs 20 bytes, a listed
// code 2; consecutive codes are one FORMAT0 map, and runs are listed in a
// SPARSE map where that costs less.
TEST(LvglCmaps, RunsAndListsAsTheirBytesDecide) {
    // What one map must say. firstId continues across maps from 1, so a map that follows 95 glyphs
    // starts at id 96.
    struct Want {
        uint32_t start, length, firstId;
        std::vector<uint16_t> offsets;  // empty: FORMAT0
    };
    struct Row {
        const char* what;
        std::vector<uint32_t> codes;
        std::vector<Want> maps;
    };
    std::vector<uint32_t> mixed = spanOf(32, 126);
    mixed.insert(mixed.end(), {0x2019, 0x2026, 0x20AC});
    std::vector<uint32_t> letters = spanOf(0x41, 0x5A);
    for (uint32_t c : spanOf(0x61, 0x7A)) letters.push_back(c);
    std::vector<uint32_t> odd;
    std::vector<uint16_t> oddOffsets;
    // Offsets count from the map's first code, which is 1 here, so code 39 has offset 38.
    for (uint32_t c = 1; c < 40; c += 2) odd.push_back(c), oddOffsets.push_back(static_cast<uint16_t>(c - 1));
    // The costs behind some rows: codes 65 and 67 take 24 bytes as a list against 40 as two maps;
    // two alphabets take 40 as maps against 124 as a list; the three punctuation codes take 26
    // against 60. In the last two rows the limit decides instead: a length of 65535 fits 16 bits,
    // while one code more forces two maps although a list would be smaller.
    const std::vector<Row> rows = {
        {"nothing", {}, {}},
        {"one run", spanOf(32, 126), {{32, 95, 1, {}}}},
        {"two codes", {65, 67}, {{65, 3, 1, {0, 2}}}},
        {"a run and a code", [] { auto v = spanOf(32, 126); v.push_back(200); return v; }(), {{32, 95, 1, {}}, {200, 1, 96, {}}}},
        {"two alphabets", letters, {{0x41, 26, 1, {}}, {0x61, 26, 27, {}}}},
        {"odd codes", odd, {{1, 39, 1, oddOffsets}}},
        {"ASCII and punctuation", mixed, {{32, 95, 1, {}}, {0x2019, 148, 96, {0, 13, 147}}}},
        {"a span a list reaches", {0x100, 0x100 + 65534}, {{0x100, 65535, 1, {0, 65534}}}},
        {"a span past a list", {0x100, 0x100 + 65535}, {{0x100, 1, 1, {}}, {0x100 + 65535, 1, 2, {}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<LvglCmap> maps = lvglCmaps(row.codes);
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(maps.size(), row.maps.size());
        for (size_t i = 0; i < maps.size(); ++i) {
            EXPECT_EQ(maps[i].rangeStart, row.maps[i].start) << i;
            EXPECT_EQ(maps[i].rangeLength, row.maps[i].length) << i;
            EXPECT_EQ(maps[i].glyphIdStart, row.maps[i].firstId) << i;
            // A sparse map lists at least the offset 0 of its first code, so an empty list can
            // stand for FORMAT0.
            EXPECT_EQ(maps[i].sparse, !row.maps[i].offsets.empty()) << i;
            EXPECT_EQ(maps[i].offsets, row.maps[i].offsets) << i;
        }
    }
    // 600 runs of 20 codes are cheapest as 600 FORMAT0 maps, more than
    // LVGL's 9-bit count: they become one list.
    std::vector<uint32_t> many;
    // A step of 21 leaves one code out after every 20, which keeps the runs apart. As maps they
    // cost 600 * 20 = 12000 bytes, as one list 20 + 2 * 12000 = 24020, so the size alone would not
    // choose the list; the limit of 511 maps does.
    for (uint32_t r = 0; r < 600; ++r) {
        for (uint32_t k = 0; k < 20; ++k) many.push_back(1000 + r * 21 + k);
    }
    const std::vector<LvglCmap> maps = lvglCmaps(many);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_TRUE(maps[0].sparse);
    EXPECT_EQ(maps[0].offsets.size(), many.size());
    // The last code is 1000 + 599 * 21 + 19 = 13598, so the length is 12599, well within 16 bits.
    EXPECT_EQ(maps[0].rangeLength, many.back() - 1000 + 1);
}

// LVGL moves the pen by (value * kern_scale) >> 4 sixteenths.
TEST(LvglKerning, ScaleSixteenUntilAnAmountPassesSevenPixels) {
    struct Row {
        std::vector<int32_t> amounts;
        bool fits;
        uint16_t scale;
        std::vector<int8_t> values;
    };
    // One scale serves all pairs, so a large amount costs the small ones precision: beside 128 px
    // at scale 512, an amount of 1 px would be half a step and becomes 0. 20000 px is refused,
    // since even scale 32768 would need a value of 156.
    const std::vector<Row> rows = {
        {{}, true, 16, {}},
        {{-1, 2, 7, -8}, true, 16, {-16, 32, 112, -128}},
        {{8}, true, 32, {64}},
        {{-9, 1}, true, 32, {-72, 8}},
        {{127, -128}, true, 256, {127, -128}},
        {{128, 1}, true, 512, {64, 0}},
        {{20000}, false, 0, {}},
    };
    for (const Row& row : rows) {
        std::vector<BmKerning> pairs;
        for (int32_t a : row.amounts) pairs.push_back(BmKerning{65, 66, a});
        uint16_t scale = 0;
        std::vector<int8_t> values;
        ASSERT_EQ(lvglKerningValues(pairs, scale, values), row.fits) << ::testing::PrintToString(row.amounts);
        // After a refusal the scale and values are not looked at; only the result counts.
        if (!row.fits) continue;
        EXPECT_EQ(scale, row.scale) << ::testing::PrintToString(row.amounts);
        EXPECT_EQ(values, row.values) << ::testing::PrintToString(row.amounts);
    }
}

// Each field's width: the last value that fits and the first that does
// not, named with the glyph; the large form takes them all.
TEST(LvglFields, ValuesPastTheFieldsAreRefusedNamingTheGlyph) {
    struct Row {
        const char* what;
        BmChar c;
        const char* message;  // "" when it fits the default fields
    };
    // base 10: ofs_y = 10 - yoffset - height.
    const std::vector<Row> rows = {
        {"advance 255", {0x41, 0, 0, 2, 2, 0, 8, 255, 0, 15}, ""},
        {"advance 256", {0x41, 0, 0, 2, 2, 0, 8, 256, 0, 15}, "U+0041: its advance of 256 px"},
        {"width 255", {0x42, 0, 0, 255, 1, 0, 9, 8, 0, 15}, ""},
        {"width 256", {0x42, 0, 0, 256, 1, 0, 9, 8, 0, 15}, "U+0042: its box of 256x1"},
        {"height 256", {0x43, 0, 0, 1, 256, 0, -246, 8, 0, 15}, "U+0043: its box of 1x256"},
        {"x offset -128", {0x44, 0, 0, 1, 1, -128, 9, 8, 0, 15}, ""},
        {"x offset -129", {0x44, 0, 0, 1, 1, -129, 9, 8, 0, 15}, "U+0044: its offset of -129 px"},
        {"x offset 128", {0x44, 0, 0, 1, 1, 128, 9, 8, 0, 15}, "U+0044: its offset of 128 px"},
        {"y offset 127", {0x45, 0, 0, 1, 1, 0, -118, 8, 0, 15}, ""},
        {"y offset 128", {0x45, 0, 0, 1, 1, 0, -119, 8, 0, 15}, "U+0045: its offset of 128 px"},
        {"y offset -129", {0x45, 0, 0, 1, 1, 0, 138, 8, 0, 15}, "U+0045: its offset of -129 px"},
    };
    for (const Row& row : rows) {
        for (bool large : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (large ? " large" : ""));
            BmFont font;
            font.common.lineHeight = 12;
            font.common.base = 10;
            font.chars = {row.c};
            GlyphBitmap g;
            // Only the code is set on the bitmap; the sizes and offsets under test come from the
            // BmChar with the same code.
            g.code = row.c.id;
            LvglSettings settings;
            settings.large = large;
            std::string header, source, error;
            const bool ok = writeLvglFont(font, {g}, settings, "f", header, source, error);
            const bool fits = large || std::string(row.message).empty();
            EXPECT_EQ(ok, fits) << error;
            if (!fits) {
                // rfind from position 0 finds the text only at the very start, so the message must
                // begin with the glyph.
                EXPECT_EQ(error.rfind(row.message, 0), 0u) << error;
                EXPECT_NE(error.find("--lvgl-large"), std::string::npos) << error;
            }
        }
    }
}

// The command line's refusals (exit 2), and fonts past the fields (exit 1,
// the glyph named; the large form takes them).
TEST_F(LvglFont, BadOptionsAndLimits) {
    struct Row {
        std::vector<std::string> args;  // after --font DejaVuSans --output
        int code;
        std::string message;  // in the first line of stderr
    };
    // Row arguments come after the common ones, so the CJK row gives --font twice and relies on
    // the later one being used. Its 256 glyphs at 90 px take up to about 8 KB each at 8 bits,
    // roughly 2 MB together, which passes the 1 MiB that a 20-bit bitmap index can address. Code
    // 87 is the letter W.
    const std::vector<Row> rows = {
        {{"--format", "lvgl", "--bpp", "3"}, 2, "--bpp 3: give 1, 2, 4 or 8"},
        {{"--format", "lvgl", "--bpp", "0"}, 2, "--bpp 0: give 1, 2, 4 or 8"},
        {{"--format", "lvgl", "--bpp", "16"}, 2, "--bpp 16: give 1, 2, 4 or 8"},
        {{"--format", "lvgl", "--bpp", "1", "--compress"}, 2, "--compress: LVGL decompresses 2 and 4 bits"},
        {{"--format", "lvgl", "--bpp", "8", "--compress"}, 2, "--compress: LVGL decompresses 2 and 4 bits"},
        {{"--compress"}, 2, "--compress: only with --format lvgl"},
        {{"--format", "c", "--bpp", "4"}, 2, "--bpp: only with --format lvgl"},
        {{"--format", "c", "--lvgl-large"}, 2, "--lvgl-large: only with --format lvgl"},
        {{"--format", "lvgl", "--mono", "--bpp", "4"}, 2, "--mono: with --format lvgl give --bpp 1"},
        {{"--format", "lvgl", "--sdf", "4"}, 2, "--sdf: not with --format lvgl"},
        {{"--format", "lvgl", "--page", "64x64"}, 2, "--page: --format lvgl writes no pages"},
        {{"--format", "lvgl", "--size", "300", "--chars", "87"}, 1, "U+0057: its advance of"},
        {{"--format", "lvgl", "--font", kCjk, "--size", "90", "--bpp", "8", "--chars", "0x4E00-0x4EFF"}, 1,
         "its pixels start past the 1 MiB an LVGL glyph reaches"},
    };
    // Made once for all rows, so each row has to leave it empty for the next.
    std::filesystem::create_directory(path("out"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        std::vector<std::string> args = {"--font", kSans, "--output", path("out/f")};
        args.insert(args.end(), row.args.begin(), row.args.end());
        RunResult r = runProgram(args, dir_.string());
        EXPECT_EQ(r.code, row.code);
        // Only the first line of stderr is searched, so the reason must come before anything else
        // the program prints.
        EXPECT_NE(r.err.substr(0, r.err.find('\n')).find(row.message), std::string::npos) << r.err;
        // A refused export must leave no file behind, whether the options or the font caused it.
        EXPECT_EQ(listing("out"), std::vector<std::string>{});
        // Only a font past the limits can be saved by the large form; wrong options have nothing
        // more to try.
        if (row.code != 1) continue;
        args.push_back("--lvgl-large");
        r = runProgram(args, dir_.string());
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(listing("out"), (std::vector<std::string>{"f.c", "f.h"}));
        // The source written for the large form must carry a preprocessor check on the setting it
        // needs from the LVGL configuration.
        EXPECT_NE(readBytes(path("out/f.c")).find("#if !LV_FONT_FMT_TXT_LARGE"), std::string::npos);
        // Clears the successful export, or the next row would not find the folder empty.
        std::filesystem::remove(path("out/f.c"));
        std::filesystem::remove(path("out/f.h"));
    }
}

}  // namespace
