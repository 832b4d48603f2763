// Saving through the "Save BMP" dialog: the folder loads back to the very
// font rendered, repeated saves, names that are refused quietly, writes that
// fail loudly, and a rendering that survives a failed open.
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>

#include "gadgets/gadget_state.h"
#include "gadgets/text_field.h"
#include "platform/files.h"
#include "tests/e2e/maker_script.h"

using namespace maker_script;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kWindow = 0xC8C8C8, kBlack = 0x000000;
constexpr Point HTroughEnd{545, 457};

class MakerSave : public testing::Test {
protected:
    void SetUp() override {
        home = currentDirectory();
        std::string pattern = fs::temp_directory_path().string() + "/bfm_maker_save_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = fs::canonical(pattern).string();  // as the dialog reports it
    }
    void TearDown() override {
        changeDirectory(home);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::set<std::string> entries(const std::string& sub = "") const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir + sub)) out.insert(e.path().filename().string());
        return out;
    }
    std::string home, dir;
};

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

TEST_F(MakerSave, SavedFolderLoadsBackToTheRenderedFontAndEachSaveIsNoted) {
    Reference ref{RenderSettings{}};
    std::string line;
    ScriptBackend b;
    b.gap(2);
    openFont(b);
    clickAt(b, Render);
    b.wait(10).call([&] { line = win().infoLine; });
    saveAs(b, dir, "DejaVuSans.bmp");
    b.wait(10).call([&] {
        EXPECT_EQ(textFieldGetText(win().infoField), line + "...saved");
        EXPECT_EQ(currentDirectory(), dir);  // the save stays in the chosen folder
    });
    clickAt(b, Save);  // the dialog starts in that folder with the default name
    clickAt(b, {450, SaveDialogY + 253});  // "Save BMP"
    b.wait(10).call([&] { EXPECT_EQ(textFieldGetText(win().infoField), line + "...saved...saved"); });
    runToEnd(b);
    EXPECT_EQ(line, "DejaVuSans/" + std::to_string(ref.font.sheetWidth) + "x" +
                        std::to_string(ref.font.sheetHeight) + "px/32-127");
    EXPECT_EQ(entries(), std::set<std::string>{"DejaVuSans"});
    EXPECT_EQ(entries("/DejaVuSans"), (std::set<std::string>{"DejaVuSans.bmp", "DejaVuSans.descriptor"}));
    expectSavedEquals(dir, "DejaVuSans", ref.font);
}

TEST_F(MakerSave, RefusedNamesAndMissingSheetWriteNothingAndSayNothing) {
    ScriptBackend b;
    b.gap(2);
    openFont(b);
    setField(b, RangeFrom, "32");
    setField(b, RangeTo, "32");
    clickAt(b, Render);  // no ink: no sheet
    saveAs(b, dir, "DejaVuSans.bmp");
    b.wait(10).call([&] {
        EXPECT_EQ(textFieldGetText(win().infoField), "DejaVuSans/no glyphs/32-32");
        EXPECT_FALSE(textShows(108, 128, "Font not saved", kBlack, kWindow));
    });
    setField(b, RangeTo, "127");
    clickAt(b, Render);
    for (const char* name : {"nofont", "font.bm", "font.bmp.txt"}) {
        saveAs(b, dir, name);
        b.wait(10).call([&, name] {
            EXPECT_FALSE(textShows(108, 128, "Font not saved", kBlack, kWindow)) << name;
            EXPECT_EQ(win().infoLine.find("saved"), std::string::npos) << name;
        });
    }
    runToEnd(b);
    EXPECT_TRUE(entries().empty());
}

TEST_F(MakerSave, FailedWriteShowsFontNotSavedAndKeepsTheInfoLine) {
    ASSERT_TRUE(writeWholeFile(dir + "/blocked", "a file where the folder would go"));
    const bool rootDotBmp = fs::exists("/.bmp");
    std::string line;
    ScriptBackend b;
    b.gap(2);
    openFont(b);
    clickAt(b, Render);
    b.wait(10).call([&] { line = win().infoLine; });
    // Names that cannot be written where the user chose: a file in the way,
    // no folder name at all, a folder outside the chosen one.
    const std::string outside = fs::path(dir).filename().string() + "_outside";
    const std::string outsideName = "../" + outside + ".bmp";
    for (const char* name : {"blocked.bmp", ".bmp", outsideName.c_str()}) {
        saveAs(b, dir, name);
        b.wait(20).call([name] {
            EXPECT_TRUE(textShows(108, 128, "Font not saved", kBlack, kWindow)) << name;
            EXPECT_TRUE(textShows(105, 103, "Error", kBlack, kAnyColour)) << name;
        });
        b.closeRequest().wait(10);  // the box stays
        clickAt(b, ErrorOk);
        b.wait(10).call([&, name] {
            EXPECT_EQ(textFieldGetText(win().infoField), line) << name;
            EXPECT_FALSE(textShows(108, 128, "Font not saved", kBlack, kWindow)) << name;
        });
    }
    runToEnd(b);
    EXPECT_EQ(entries(), std::set<std::string>{"blocked"});
    std::string kept;
    EXPECT_TRUE(readWholeFile(dir + "/blocked", kept));
    EXPECT_EQ(kept, "a file where the folder would go");
    EXPECT_EQ(fs::exists("/.bmp"), rootDotBmp);
    EXPECT_FALSE(fs::exists(fs::path(dir).parent_path() / outside));
}

// After a render, an open that fails (a cancelled dialog, or a file FreeType
// cannot read) greys the options but the rendering can still be scrolled
// and saved.
TEST_F(MakerSave, FailedOpenKeepsTheLastRenderingScrollableAndSavable) {
    ASSERT_TRUE(writeWholeFile(dir + "/bogus.ttf", "this is no font"));
    Reference ref{RenderSettings{}};
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "unreadable");
        fs::remove_all(dir + "/DejaVuSans");
        ScriptBackend b;
        b.gap(2);
        openFont(b);
        clickAt(b, Render);
        clickAt(b, OpenFont);
        if (cancel) clickAt(b, dialogCancel(OpenDialogY));
        else chooseFile(b, OpenDialogY, dir, "bogus.ttf");
        b.wait(20).call([] { EXPECT_TRUE(textShows(108, 128, "File not opened", kBlack, kWindow)); });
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
}

}  // namespace
