// Driving the whole maker headless: the fixed control positions, script
// steps that fill fields and walk the dialogs, and reading the screen.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"

#include "gadgets/scroll_bar.h"
#include "maker/maker_window.h"
#include "platform/backend_script.h"
#include "tests/support/fonts.h"
#include "tests/support/temp_folder.h"
#include "platform/files.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/screen.h"

namespace maker_script {

// Every test starts the maker as a first start does: with a settings folder
// of its own (XDG_CONFIG_HOME) that holds no maker.conf, never the user's.
class FreshSettings : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        folder_ = std::make_unique<TempFolder>("bfm_config");
        if (!folder_->made()) std::abort();
        setenv("XDG_CONFIG_HOME", folder_->str().c_str(), 1);
    }
    void OnTestEnd(const testing::TestInfo&) override { folder_.reset(); }

private:
    std::unique_ptr<TempFolder> folder_;
};
inline const bool kFreshSettings = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings);
    return true;
}();

// The settings file the running test's maker reads and writes.
inline std::string settingsFile() { return std::string(std::getenv("XDG_CONFIG_HOME")) + "/bitmapfont/maker.conf"; }

const std::string kDejaVuDir = kDejaVuFolder;
const std::string kDejaVuFile = "DejaVuSans.ttf";

// A point inside each control (window pixels).
struct Point { int32_t x, y; };
constexpr Point OpenFont{525, 32}, Render{300, 265}, Save{300, 515}, Export{525, 515};
constexpr Point FontHeight{180, 70}, Resolution{180, 100}, RangeFrom{180, 150}, RangeTo{180, 180};
constexpr Point OptimizedOption{246, 71}, OriginalOption{246, 91}, CondensedOption{246, 111};
constexpr Point Space{550, 70}, Pen{460, 160}, Background{460, 190};
// The error box at (100, 100): 340 x 94, "OK" at (330, 164).
constexpr Point ErrorOk{380, 174};
// The open dialog at (100, 0), the save and export dialogs at (100, 230).
constexpr int32_t OpenDialogY = 0, SaveDialogY = 230;
inline Point dialogPath(int32_t dy) { return {160, dy + 33}; }
inline Point dialogFile(int32_t dy) { return {170, dy + 250}; }
inline Point dialogCancel(int32_t dy) { return {450, dy + 282}; }
inline Point dialogConfirm(int32_t dy) { return {450, dy + 253}; }

inline void clickAt(ScriptBackend& b, Point p) { b.click(p.x, p.y); }

// The error box at (100, 100) for a message of lines of at most width
// characters: 8 x width + 16 wide (340 at least), (lines + 1) x 16 + 62
// high, "OK" 100 x 20 at its right, 10 pixels in from the edges.
inline Point errorOk(size_t lines, size_t width) {
    const int32_t w = std::max<int32_t>(340, static_cast<int32_t>(8 * width + 16));
    const int32_t h = static_cast<int32_t>(lines + 1) * 16 + 62;
    return {100 + w - 110 + 50, 100 + h - 30 + 10};
}

// Focuses the field at p, empties it and types text (no Enter).
inline void setField(ScriptBackend& b, Point p, const std::string& text, int32_t clear = 12) {
    clickAt(b, p);
    b.key(kKeyEnd);
    b.type(std::string(static_cast<size_t>(clear), '\b'));
    b.type(text);
}

// Walks a file dialog at dy: path field to directory (Enter), file field to
// name (Enter confirms).
inline void chooseFile(ScriptBackend& b, int32_t dy, const std::string& directory,
                       const std::string& name) {
    setField(b, dialogPath(dy), directory, 300);
    b.type("\r");
    setField(b, dialogFile(dy), name, 80);
    b.type("\r");
}

inline void openFont(ScriptBackend& b, const std::string& directory = kDejaVuDir,
                     const std::string& name = kDejaVuFile) {
    clickAt(b, OpenFont);
    chooseFile(b, OpenDialogY, directory, name);
}

inline void saveAs(ScriptBackend& b, const std::string& directory, const std::string& name) {
    clickAt(b, Save);
    chooseFile(b, SaveDialogY, directory, name);
}

// The export options dialog over the window: its buttons, and the fields
// in the order Tab visits them.
constexpr Point OptionsExport{410, 524}, OptionsCancel{525, 524};
constexpr Point OptionsChars{300, 49}, OptionsSize{130, 127}, OptionsPadding{260, 127},
                OptionsSpacing{420, 127}, OptionsPage{550, 127}, OptionsRange{558, 183},
                OptionsMaxPage{500, 213}, OptionsColour{330, 239}, OptionsBackground{490, 239},
                OptionsOutline{130, 269}, OptionsShadow{290, 269}, OptionsGradient{500, 269},
                OptionsSample{300, 299};
// The preview box inside it.
constexpr int32_t OptionsPreviewX = 18, OptionsPreviewY = 316, OptionsPreviewW = 548, OptionsPreviewH = 122;

// "Export...", the options as they come (Enter), then the file dialog.
inline void exportAs(ScriptBackend& b, const std::string& directory, const std::string& name) {
    clickAt(b, Export);
    b.type("\r");
    chooseFile(b, SaveDialogY, directory, name);
}

inline uint32_t px(int32_t x, int32_t y) { return getPixel(screen(), x, y); }
inline uint32_t rgb(int32_t x, int32_t y) { return px(x, y) & 0xFFFFFFu; }

// Every pixel of the window, row by row.
inline std::vector<uint32_t> snapshotScreen() {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < kMakerHeight; ++y)
        for (int32_t x = 0; x < kMakerWidth; ++x) out.push_back(px(x, y));
    return out;
}

// A fresh folder for a test's files (dir, as the dialogs report it), removed
// afterwards; the current directory is put back as it was.
class MakerFolderTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.made()); }
    void TearDown() override { changeDirectory(home); }
    // The names in dir + sub.
    std::set<std::string> entries(const std::string& sub = "") const {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir + sub)) out.insert(e.path().filename().string());
        return out;
    }
    const std::string home = currentDirectory();
    TempFolder folder{"bfm_maker"};
    const std::string dir = folder.str();
};

// The running window; every script callback runs inside runMaker.
inline MakerWindow& win() {
    MakerWindow* w = currentMakerWindow();
    if (w == nullptr) {
        ADD_FAILURE() << "no maker running";
        std::abort();
    }
    return *w;
}

// The usual start of a script: steps 2 ms apart, DejaVuSans opened and
// rendered at the default settings; line gets the info line once the
// script has run that far.
inline void openAndRender(ScriptBackend& b, std::string& line) {
    b.gap(2);
    openFont(b);
    clickAt(b, Render);
    b.wait(10).call([&line] { line = win().infoLine; });
}

// Runs the maker over the whole script: status 0 and every step applied, so
// no check in a callback was skipped.
inline void runToEnd(ScriptBackend& b) {
    EXPECT_EQ(runMaker(b), 0);
    EXPECT_TRUE(b.scriptDone()) << "the maker ended before its script";
}

// A reference rendering made apart from the window: the same face file and
// settings through renderBitmapFont, to hold the window's results against.
struct Reference {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    BitmapFont font;
    RenderSettings settings;
    explicit Reference(RenderSettings s, const std::string& path = kDejaVuDir + "/" + kDejaVuFile)
        : settings(s) {
        initFont(font);
        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, path.c_str(), 0, &face) != 0 ||
            !renderBitmapFont(face, settings, font) || font.sheet == nullptr)
            ADD_FAILURE() << "reference rendering of " << path << " failed";
    }
    ~Reference() {
        destroyFont(font);
        if (library) FT_Done_FreeType(library);
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
};

// The preview area (545 x 100 at (20, 350)) against the reference sheet shown
// from (viewX, viewY): sheet pixels with all four bytes where the sheet
// reaches, the font's background colour elsewhere.
inline testing::AssertionResult previewShows(const BitmapFont& ref, int32_t viewX, int32_t viewY) {
    int64_t wrong = 0;
    std::string first;
    for (int32_t y = 0; y < kPreviewHeight; ++y)
        for (int32_t x = 0; x < kPreviewWidth; ++x) {
            const int32_t sx = viewX + x, sy = viewY + y;
            const bool onSheet = ref.sheet && x < ref.sheetWidth && y < ref.sheetHeight &&
                                 sx < ref.sheetWidth && sy < ref.sheetHeight;
            const uint32_t want = onSheet ? *pixelAddress(ref.sheet, sx, sy) : ref.backgroundColour;
            const uint32_t got = px(kPreviewX + x, kPreviewY + y);
            if (got == want) continue;
            if (wrong++ == 0) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "preview (%d, %d): %08X, expected %08X", x, y, got, want);
                first = buf;
            }
        }
    if (wrong == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << wrong << " pixels differ; first " << first;
}

// The maker's view is at (viewX, viewY) of the sheet: both its offsets, both
// scrollbars' values and what the preview shows agree.
inline testing::AssertionResult viewIsAt(const BitmapFont& ref, int32_t viewX, int32_t viewY) {
    const MakerWindow& w = win();
    const int32_t h = scrollBarGetValue(w.previewHScrollBar), v = scrollBarGetValue(w.previewVScrollBar);
    if (w.viewX != viewX || w.viewY != viewY || h != viewX || v != viewY)
        return testing::AssertionFailure() << "view at (" << w.viewX << ", " << w.viewY << "), scrollbars at ("
                                           << h << ", " << v << "), expected (" << viewX << ", " << viewY << ")";
    return previewShows(ref, viewX, viewY);
}

// Built-in 8 x 16 text at (x, y): glyph pixels fg, the rest of each cell bg
// (RGB); bg kAnyColour checks the glyph pixels only (text over a gradient).
constexpr uint32_t kAnyColour = 0xFFFFFFFFu;
inline testing::AssertionResult textShows(int32_t x, int32_t y, const std::string& text,
                                          uint32_t fg, uint32_t bg) {
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = builtinGlyph(16, static_cast<uint8_t>(text[i]));
        for (int32_t r = 0; r < 16; ++r)
            for (int32_t k = 0; k < 8; ++k) {
                const int32_t cx = x + 8 * static_cast<int32_t>(i) + k, cy = y + r;
                const uint32_t want = (rows[r] & (0x80 >> k)) ? fg : bg;
                if (want != kAnyColour && rgb(cx, cy) != want)
                    return testing::AssertionFailure()
                           << "\"" << text << "\" at (" << x << ", " << y << "): pixel (" << cx
                           << ", " << cy << ") is " << std::hex << rgb(cx, cy) << ", expected " << want;
            }
    }
    return testing::AssertionSuccess();
}

}  // namespace maker_script
