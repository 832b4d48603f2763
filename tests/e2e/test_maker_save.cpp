// Saving through the "Save BMP" dialog: the folder loads back to the very
// font rendered, repeated saves, typed names and paths, the question before
// a font is replaced, failed saves that say why, and a rendering that
// survives a failed open.
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>

#include "gadgets/gadget_state.h"
#include "gadgets/text_field.h"
#include "platform/files.h"
#include "tests/e2e/maker_script.h"
#include "tests/e2e/read_only_mount.h"

using namespace maker_script;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kWindow = 0xC8C8C8, kBlack = 0x000000;
constexpr Point HTroughEnd{545, 457};

class MakerSave : public MakerFolderTest {};

// The saved folder B/B.bmp + B/B.descriptor under dir, loaded back, against
// the reference rendering: geometry, metrics and every sheet byte.
void expectSavedEquals(const std::string& dir, const std::string& base, const BitmapFont& ref) {
    ASSERT_TRUE(changeDirectory(dir));
    BitmapFont loaded;
    initFont(loaded);
    std::string name = base + "/" + base + ".bmp";
    ASSERT_TRUE(loadFont(loaded, name));
    EXPECT_EQ(loaded.sheetWidth, ref.sheetWidth);
    EXPECT_EQ(loaded.sheetHeight, ref.sheetHeight);
    EXPECT_EQ(loaded.style, ref.style);
    EXPECT_EQ(loaded.baseline, ref.baseline);
    EXPECT_EQ(loaded.firstChar, ref.firstChar);
    EXPECT_EQ(loaded.lastChar, ref.lastChar);
    for (int c = 0; c < 256; ++c) {
        const GlyphMetrics &a = loaded.glyphs[c], &e = ref.glyphs[c];
        EXPECT_TRUE(a.sheetX == e.sheetX && a.advance == e.advance && a.width == e.width &&
                    a.height == e.height && a.offsetX == e.offsetX && a.offsetY == e.offsetY)
            << "metrics of code " << c;
    }
    ASSERT_NE(loaded.sheet, nullptr);
    int64_t wrong = 0;
    for (int32_t y = 0; y < ref.sheetHeight; ++y)
        for (int32_t x = 0; x < ref.sheetWidth; ++x)
            wrong += *pixelAddress(loaded.sheet, x, y) != *pixelAddress(ref.sheet, x, y);
    EXPECT_EQ(wrong, 0) << "sheet pixels differ";
    destroyFont(loaded);
}

// The replace box at (100, 100): "Yes" at (220, 164), "No" at (330, 164).
constexpr Point ReplaceYes{270, 174}, ReplaceNo{380, 174};

TEST_F(MakerSave, SavedFolderLoadsBackToTheRenderedFontAndEachSaveIsNoted) {
    Reference ref{RenderSettings{}};
    std::string line;
    ScriptBackend b;
    openAndRender(b, line);
    saveAs(b, dir, "DejaVuSans.bmp");
    b.wait(10).call([&] {
        EXPECT_EQ(textFieldGetText(win().infoField), line + "...saved");
        EXPECT_EQ(currentDirectory(), dir);  // the save stays in the chosen folder
    });
    clickAt(b, Save);  // the dialog starts in that folder with the default name
    clickAt(b, {450, SaveDialogY + 253});  // "Save BMP"
    clickAt(b, ReplaceYes);  // the font is there now
    b.wait(10).call([&] { EXPECT_EQ(textFieldGetText(win().infoField), line + "...saved...saved"); });
    runToEnd(b);
    EXPECT_EQ(line, "DejaVuSans/" + std::to_string(ref.font.sheetWidth) + "x" +
                        std::to_string(ref.font.sheetHeight) + "px/32-127");
    EXPECT_EQ(entries(), std::set<std::string>{"DejaVuSans"});
    EXPECT_EQ(entries("/DejaVuSans"), (std::set<std::string>{"DejaVuSans.bmp", "DejaVuSans.descriptor"}));
    expectSavedEquals(dir, "DejaVuSans", ref.font);
}

// What the user types in "File:" and the folder the font lands in: ".bmp"
// is added when missing, and a path names the folder to save in.
TEST_F(MakerSave, TypedNameGetsItsExtensionAndAPathItsFolder) {
    ASSERT_TRUE(makeDirectory(dir + "/sub"));
    const struct { std::string typed, folder, base; } cases[] = {
        {"Big300", "", "Big300"},
        {"Upper.BMP", "", "Upper"},
        {"font.bm", "", "font.bm"},
        {"sub/Deep.bmp", "/sub", "Deep"},
        {dir + "/sub/Full", "/sub", "Full"},
    };
    Reference ref{RenderSettings{}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string line;
        ScriptBackend b;
        openAndRender(b, line);
        saveAs(b, dir, c.typed);
        b.wait(10).call([&] { EXPECT_EQ(win().infoLine, line + "...saved"); });
        runToEnd(b);
        EXPECT_EQ(entries(c.folder + "/" + c.base),
                  (std::set<std::string>{c.base + ".bmp", c.base + ".descriptor"}));
        expectSavedEquals(dir + c.folder, c.base, ref.font);
    }
}

// A folder that already holds the font: the box asks, naming the font as
// text ("?" for what code page 437 lacks), and only Yes writes.
TEST_F(MakerSave, SavingOverAFontAsksFirstAndNoWritesNothing) {
    Reference ref{RenderSettings{}};
    const struct { std::string base, shown; } names[] = {
        {"Big300", "Big300"},
        {"M\xC3\xBCller", "M\x81ller"},                 // u diaeresis, typed as UTF-8
        {"Czcionka-\xC5\x82\xC5\xBC", "Czcionka-??"},  // l stroke, z dot above
    };
    for (const auto& n : names)
    for (bool replace : {false, true}) {
        SCOPED_TRACE(n.shown + (replace ? ": Yes" : ": No"));
        const std::string folder = dir + "/" + n.base, base = folder + "/" + n.base;
        fs::remove_all(folder);
        ASSERT_TRUE(makeDirectory(folder));
        ASSERT_TRUE(writeWholeFile(base + ".bmp", "old sheet"));
        ASSERT_TRUE(writeWholeFile(base + ".descriptor", "old metrics"));
        const std::string question = "Replace the font " + n.shown + "?";
        std::string line;
        ScriptBackend b;
        openAndRender(b, line);
        clickAt(b, Save);
        setField(b, dialogPath(SaveDialogY), dir, 300);
        b.type("\r");
        setField(b, dialogFile(SaveDialogY), "", 80);
        b.typeText(n.base + ".bmp").type("\r");
        b.wait(20).call([&] {
            EXPECT_TRUE(textShows(105, 103, "Save Bitmap Font", kBlack, kAnyColour));
            EXPECT_TRUE(textShows(108, 128, question, kBlack, kWindow));
            EXPECT_TRUE(textShows(220 + 38, 164 + 2, "Yes", kBlack, kAnyColour));
            EXPECT_TRUE(textShows(330 + 42, 164 + 2, "No", kBlack, kAnyColour));
        });
        clickAt(b, replace ? ReplaceYes : ReplaceNo);
        b.wait(10).call([&] {
            EXPECT_EQ(win().infoLine, replace ? line + "...saved" : line);
            EXPECT_FALSE(textShows(108, 128, question, kBlack, kWindow));
        });
        runToEnd(b);
        EXPECT_EQ(entries("/" + n.base), (std::set<std::string>{n.base + ".bmp", n.base + ".descriptor"}));
        std::string bytes;
        EXPECT_TRUE(readWholeFile(base + ".descriptor", bytes));
        if (replace) expectSavedEquals(dir, n.base, ref.font);
        else EXPECT_EQ(bytes, "old metrics");
    }
}

// Saves that cannot be made say which and why ("Font not saved: NAME:
// cause", NAME cut to 40 characters) and leave nothing new behind.
TEST_F(MakerSave, FailedSaveSaysWhyAndLeavesNothingBehind) {
    ASSERT_TRUE(writeWholeFile(dir + "/blocked", "a file where the folder would go"));
    const struct { std::string typed; std::vector<std::string> lines; } cases[] = {
        {std::string(246, 'L') + ".bmp",  // 250 characters
         {"Font not saved:", std::string(37, 'L') + "...: name too long"}},
        {std::string(300, 'M') + ".bmp", {"Font not saved:", std::string(37, 'M') + "...: name too long"}},
        {"blocked.bmp", {"Font not saved: blocked.bmp: a file is in the way"}},
        {".bmp", {"Font not saved: .bmp: no name"}},
    };
    std::string line;
    ScriptBackend b;
    openAndRender(b, line);
    for (const auto& c : cases) {
        saveAs(b, dir, c.typed);
        b.wait(20).call([&] {
            SCOPED_TRACE(c.typed);
            for (size_t i = 0; i < c.lines.size(); ++i)
                EXPECT_TRUE(textShows(108, 128 + 16 * static_cast<int32_t>(i), c.lines[i], kBlack, kWindow));
            EXPECT_TRUE(textShows(105, 103, "Error", kBlack, kAnyColour));
        });
        b.closeRequest().wait(10);  // the box stays
        clickAt(b, errorOk(c.lines.size(), c.lines.back().size()));
        b.wait(10).call([&] {
            SCOPED_TRACE(c.typed);
            EXPECT_EQ(textFieldGetText(win().infoField), line);
            EXPECT_FALSE(textShows(108, 128, "Font not saved", kBlack, kWindow));
        });
    }
    runToEnd(b);
    EXPECT_EQ(entries(), std::set<std::string>{"blocked"});
    std::string kept;
    EXPECT_TRUE(readWholeFile(dir + "/blocked", kept));
    EXPECT_EQ(kept, "a file where the folder would go");
}

TEST_F(MakerSave, ReadOnlyFolderSaysSo) {
    const std::string ro = dir + "/readonly";
    ASSERT_TRUE(makeDirectory(ro));
    if (!mountReadOnly(ro)) GTEST_SKIP() << "no read-only file system can be made here";
    Unmount unmount{ro};
    ScriptBackend b;
    b.gap(2);
    openFont(b);
    clickAt(b, Render);
    saveAs(b, ro, "Big300.bmp");
    b.wait(20).call([] {
        EXPECT_TRUE(textShows(108, 128, "Font not saved: Big300.bmp: read-only file system", kBlack, kWindow));
    });
    clickAt(b, errorOk(1, 49));
    b.wait(20).call([] { EXPECT_FALSE(textShows(108, 128, "Font not saved", kBlack, kWindow)); });
    runToEnd(b);
    EXPECT_TRUE(entries("/readonly").empty());
    changeDirectory(home);  // out of the mount, so that it can go
}

// After a render, an open that fails (a file FreeType cannot read) greys the
// options but the rendering can still be scrolled and saved.
TEST_F(MakerSave, FailedOpenKeepsTheLastRenderingScrollableAndSavable) {
    ASSERT_TRUE(writeWholeFile(dir + "/bogus.ttf", "this is no font"));
    Reference ref{RenderSettings{}};
    ScriptBackend b;
    b.gap(2);
    openFont(b);
    clickAt(b, Render);
    clickAt(b, OpenFont);
    chooseFile(b, OpenDialogY, dir, "bogus.ttf");
    b.wait(20).call([] { EXPECT_TRUE(textShows(108, 128, "Font not opened: bogus.ttf: not a font", kBlack, kWindow)); });
    clickAt(b, ErrorOk);
    b.click(HTroughEnd.x, HTroughEnd.y);
    b.wait(10).call([&] {
        MakerWindow& w = win();
        EXPECT_EQ(textFieldGetText(w.fileNameField), "");
        for (Gadget* g = w.fontHeightLabel; g != w.infoField; g = g->next)
            EXPECT_EQ(g->state, Disabled) << g->caption;
        EXPECT_EQ(w.previewHScrollBar->state, Active);
        EXPECT_EQ(w.saveButton->state, Active);
        EXPECT_EQ(w.viewX, 545);
        EXPECT_TRUE(previewShows(ref.font, 545, 0));
    });
    saveAs(b, dir, "DejaVuSans.bmp");  // the name of the font rendered
    runToEnd(b);
    expectSavedEquals(dir, "DejaVuSans", ref.font);
}

}  // namespace
