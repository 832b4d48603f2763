// Export through the options and the "Export Font" dialog with the options
// the window gives: the descriptor and page the exporter's library writes
// for the window's font and fields, checked against FreeType; typed names;
// the question before an export is replaced; and failed exports that say
// why and leave nothing behind.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gadgets/text_field.h"
#include "platform/files.h"
#include "tests/e2e/maker_script.h"
#include "tests/e2e/read_only_mount.h"
#include "tests/export/export_fixture.h"

using namespace maker_script;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kWindow = 0xC8C8C8, kBlack = 0x000000;

class MakerExport : public MakerFolderTest {};

const Tag* firstTag(const std::vector<Tag>& tags, const std::string& name) {
    for (const Tag& t : tags)
        if (t.name == name) return &t;
    return nullptr;
}

// The window's settings: DejaVuSans at 18 pt and 96 dpi (24 px), the pen
// 801E90FF, and a range typed as 300 to 65 after the render, which the
// export clamps as a render would: 65..255. The glyphs are white, what
// engines tint, whatever the pen.
TEST_F(MakerExport, ExportWritesTheOpenFontAtTheFieldsSettings) {
    std::string line;
    ScriptBackend b;
    b.gap(2);
    openFont(b);
    setField(b, FontHeight, "18");
    setField(b, Pen, "801E90FF");
    clickAt(b, Render);
    setField(b, RangeFrom, "300");
    setField(b, RangeTo, "65");
    b.wait(10).call([&] {
        EXPECT_EQ(win().exportButton->state, Active);
        line = win().infoLine;
    });
    clickAt(b, Export);
    clickAt(b, OptionsExport);
    b.wait(20).call([] {
        EXPECT_TRUE(textShows(105, SaveDialogY + 3, "Export Font...", kBlack, kAnyColour));
        EXPECT_TRUE(textShows(165, SaveDialogY + 245, "DejaVuSans-24.fnt", kBlack, kAnyColour));
    });
    setField(b, dialogPath(SaveDialogY), dir, 300);
    b.type("\r");
    clickAt(b, dialogConfirm(SaveDialogY));  // the name offered
    b.wait(20).call([&] {
        EXPECT_EQ(win().infoLine, line + "...exported");
        EXPECT_EQ(textFieldGetText(win().infoField), line + "...exported");
        EXPECT_EQ(textFieldGetText(win().rangeFromField), "300");  // the fields stay as typed
    });
    runToEnd(b);
    ASSERT_EQ(entries(), (std::set<std::string>{"DejaVuSans-24.fnt", "DejaVuSans-24_0.png"}));

    const std::vector<Tag> tags = readTextDescriptor(readBytes(dir + "/DejaVuSans-24.fnt"));
    const Tag* info = firstTag(tags, "info");
    const Tag* common = firstTag(tags, "common");
    const Tag* page = firstTag(tags, "page");
    ASSERT_TRUE(info && common && page);
    EXPECT_EQ(info->values.at("face"), "DejaVu Sans");
    EXPECT_EQ(info->num("size"), 24);
    EXPECT_EQ(common->num("pages"), 1);
    EXPECT_EQ(page->values.at("file"), "DejaVuSans-24_0.png");

    // The characters of 65..255 the font has, each as FreeType renders it.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, (kDejaVuDir + "/" + kDejaVuFile).c_str(), 0, &face), 0);
    ASSERT_EQ(FT_Set_Char_Size(face, 0, 18 * 64, 96, 96), 0);
    std::set<int> want, got;
    for (int c = 65; c <= 255; ++c)
        if (FT_Get_Char_Index(face, static_cast<FT_ULong>(c)) != 0) want.insert(c);
    Rgba png;
    ASSERT_TRUE(decodePng(readBytes(dir + "/DejaVuSans-24_0.png"), png));
    EXPECT_EQ(png.colourType, 3);  // one colour at many alphas: a palette with transparency
    EXPECT_EQ(png.width, common->num("scaleW"));
    EXPECT_EQ(png.height, common->num("scaleH"));
    std::vector<bool> inGlyph(static_cast<size_t>(png.width) * png.height, false);
    int64_t offColour = 0, inked = 0;
    for (const Tag& t : tags) {
        if (t.name != "char") continue;
        const int id = t.num("id"), x = t.num("x"), y = t.num("y"), w = t.num("width"), h = t.num("height");
        got.insert(id);
        ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(id), FT_LOAD_RENDER), 0) << id;
        const FT_GlyphSlot g = face->glyph;
        EXPECT_EQ(w, static_cast<int>(g->bitmap.width)) << id;
        EXPECT_EQ(h, static_cast<int>(g->bitmap.rows)) << id;
        EXPECT_EQ(t.num("xoffset"), g->bitmap_left) << id;
        EXPECT_EQ(t.num("xadvance"), static_cast<int>((g->advance.x + 32) >> 6)) << id;
        ASSERT_TRUE(x >= 0 && y >= 0 && x + w <= png.width && y + h <= png.height) << id;
        for (int r = 0; r < h; ++r)
            for (int k = 0; k < w; ++k) {
                const uint8_t* p = png.at(x + k, y + r);
                inGlyph[static_cast<size_t>(y + r) * png.width + x + k] = true;
                offColour += p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF;
                EXPECT_EQ(p[3], g->bitmap.buffer[r * g->bitmap.pitch + k]) << id << " at " << k << ", " << r;
                inked += p[3] == 255;
            }
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(offColour, 0) << "glyph pixels not white";
    EXPECT_GT(inked, 1000);
    int64_t opaqueOutside = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            opaqueOutside += !inGlyph[static_cast<size_t>(y) * png.width + x] && png.at(x, y)[3] != 0;
    EXPECT_EQ(opaqueOutside, 0) << "the page is transparent outside the glyphs";
    FT_Done_FreeType(library);
}

// The replace box at (100, 100): "Yes" at (220, 164), "No" at (330, 164).
constexpr Point ReplaceYes{270, 174}, ReplaceNo{380, 174};

// Cancel leaves the window as it was; what the user types in "File:" gets
// ".fnt" when it lacks it; an export already there is replaced only after Yes.
TEST_F(MakerExport, CancelKeepsTheWindowTypedNamesGetTheirExtensionAndAnExportIsReplacedOnlyAfterYes) {
    ASSERT_TRUE(writeWholeFile(dir + "/Old.fnt", "old descriptor"));
    const struct { std::string typed, base; } names[] = {
        {"Typed", "Typed"}, {"Upper.FNT", "Upper"}, {"font.fn", "font.fn"}};
    std::string line;
    ScriptBackend b;
    openAndRender(b, line);
    std::vector<uint32_t> before;
    b.wait(10).call([&] { before = snapshotScreen(); });
    clickAt(b, Export);
    clickAt(b, OptionsCancel);
    b.wait(10).call([&] {
        EXPECT_EQ(snapshotScreen(), before) << "the window as it was after the options' Cancel";
    });
    clickAt(b, Export);
    b.type("\x1b");
    b.wait(10).call([&] { EXPECT_EQ(snapshotScreen(), before) << "the window as it was after Esc"; });
    clickAt(b, Export);
    clickAt(b, OptionsExport);
    clickAt(b, dialogCancel(SaveDialogY));
    b.wait(10).call([&] {
        EXPECT_EQ(snapshotScreen(), before) << "the window as it was after Cancel";
        EXPECT_TRUE(win().exportResult.path.empty());
    });
    std::string noted;
    for (const auto& n : names) {
        exportAs(b, dir, n.typed);
        noted += "...exported";
        b.wait(10).call([&, noted] { EXPECT_EQ(win().infoLine, line + noted) << n.typed; });
    }
    exportAs(b, dir, "Old.fnt");
    b.wait(20).call([] {
        EXPECT_TRUE(textShows(105, 103, "Export Font", kBlack, kAnyColour));
        EXPECT_TRUE(textShows(108, 128, "Replace the font Old?", kBlack, kWindow));
    });
    clickAt(b, ReplaceNo);
    b.wait(10).call([&, noted] {
        EXPECT_EQ(win().infoLine, line + noted);
        std::string bytes;
        EXPECT_TRUE(readWholeFile(dir + "/Old.fnt", bytes));
        EXPECT_EQ(bytes, "old descriptor");
        EXPECT_FALSE(fileReadable(dir + "/Old_0.png"));
    });
    exportAs(b, dir, "Old");
    clickAt(b, ReplaceYes);
    b.wait(10).call([&, noted] { EXPECT_EQ(win().infoLine, line + noted + "...exported"); });
    runToEnd(b);
    EXPECT_EQ(entries(), (std::set<std::string>{"Typed.fnt", "Typed_0.png", "Upper.fnt", "Upper_0.png",
                                                "font.fn.fnt", "font.fn_0.png", "Old.fnt", "Old_0.png"}));
    for (const std::string base : {"Typed", "Upper", "font.fn", "Old"}) {
        const std::vector<Tag> tags = readTextDescriptor(readBytes(dir + "/" + base + ".fnt"));
        const Tag* page = firstTag(tags, "page");
        ASSERT_TRUE(page != nullptr) << base;
        EXPECT_EQ(page->values.at("file"), base + "_0.png");
    }
}

// Exports that cannot be made say which and why in the box ("Font not
// exported: NAME: cause", NAME cut to 40 characters), a long cause broken
// into lines that fit the window, and leave nothing new behind.
TEST_F(MakerExport, FailedExportSaysWhyAndLeavesNothingBehind) {
    ASSERT_TRUE(writeWholeFile(dir + "/bogus.ttf", "this is no font"));
    const std::string L(250, 'L');  // with 96 characters, L_95.png is past 255 bytes
    const struct { std::string typed; std::vector<std::string> lines; } cases[] = {
        {L, {"Font not exported:", std::string(37, 'L') + "...: --output: NAME is", "250 bytes; at most 248 fit"}},
        {".fnt", {"Font not exported: .fnt: no name"}},
    };
    std::string line;
    ScriptBackend b;
    openAndRender(b, line);
    for (const auto& c : cases) {
        exportAs(b, dir, c.typed);
        b.wait(20).call([&] {
            SCOPED_TRACE(c.typed);
            EXPECT_TRUE(textShows(105, 103, "Error", kBlack, kAnyColour));
            for (size_t i = 0; i < c.lines.size(); ++i)
                EXPECT_TRUE(textShows(108, 128 + 16 * static_cast<int32_t>(i), c.lines[i], kBlack, kWindow));
        });
        b.closeRequest().wait(10);  // the box stays
        size_t widest = 0;
        for (const std::string& l : c.lines) widest = std::max(widest, l.size());
        clickAt(b, errorOk(c.lines.size(), widest));
        b.wait(10).call([&] {
            EXPECT_EQ(textFieldGetText(win().infoField), line);
            EXPECT_FALSE(textShows(108, 128, "Font not exported:", kBlack, kWindow));
        });
    }
    // Options the exporter does not take keep the options open and say why
    // in the report line, in the command line's words.
    const struct { Point field; const char* typed; std::string why; } refused[] = {
        {OptionsSize, "5000", "--size 5000: give whole pixels from 1 to 2048"},
        {OptionsPadding, "1,2", "--padding 1,2: give U,R,D,L, each 0 to 255"},
        {OptionsChars, "65-", "--chars: \"65-\" is not a code point"},
    };
    for (const auto& c : refused) {
        clickAt(b, Export);
        setField(b, c.field, c.typed, 20);
        b.type("\r");
        b.wait(20).call([&] {
            EXPECT_TRUE(textShows(18, 462, c.why, kBlack, kWindow)) << c.typed;
            EXPECT_TRUE(textShows(15, 13, "Export Options...", kBlack, kAnyColour)) << "the options stay";
        });
        b.type("\x1b");
    }
    // After an open that failed there is no font file to read, though the
    // rendering can still be saved.
    clickAt(b, OpenFont);
    chooseFile(b, OpenDialogY, dir, "bogus.ttf");
    clickAt(b, ErrorOk);
    exportAs(b, dir, "DejaVuSans.fnt");
    b.wait(20).call([] {
        EXPECT_TRUE(textShows(108, 128, "Font not exported: DejaVuSans.fnt: no font file is open", kBlack, kWindow));
    });
    clickAt(b, errorOk(1, 55));
    b.wait(10).call([&] {
        EXPECT_EQ(textFieldGetText(win().infoField), line);
        EXPECT_FALSE(textShows(108, 128, "Font not exported:", kBlack, kWindow));
    });
    runToEnd(b);
    EXPECT_EQ(entries(), std::set<std::string>{"bogus.ttf"});
}

TEST_F(MakerExport, ReadOnlyFolderSaysSo) {
    const std::string ro = dir + "/readonly";
    ASSERT_TRUE(makeDirectory(ro));
    if (!mountReadOnly(ro)) GTEST_SKIP() << "no read-only file system can be made here";
    Unmount unmount{ro};
    const std::string cause = "DejaVuSans.fnt: DejaVuSans_0.png: cannot write: Read-only";
    ScriptBackend b;
    b.gap(2);
    openFont(b);
    clickAt(b, Render);
    exportAs(b, ro, "DejaVuSans.fnt");
    b.wait(20).call([&] {
        EXPECT_TRUE(textShows(108, 128, "Font not exported:", kBlack, kWindow));
        EXPECT_TRUE(textShows(108, 144, cause, kBlack, kWindow));  // the folder goes without saying
        EXPECT_TRUE(textShows(108, 160, "file system", kBlack, kWindow));
    });
    clickAt(b, errorOk(3, cause.size()));
    b.wait(20).call([] { EXPECT_FALSE(textShows(108, 128, "Font not exported", kBlack, kWindow)); });
    runToEnd(b);
    EXPECT_TRUE(entries("/readonly").empty());
}

}  // namespace
