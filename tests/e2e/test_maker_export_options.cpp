// The export options dialog: what its fields and buttons give is what
// bitmapfont-export writes for the same options, byte for byte; the named
// sets and the count line; the preview box against the program's
// --preview picture; Cancel and Esc write nothing.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/maker_script.h"
#include "tests/export/export_fixture.h"

using namespace maker_script;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kBlack = 0x000000, kWindow = 0xC8C8C8;

// The option buttons (a point inside each round selector).
constexpr Point FormatXml{172, 156}, FormatBin{228, 156}, FormatJson{308, 156}, FormatC{372, 156};
constexpr Point KerningOff{156, 182}, GlyphsMono{330, 182}, GlyphsSdf{384, 182}, GlyphsMsdf{430, 182},
                GlyphsMtsdf{484, 182};
constexpr Point ShapeTight{276, 212}, ShapeSquare{348, 212}, PngSmall{172, 238};
// The named sets' buttons and "From text file...".
constexpr Point SetAscii{46, 75}, SetLatin1{116, 75}, SetLatinExtA{210, 75}, SetGreek{296, 75},
                SetCyrillic{370, 75}, FromTextFile{492, 75};
// The Characters field's text and the count line below the buttons.
constexpr int32_t CharsTextX = 117, CharsTextY = 41, CountX = 18, CountY = 92;

const std::string kFont = kDejaVuDir + "/" + kDejaVuFile;

class MakerExportOptions : public MakerFolderTest {
protected:
    // The program itself, with the font and its output in dir/cli/NAME.
    void runCli(std::vector<std::string> args, const std::string& name) {
        fs::create_directories(dir + "/cli");
        args.insert(args.begin(), {"--font", kFont, "--output", dir + "/cli/" + name});
        const RunResult r = runProgram(args, dir);
        ASSERT_EQ(r.code, 0) << r.err;
    }
};

// Each row: what is done in the dialog, and the command line that should
// write the same files. The window gives 30 pt at 96 dpi (40 px) and the
// range 32-127; kerning is on unless turned off.
struct Row {
    const char* name;
    std::function<void(ScriptBackend&, const std::string& dir)> steps;
    std::vector<std::string> args;
};

TEST_F(MakerExportOptions, FilesEqualTheProgramsForTheSameOptions) {
    ASSERT_TRUE(writeWholeFile(dir + "/chars.txt", "\xC5\x81\xC3\xB3""d\xC5\xBA\n\xC5\xBC\xC3\xB3\xC5\x82w\n"));
    const Row rows[] = {
        {"typed",
         [](ScriptBackend& b, const std::string&) {
             setField(b, OptionsChars, "65-70,0x141", 20);
             setField(b, OptionsSize, "24");
             clickAt(b, FormatXml);
             clickAt(b, KerningOff);
             setField(b, OptionsPadding, "1,2,3,4", 20);
             setField(b, OptionsSpacing, "2,3");
             setField(b, OptionsColour, "1A4B8C");
         },
         {"--size", "24", "--chars", "65-70,0x141", "--format", "xml", "--padding", "1,2,3,4", "--spacing", "2,3",
          "--colour", "1A4B8C"}},
        {"greek",
         [](ScriptBackend& b, const std::string&) {
             clickAt(b, SetGreek);
             clickAt(b, FormatBin);
             clickAt(b, GlyphsMono);
             setField(b, OptionsBackground, "102030");
             setField(b, OptionsPage, "256x256");
         },
         {"--size", "40", "--chars", "32-126,0x370-0x3FF", "--format", "bin", "--kerning", "--mono", "--background",
          "102030", "--page", "256x256"}},
        {"sdf",
         [](ScriptBackend& b, const std::string&) {
             clickAt(b, FormatJson);
             clickAt(b, GlyphsSdf);
             setField(b, OptionsRange, "4");
         },
         {"--size", "40", "--chars", "32-127", "--format", "json", "--kerning", "--sdf", "4"}},
        {"msdf",
         [](ScriptBackend& b, const std::string&) {
             setField(b, OptionsChars, "65-90", 20);
             clickAt(b, FormatXml);
             clickAt(b, GlyphsMsdf);
             setField(b, OptionsRange, "6");
             setField(b, OptionsColour, "1A4B8C");  // a field holds distances: the colour is left out
         },
         {"--size", "40", "--chars", "65-90", "--format", "xml", "--kerning", "--msdf", "6"}},
        {"mtsdf",
         [](ScriptBackend& b, const std::string&) {
             setField(b, OptionsChars, "48-57,0x141", 20);
             clickAt(b, GlyphsMtsdf);
             setField(b, OptionsRange, "12");
         },
         {"--size", "40", "--chars", "48-57,0x141", "--kerning", "--mtsdf", "12"}},
        {"shaped",
         [](ScriptBackend& b, const std::string&) {
             clickAt(b, SetLatin1);
             clickAt(b, ShapeTight);
             setField(b, OptionsMaxPage, "200x160", 20);
             clickAt(b, PngSmall);
         },
         {"--size", "40", "--chars", "32-126,0xA0-0xFF", "--kerning", "--page-shape", "tight", "--max-page", "200x160",
          "--png-level", "small"}},
        {"square",
         [](ScriptBackend& b, const std::string&) { clickAt(b, ShapeSquare); },
         {"--size", "40", "--chars", "32-127", "--kerning", "--page-shape", "square"}},
        {"looks",
         [](ScriptBackend& b, const std::string&) {
             setField(b, OptionsOutline, "2:FF0000");
             setField(b, OptionsShadow, "2,3,1");
             setField(b, OptionsGradient, "FFFF00:FF0000");
         },
         {"--size", "40", "--chars", "32-127", "--kerning", "--outline", "2:FF0000", "--shadow", "2,3,1", "--gradient",
          "FFFF00:FF0000"}},
        {"header",
         [](ScriptBackend& b, const std::string&) {
             clickAt(b, SetAscii);
             clickAt(b, FormatC);
             setField(b, OptionsSize, "12");
             setField(b, OptionsPage, "64x64");  // a header has no pages: left out
         },
         {"--size", "12", "--chars", "32-126", "--format", "c", "--kerning"}},
        {"textfile",
         [](ScriptBackend& b, const std::string& dir) {
             clickAt(b, FromTextFile);
             chooseFile(b, 120, dir, "chars.txt");
         },
         {"--size", "40", "--chars-file", dir + "/chars.txt", "--kerning"}},
    };
    fs::create_directory(dir + "/maker");
    fs::create_directory(dir + "/cli");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(settingsFile());  // each from the window's defaults, nothing remembered
        ScriptBackend b;
        std::string line;
        openAndRender(b, line);
        clickAt(b, Export);
        row.steps(b, dir);
        clickAt(b, OptionsExport);
        chooseFile(b, SaveDialogY, dir + "/maker", row.name);
        runToEnd(b);
        changeDirectory(home);
        runCli(row.args, row.name);
    }
    std::set<std::string> made, wanted;
    for (const auto& e : fs::directory_iterator(dir + "/maker")) made.insert(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(dir + "/cli")) wanted.insert(e.path().filename().string());
    EXPECT_EQ(made, wanted);
    EXPECT_EQ(made.count("header.h"), 1u);
    EXPECT_EQ(made.count("sdf.json"), 1u);
    EXPECT_NE(readBytes(dir + "/maker/msdf.fnt").find("fieldType=\"msdf\""), std::string::npos);
    EXPECT_NE(readBytes(dir + "/maker/mtsdf.fnt").find("fieldType=\"mtsdf\""), std::string::npos);
    for (const std::string& f : wanted)
        EXPECT_TRUE(readBytes(dir + "/maker/" + f) == readBytes(dir + "/cli/" + f)) << f << " differs";
    const std::string polish = readBytes(dir + "/maker/textfile.fnt");
    EXPECT_NE(polish.find("char id=321 "), std::string::npos) << "U+0141 from the text file";
}

// A named set replaces the field's text; the count line counts its
// characters and those DejaVu Sans has not, as FreeType tells.
TEST_F(MakerExportOptions, NamedSetsFillTheFieldAndTheCountFollowsTheFont) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, kFont.c_str(), 0, &face), 0);
    const struct { Point button; std::string chars; std::vector<std::pair<uint32_t, uint32_t>> ranges; } sets[] = {
        {SetAscii, "32-126", {{32, 126}}},
        {SetLatin1, "32-126,0xA0-0xFF", {{32, 126}, {0xA0, 0xFF}}},
        {SetLatinExtA, "32-126,0xA0-0x17F", {{32, 126}, {0xA0, 0x17F}}},
        {SetGreek, "32-126,0x370-0x3FF", {{32, 126}, {0x370, 0x3FF}}},
        {SetCyrillic, "32-126,0x400-0x4FF", {{32, 126}, {0x400, 0x4FF}}},
    };
    ScriptBackend b;
    std::string line;
    openAndRender(b, line);
    clickAt(b, Export);
    b.wait(20).call([] { EXPECT_TRUE(textShows(CharsTextX, CharsTextY, "32-127", kBlack, kAnyColour)); });
    for (const auto& set : sets) {
        int total = 0, lacking = 0;
        for (const auto& [lo, hi] : set.ranges)
            for (uint32_t c = lo; c <= hi; ++c) {
                ++total;
                lacking += FT_Get_Char_Index(face, c) == 0;
            }
        const std::string count =
            std::to_string(total) + " characters, " + std::to_string(lacking) + " not in the font";
        clickAt(b, set.button);
        b.wait(20).call([&set, count] {
            EXPECT_TRUE(textShows(CharsTextX, CharsTextY, set.chars, kBlack, kAnyColour)) << set.chars;
            EXPECT_TRUE(textShows(CountX, CountY, count, kBlack, kWindow)) << count;
        });
    }
    // Typed: a count on every key, and the parser's complaint for a bad item.
    setField(b, OptionsChars, "0x41-0x43,0x4E00", 40);
    b.wait(20).call([] { EXPECT_TRUE(textShows(CountX, CountY, "4 characters, 1 not in the font", kBlack, kWindow)); });
    b.type(",x");
    b.wait(20).call([] { EXPECT_TRUE(textShows(CountX, CountY, "Characters: \"x\" is not", kBlack, kWindow)); });
    b.type("\x1b");
    runToEnd(b);
    FT_Done_FreeType(library);
}

// The box shows the sample as --preview draws it from the same options:
// every pixel of the picture where the box reaches, the backdrop around it.
TEST_F(MakerExportOptions, PreviewEqualsTheProgramsPreviewPicture) {
    const std::string sample = "AVA To\\nWAVE fox, a sample wider than the box it is shown in";
    const struct { const char* name; const char* colour; const char* background; uint32_t around; } cases[] = {
        {"transparent", "1A4B8C", "", 0xFFFFFF},  // dark glyphs on transparent pages: white around
        {"light", "FFFFFF", "", 0x202020},        // white ones: dark grey
        {"opaque", "1A4B8C", "F0E0C0", 0xF0E0C0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--size", "40", "--chars", "32-127", "--kerning", "--colour", c.colour,
                                         "--preview", sample, dir + "/" + c.name + ".png"};
        if (c.background[0] != 0) args.insert(args.end(), {"--background", c.background});
        runCli(args, c.name);
        Rgba want;
        ASSERT_TRUE(decodePng(readBytes(dir + "/" + c.name + ".png"), want));
        ScriptBackend b;
        std::string line;
        openAndRender(b, line);
        clickAt(b, Export);
        setField(b, OptionsColour, c.colour);
        if (c.background[0] != 0) setField(b, OptionsBackground, c.background);
        setField(b, OptionsSample, sample, 80);
        // The box from picture column viewX on.
        const auto boxShows = [&](int32_t viewX) {
            int64_t wrong = 0;
            for (int32_t y = 0; y < OptionsPreviewH; ++y)
                for (int32_t x = 0; x < OptionsPreviewW; ++x) {
                    uint32_t expected = c.around;
                    if (viewX + x < want.width && y < want.height) {
                        const uint8_t* p = want.at(viewX + x, y);
                        expected = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
                    }
                    wrong += rgb(OptionsPreviewX + x, OptionsPreviewY + y) != expected;
                }
            EXPECT_EQ(wrong, 0) << "of the box's pixels differ from " << want.width << "x" << want.height
                                << " from column " << viewX;
        };
        b.wait(50).call([&] {
            EXPECT_GT(want.width, OptionsPreviewW) << "the sample is wider than the box";
            boxShows(0);
        });
        // Twice the horizontal bar's right arrow: 8 pixels a step.
        clickAt(b, Point{OptionsPreviewX + OptionsPreviewW - 8, OptionsPreviewY + OptionsPreviewH + 7});
        clickAt(b, Point{OptionsPreviewX + OptionsPreviewW - 8, OptionsPreviewY + OptionsPreviewH + 7});
        b.wait(20).call([&] { boxShows(16); });
        b.type("\x1b");
        runToEnd(b);
    }
    EXPECT_GT(fs::file_size(dir + "/opaque.png"), 0u);
}

// Tab goes through the fields in reading order, from Characters on.
TEST_F(MakerExportOptions, TabMovesThroughTheFieldsInReadingOrder) {
    const struct { int tabs; int32_t x, y; std::string shows; } cases[] = {
        {1, 105, 119, "409"},   // Size, right of Characters' row
        {5, 547, 175, "89"},    // the distance field's range, after the first row's fields
        {12, 105, 291, "The quick brown fox jumps over the lazy dog 01234567899"},  // Sample, the last
    };
    for (const auto& c : cases) {
        ScriptBackend b;
        std::string line;
        openAndRender(b, line);
        clickAt(b, Export);
        for (int i = 0; i < c.tabs; ++i) b.type("\t");
        b.type("9");
        b.wait(20).call([&c] { EXPECT_TRUE(textShows(c.x, c.y, c.shows, 0x000000, kAnyColour)) << c.tabs << " tabs"; });
        b.type("\x1b");
        runToEnd(b);
    }
}

// Cancel and Esc close the options without a file dialog or a file.
TEST_F(MakerExportOptions, CancelAndEscWriteNothing) {
    ScriptBackend b;
    std::string line;
    openAndRender(b, line);
    std::vector<uint32_t> before;
    b.wait(10).call([&] { before = snapshotScreen(); });
    clickAt(b, Export);
    setField(b, OptionsSize, "12");
    clickAt(b, OptionsCancel);
    b.wait(20).call([&] { EXPECT_EQ(snapshotScreen(), before); });
    clickAt(b, Export);
    b.wait(20).call([] {
        EXPECT_TRUE(textShows(105, 119, "40", kBlack, kAnyColour)) << "Cancel kept nothing it was given";
    });
    b.type("\x1b");
    b.wait(20).call([&] {
        EXPECT_EQ(snapshotScreen(), before);
        EXPECT_FALSE(win().exportChoicesKept);
    });
    runToEnd(b);
    EXPECT_TRUE(entries().empty());
}

// The close button pressed while the export runs on its thread is not
// lost: the program ends once the files are written.
TEST_F(MakerExportOptions, ACloseDuringTheExportEndsTheProgramAfterIt) {
    ScriptBackend b;
    b.setCloseWhenDry(false);  // only the close sent below can end it
    std::string line;
    openAndRender(b, line);
    clickAt(b, Export);
    setField(b, OptionsChars, "32-0x24F", 20);
    b.type("\r");
    setField(b, dialogPath(SaveDialogY), dir, 300);
    b.type("\r");
    setField(b, dialogFile(SaveDialogY), "Late", 80);
    b.gap(0).type("\r").closeRequest();  // queued behind Enter: it reaches the export's own loop
    EXPECT_EQ(runMaker(b), 0);
    EXPECT_TRUE(b.scriptDone());
    EXPECT_TRUE(fileReadable(dir + "/Late.fnt"));
    EXPECT_TRUE(fileReadable(dir + "/Late_0.png"));
}

}  // namespace
