// The preview picture: text split into lines, and the picture compared with
// a drawing made here from the text descriptor and the decoded pages, the
// way an engine draws: pen at x 0, line tops lineHeight apart, each
// rectangle at (pen + xoffset, top + yoffset), pen += xadvance + kerning,
// rectangle pixels blended by their alpha over white or the background.
#include <array>
#include <map>

#include "export/preview.h"
#include "export_fixture.h"

namespace {

// ---- The drawing made here -------------------------------------------------

struct RefChar {
    int x, y, width, height, xoffset, yoffset, xadvance, page;
};
struct RefFont {
    int lineHeight = 0;
    std::map<uint32_t, RefChar> chars;
    std::map<std::pair<uint32_t, uint32_t>, int> kernings;
    std::vector<Rgba> pages;
};

// Width: the furthest pen end or rectangle right edge of any line, at
// least 1; height: lines x lineHeight.
Rgba drawReference(const RefFont& f, const std::vector<std::vector<uint32_t>>& lines, uint32_t background) {
    struct Spot {
        const RefChar* c;
        int x, y;
    };
    std::vector<Spot> spots;
    int width = 1;
    for (size_t n = 0; n < lines.size(); ++n) {
        int pen = 0;
        uint32_t before = 0;
        bool any = false;
        for (uint32_t code : lines[n]) {
            auto it = f.chars.find(code);
            if (it == f.chars.end()) continue;
            if (any) {
                auto k = f.kernings.find({before, code});
                if (k != f.kernings.end()) pen += k->second;
            }
            const RefChar& c = it->second;
            spots.push_back({&c, pen + c.xoffset, static_cast<int>(n) * f.lineHeight + c.yoffset});
            width = std::max(width, pen + c.xoffset + c.width);
            pen += c.xadvance;
            before = code;
            any = true;
        }
        width = std::max(width, pen);
    }
    Rgba out;
    out.width = width;
    out.height = std::max(1, static_cast<int>(lines.size()) * f.lineHeight);
    for (int i = 0; i < out.width * out.height; ++i) {
        out.px.insert(out.px.end(), {static_cast<uint8_t>(background >> 16), static_cast<uint8_t>(background >> 8),
                                     static_cast<uint8_t>(background), 255});
    }
    for (const Spot& s : spots) {
        const Rgba& page = f.pages.at(static_cast<size_t>(s.c->page));
        for (int y = 0; y < s.c->height; ++y) {
            for (int x = 0; x < s.c->width; ++x) {
                const int px = s.x + x, py = s.y + y;
                if (px < 0 || py < 0 || px >= out.width || py >= out.height) continue;
                const uint8_t* from = page.at(s.c->x + x, s.c->y + y);
                uint8_t* to = out.px.data() + (static_cast<size_t>(py) * out.width + px) * 4;
                for (int k = 0; k < 3; ++k) to[k] = static_cast<uint8_t>((from[k] * from[3] + to[k] * (255 - from[3]) + 127) / 255);
            }
        }
    }
    return out;
}

// The text descriptor and its pages, as read here.
RefFont readExport(const std::string& dir, const std::string& fnt) {
    RefFont f;
    for (const Tag& t : readTextDescriptor(readBytes(dir + "/" + fnt))) {
        if (t.name == "common") f.lineHeight = t.num("lineHeight");
        if (t.name == "page") {
            f.pages.emplace_back();
            EXPECT_TRUE(decodePng(readBytes(dir + "/" + t.values.at("file")), f.pages.back()));
        }
        if (t.name == "char") {
            f.chars[static_cast<uint32_t>(t.num("id"))] = RefChar{t.num("x"),       t.num("y"),       t.num("width"),
                                                                  t.num("height"),  t.num("xoffset"), t.num("yoffset"),
                                                                  t.num("xadvance"), t.num("page")};
        }
        if (t.name == "kerning") {
            f.kernings[{static_cast<uint32_t>(t.num("first")), static_cast<uint32_t>(t.num("second"))}] = t.num("amount");
        }
    }
    return f;
}

std::vector<uint32_t> ascii(const std::string& s) {
    std::vector<uint32_t> out;
    for (char c : s) out.push_back(static_cast<uint8_t>(c));
    return out;
}

// ---- Lines -----------------------------------------------------------------

TEST(PreviewLines, LineFeedsAndBackslashNStartLines) {
    struct Row {
        std::string text;
        std::vector<std::vector<uint32_t>> lines;
    };
    const std::vector<Row> rows = {
        {"AV", {{'A', 'V'}}},
        {"ab\\ncd", {{'a', 'b'}, {'c', 'd'}}},
        {"ab\ncd", {{'a', 'b'}, {'c', 'd'}}},
        {"ab\r\ncd\n", {{'a', 'b'}, {'c', 'd'}, {}}},
        {"\\n\\n", {{}, {}, {}}},
        {"a\\b\\", {{'a', '\\', 'b', '\\'}}},
        {"\\\\nx", {{'\\'}, {'x'}}},
        {"\xC3\xA9\\n\xE2\x82\xAC\xF0\x9F\x98\x80", {{0xE9}, {0x20AC, 0x1F600}}},
    };
    for (const Row& row : rows) {
        std::vector<std::vector<uint32_t>> lines;
        std::string error;
        ASSERT_TRUE(previewLines(row.text, lines, error)) << row.text << ": " << error;
        EXPECT_EQ(lines, row.lines) << row.text;
    }
    const std::pair<std::string, std::string> bad[] = {
        {"ab\xFF", "invalid UTF-8 at byte 2"},
        {"a\n\xC3", "invalid UTF-8 at byte 2"},
        {"a\\n\xC0\xAF", "invalid UTF-8 at byte 3"},
        {"\xED\xA0\x80", "invalid UTF-8 at byte 0"},
    };
    for (const auto& [text, message] : bad) {
        std::vector<std::vector<uint32_t>> lines = {{1}};
        std::string error;
        EXPECT_FALSE(previewLines(text, lines, error));
        EXPECT_EQ(error, message);
        EXPECT_EQ(lines, (std::vector<std::vector<uint32_t>>{{1}})) << "left as it was";
    }
}

// ---- The drawing, on a hand-made font with kerning -------------------------

// Two pages of 8x8: page 0 holds A (4x5, half-transparent red with an
// opaque column) and B (3x3 green, reaching below the line); page 1 holds
// C (2x6 blue, reaching above the line, advancing past its right edge). Kerning A,B -3 makes them overlap, so the
// order of blending shows; B,A +2; a character the font has not (Z) sits
// between A and B in the second line and is skipped, the pair kerned.
TEST(DrawPreview, KerningOverlapsClippingAndPagesAsAnEngineDraws) {
    BmFont font;
    font.common.lineHeight = 6;
    font.common.base = 4;
    font.common.pages = 2;
    font.chars = {BmChar{'A', 1, 1, 4, 5, -1, 1, 4, 0, 15}, BmChar{'B', 5, 4, 3, 3, 0, 4, 3, 0, 15},
                  BmChar{'C', 2, 0, 2, 6, 1, -2, 4, 1, 15}};
    font.kernings = {BmKerning{'A', 'B', -3}, BmKerning{'B', 'A', 2}};
    std::vector<Rgba> pages(2);
    for (Rgba& p : pages) p.width = p.height = 8, p.px.assign(8 * 8 * 4, 0);
    auto set = [&](int page, int x, int y, std::array<uint8_t, 4> v) {
        uint8_t* at = pages[static_cast<size_t>(page)].px.data() + (y * 8 + x) * 4;
        std::copy(v.begin(), v.end(), at);
    };
    for (int y = 1; y < 6; ++y) {
        for (int x = 1; x < 5; ++x) set(0, x, y, {255, 0, 0, static_cast<uint8_t>(x == 4 ? 255 : 128)});
    }
    for (int y = 4; y < 7; ++y) {
        for (int x = 5; x < 8; ++x) set(0, x, y, {0, 255, 0, 200});
    }
    for (int y = 0; y < 6; ++y) {
        for (int x = 2; x < 4; ++x) set(1, x, y, {0, 0, 255, static_cast<uint8_t>(40 * y + 20)});
    }
    std::vector<int32_t> painted;
    const PagePainter paint = [&](int32_t page, PageImage& image, std::string&) {
        painted.push_back(page);
        const Rgba& p = pages.at(static_cast<size_t>(page));
        image.width = p.width, image.height = p.height;
        image.rgba.reset(new uint8_t[p.px.size()]);
        std::copy(p.px.begin(), p.px.end(), image.rgba.get());
        return true;
    };
    RefFont ref;
    ref.lineHeight = 6;
    for (const BmChar& c : font.chars) ref.chars[c.id] = RefChar{c.x, c.y, c.width, c.height, c.xoffset, c.yoffset, c.xadvance, c.page};
    ref.kernings = {{{'A', 'B'}, -3}, {{'B', 'A'}, 2}};
    ref.pages = pages;

    struct Row {
        std::vector<std::vector<uint32_t>> lines;
        uint32_t background;
        int width, height;             // worked out by hand
        std::vector<int32_t> painted;  // the pages it needs, in page order
    };
    const std::vector<Row> rows = {
        // A at -1..3, pen 4-3=1, B at 1..4, pen 4; the right edge 4.
        {{{'A', 'B'}}, 0xFFFFFF, 4, 6, {0}},
        // Line 1: C 1..3, A 3..7, B 5..8. Line 2: B 0..3, pen 3+2, A 4..8,
        // pen 9; Z skipped, A,B kerned: B 6..9.
        {{{'C', 'A', 'B'}, {'B', 'A', 'Z', 'B'}}, 0x102030, 9, 12, {0, 1}},
        // Only C (page 1); an empty line still counts; the pen end 12 lies
        // past the last right edge 11.
        {{{'C', 'C', 'C'}, {}}, 0xFFFFFF, 12, 12, {1}},
        // Nothing the font has: one blank pixel wide, no page painted.
        {{{'Z'}}, 0xFFFFFF, 1, 6, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        painted.clear();
        PageImage picture;
        std::string error;
        ASSERT_TRUE(drawPreview(font, row.lines, row.background, paint, picture, error)) << error;
        EXPECT_EQ(picture.width, row.width);
        EXPECT_EQ(picture.height, row.height);
        EXPECT_EQ(painted, row.painted);
        const Rgba want = drawReference(ref, row.lines, row.background);
        ASSERT_EQ(want.width, row.width);
        ASSERT_EQ(want.height, row.height);
        const std::vector<uint8_t> got(picture.rgba.get(), picture.rgba.get() + want.px.size());
        EXPECT_EQ(got, want.px);
    }
    // One pixel by hand: "AB" at (1, 4) is A's half red over white, then B's
    // green at alpha 200 over that.
    PageImage picture;
    std::string error;
    ASSERT_TRUE(drawPreview(font, {{'A', 'B'}}, 0xFFFFFF, paint, picture, error));
    const uint8_t* px = picture.rgba.get() + (4 * 4 + 1) * 4;
    const int red = (255 * 128 + 255 * 127 + 127) / 255, gb = (0 * 128 + 255 * 127 + 127) / 255;
    EXPECT_EQ(px[0], (0 * 200 + red * 55 + 127) / 255);
    EXPECT_EQ(px[1], (255 * 200 + gb * 55 + 127) / 255);
    EXPECT_EQ(px[2], (0 * 200 + gb * 55 + 127) / 255);
    EXPECT_EQ(px[3], 255);
}

// Light glyphs go over a dark backdrop and dark ones over white, by their
// luma, unless a backdrop is chosen; opaque pages show their own background.
TEST(PreviewBackdrop, ContrastsWithTheGlyphsUnlessThePagesOrTheUserSay) {
    struct Row {
        int64_t chosen;
        bool opaque;
        uint32_t page, glyph, backdrop;
    };
    const Row rows[] = {
        {-1, false, 0, 0xFFFFFF, 0x202020}, {-1, false, 0, 0x000000, 0xFFFFFF},
        {-1, false, 0, 0x808080, 0x202020},  // luma 128: light
        {-1, false, 0, 0x7F7F7F, 0xFFFFFF},  // luma 127: dark
        {-1, false, 0, 0x00FF00, 0x202020},  // green alone is light (182)
        {-1, false, 0, 0xFF00FF, 0xFFFFFF},  // red and blue are not (73)
        {-1, true, 0x123456, 0xFFFFFF, 0x123456},
        {0x000000, true, 0x123456, 0xFFFFFF, 0x123456},
        {0xABCDEF, false, 0, 0xFFFFFF, 0xABCDEF},
    };
    for (const Row& r : rows)
        EXPECT_EQ(chooseBackdrop(r.chosen, r.opaque, r.page, r.glyph), r.backdrop)
            << std::hex << "glyph " << r.glyph << " chosen " << r.chosen << " opaque " << r.opaque;
}

TEST(DrawPreview, RefusesAPictureTooLargeToMake) {
    BmFont font;
    font.common.lineHeight = 100;
    font.chars = {BmChar{'W', 0, 0, 0, 0, 0, 0, 1000, 0, 15}};
    const PagePainter paint = [](int32_t, PageImage&, std::string&) { return true; };
    PageImage picture;
    std::string error;
    EXPECT_FALSE(drawPreview(font, {std::vector<uint32_t>(17, 'W')}, 0, paint, picture, error));
    EXPECT_NE(error.find("17000x100"), std::string::npos) << error;
    EXPECT_FALSE(drawPreview(font, std::vector<std::vector<uint32_t>>(170, {'W'}), 0, paint, picture, error));
    EXPECT_NE(error.find("1000x17000"), std::string::npos) << error;
}

// ---- The program -------------------------------------------------------------

class Preview : public InTempDir {};

TEST_F(Preview, PictureEqualsTheDrawingFromTheDescriptorAndPages) {
    struct Row {
        std::string what;
        std::vector<std::string> args;  // besides --font, --output DIR/f and --preview
        std::string text;
        std::vector<std::vector<uint32_t>> lines;
        uint32_t background;
    };
    std::vector<uint32_t> euroLine = {'A', 'y', 0x20AC, 0x4E00, 'g'};
    const std::vector<Row> rows = {
        {"transparent pages, coloured glyphs, backslash-n", {"--size", "24", "--colour", "2060C0"},
         "Hello, World!\\nquick jAVA", {ascii("Hello, World!"), ascii("quick jAVA")}, 0xFFFFFF},
        {"opaque pages with padding; a line feed and CR; characters not exported",
         {"--size", "20", "--colour", "FFD000", "--background", "202020", "--padding", "2,1,3,4"},
         "Tg\r\nAy\xE2\x82\xAC\xE4\xB8\x80g", {ascii("Tg"), euroLine}, 0x202020},
        {"the default white glyphs on transparent pages: over 202020", {"--size", "24"}, "Hello",
         {ascii("Hello")}, 0x202020},
        {"light yellow glyphs on transparent pages: over 202020", {"--size", "24", "--colour", "FFD000"},
         "Hello", {ascii("Hello")}, 0x202020},
        {"a backdrop chosen", {"--size", "24", "--preview-background", "336699"}, "Hello",
         {ascii("Hello")}, 0x336699},
        {"opaque pages keep their background whatever is chosen",
         {"--size", "24", "--background", "F0F0F0", "--colour", "000000", "--preview-background", "808080"},
         "Hello", {ascii("Hello")}, 0xF0F0F0},
        {"glyphs on several pages", {"--size", "20", "--page", "64x64", "--chars", "32-126,0x20AC"},
         "The quick brown fox \xE2\x82\xAC", {[] {
             std::vector<uint32_t> v = ascii("The quick brown fox ");
             v.push_back(0x20AC);
             return v;
         }()},
         0x202020},  // white glyphs: over the dark backdrop
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string out = path("out");
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        std::vector<std::string> args = {"--font", kSans, "--font", kSerif, "--chars", "32-126"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        args.insert(args.end(), {"--output", out + "/f", "--preview", row.text, path("out/preview.png")});
        const RunResult r = runProgram(args, dir_.string());
        ASSERT_EQ(r.code, 0) << r.err;
        const RefFont ref = readExport(out, "f.fnt");
        if (std::find(row.args.begin(), row.args.end(), "--page") != row.args.end()) {
            EXPECT_GT(ref.pages.size(), 1u);
        }
        Rgba picture;
        ASSERT_TRUE(decodePng(readBytes(path("out/preview.png")), picture));
        const Rgba want = drawReference(ref, row.lines, row.background);
        EXPECT_EQ(picture.width, want.width);
        EXPECT_EQ(picture.height, want.height);
        EXPECT_EQ(picture.px, want.px);
        EXPECT_GT(picture.width, 30);
    }
}

// With --format c there are no pages on disk: the picture equals the one
// drawn from a text export with the same settings.
TEST_F(Preview, WithTheCHeaderThePictureIsDrawnFromThePagesAsTheyWouldBe) {
    std::filesystem::create_directory(path("c"));
    const std::vector<std::string> common = {"--font", kSans, "--size", "18", "--padding", "1,1,1,1", "--background", "FFFFF0", "--colour", "000080"};
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--format", "c", "--output", path("c/f"), "--preview", "AVATAR\\nfjord", path("c/p.png")});
    RunResult r = runProgram(args, dir_.string());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(listing("c"), (std::vector<std::string>{"f.h", "p.png"}));
    args = common;
    args.insert(args.end(), {"--output", path("t")});
    r = runProgram(args, dir_.string());
    ASSERT_EQ(r.code, 0) << r.err;
    Rgba picture;
    ASSERT_TRUE(decodePng(readBytes(path("c/p.png")), picture));
    const Rgba want = drawReference(readExport(dir_.string(), "t.fnt"), {ascii("AVATAR"), ascii("fjord")}, 0xFFFFF0);
    EXPECT_EQ(picture.width, want.width);
    EXPECT_EQ(picture.height, want.height);
    EXPECT_EQ(picture.px, want.px);
}

TEST_F(Preview, BadPreviewsAreRefusedAndLeaveNothingBehind) {
    std::filesystem::create_directory(path("out"));
    const std::string out = path("out/f");
    struct Row {
        std::vector<std::string> args;  // after --font and --output
        int code;
        std::string message;  // in the first line of stderr
    };
    const std::vector<Row> rows = {
        {{"--preview"}, 2, "--preview needs a text and a file"},
        {{"--preview", "AB"}, 2, "--preview needs a file after the text"},
        {{"--preview", "", path("p.png")}, 2, "--preview needs some text"},
        {{"--preview", "ab\xC3(", path("p.png")}, 2, "--preview: the text has invalid UTF-8 at byte 2"},
        {{"--preview=ab\xFF", path("p.png")}, 2, "--preview: the text has invalid UTF-8 at byte 2"},
        {{"--format", "c", "--page", "64x64"}, 2, "--page: --format c writes no pages"},
        {{"--preview-background", "123456"}, 2, "--preview-background goes with --preview"},
        {{"--preview-background", "12345", "--preview", "AB", path("p.png")}, 2,
         "--preview-background 12345: give six hex digits RRGGBB"},
        {{"--preview", "AB", path("nowhere/p.png")}, 1, path("nowhere") + ": no such folder"},
        {{"--preview", "AB", path("out/f_0.png")}, 1, path("out/f_0.png") + ": the preview would replace a file of the export"},
        {{"--preview", "AB", path("out/f.fnt")}, 1, path("out/f.fnt") + ": the preview would replace a file of the export"},
        {{"--format", "c", "--preview", "AB", path("out/f.h")}, 1, path("out/f.h") + ": the preview would replace"},
        {{"--chars", "65", "--page", "16x16", "--preview", "AB", path("out/p.png")}, 1, "U+0041: its rectangle"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        std::vector<std::string> args = {"--font", kSans, "--output", out};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult r = runProgram(args, dir_.string());
        EXPECT_EQ(r.code, row.code);
        EXPECT_NE(r.err.substr(0, r.err.find('\n')).find(row.message), std::string::npos) << r.err;
        if (row.code == 2) {
            EXPECT_EQ(r.err.substr(r.err.size() - 13), "; see --help\n") << r.err;
        }
        EXPECT_EQ(listing("out"), std::vector<std::string>{});
        EXPECT_EQ(listing(), std::vector<std::string>{"out"});
    }
    const RunResult help = runProgram({"--help"}, dir_.string());
    EXPECT_NE(help.out.find("--preview TEXT FILE"), std::string::npos);
    EXPECT_NE(help.out.find("c: one C header"), std::string::npos);
}

}  // namespace
