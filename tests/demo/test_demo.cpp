// The whole demo, headless: runDemo on a scripted backend in a folder of
// fonts, with the screen checked pixel for pixel against the pattern rule
// with the three samples drawn where and how the demo is to draw them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "fontlib/bitmap_font.h"
#include "platform/backend_script.h"
#include "platform/draw.h"
#include "platform/image.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string kText = kDemoSampleText;
const std::string kBlendingFolder = "Leipzig Fraktur Heavy";
const std::string kLibraryFolder = "LFH_DrawStringOpti";

struct Frame {
    std::vector<uint32_t> px = std::vector<uint32_t>(size_t(kDemoWidth) * kDemoHeight);
    uint32_t& at(int32_t x, int32_t y) { return px[size_t(y) * kDemoWidth + x]; }
    uint32_t at(int32_t x, int32_t y) const { return px[size_t(y) * kDemoWidth + x]; }
    static bool inside(int64_t x, int64_t y) { return x >= 0 && y >= 0 && x < kDemoWidth && y < kDemoHeight; }
};

Frame patternFrame() {
    Frame f;
    for (int32_t y = 0; y < kDemoHeight; ++y)
        for (int32_t x = 0; x < kDemoWidth; ++x) f.at(x, y) = uint32_t(x) ^ uint32_t(y);
    return f;
}

Frame screenFrame() {
    Frame f;
    const Image* s = screen();
    if (s == nullptr || s->width != kDemoWidth || s->height != kDemoHeight) return f;
    for (int32_t y = 0; y < kDemoHeight; ++y)
        for (int32_t x = 0; x < kDemoWidth; ++x) f.at(x, y) = *pixelAddress(s, x, y);
    return f;
}

// The frame the demo should show, drawn by the font library itself on a
// screen of the demo's size: the pattern; sample 1 at (5, 10) in 0xFFFF00;
// sample 2 at (5, 50) in 0xCC0044 over its 0x00FFD0 box; sample 3 at (5, 90)
// with the library font, transparent. How those calls turn fonts into pixels
// is the library's to test; here the places, colours, fonts and order are
// the demo's.
Frame expectedFrame() {
    ScriptBackend backend;
    Frame f;
    if (!openScreen(kDemoWidth, kDemoHeight, &backend)) return f;
    const Frame pattern = patternFrame();
    for (int32_t y = 0; y < kDemoHeight; ++y)
        for (int32_t x = 0; x < kDemoWidth; ++x) setPixel(screen(), x, y, pattern.at(x, y));

    BitmapFont font;
    initFont(font);
    std::string name = kBlendingFolder + "/" + kBlendingFolder + ".bmp";
    if (loadFont(font, name)) {
        font.penColour = 0xFFFF00;
        drawFontText(font, 5, 10, kText);
        font.penColour = 0xCC0044;
        font.backgroundColour = 0x00FFD0;
        font.drawBackground = 1;
        drawFontText(font, 5, 50, kText);
    }
    destroyFont(font);

    name = kLibraryFolder + "/" + kLibraryFolder + ".bmp";
    Image* lib = loadLibraryFont(name);
    drawLibraryFontText(screen(), 5, 90, kText, lib, FontTextMode::Transparent);
    destroyImage(lib);

    f = screenFrame();
    closeScreen();
    return f;
}

// Reports the first few differing pixels and how many differ.
::testing::AssertionResult framesEqual(const Frame& got, const Frame& want) {
    int64_t wrong = 0;
    std::string where;
    for (int32_t y = 0; y < kDemoHeight; ++y)
        for (int32_t x = 0; x < kDemoWidth; ++x)
            if (got.at(x, y) != want.at(x, y) && wrong++ < 5) {
                char line[96];
                std::snprintf(line, sizeof line, " (%d, %d): %08X, expected %08X", x, y, got.at(x, y), want.at(x, y));
                where += line;
            }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ:" << where;
}

int64_t countDiffering(const Frame& a, const Frame& b, int32_t top, int32_t bottom) {
    int64_t n = 0;
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = 0; x < kDemoWidth; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

// The demo run on the scripted backend: the screen is captured by a callback
// during the wait, then a key ends it. Only that key can end it, since the
// backend sends no close button when the script runs dry.
struct DemoRun {
    int32_t status = -1;
    Frame shown;
    bool captured = false;
    bool scriptDone = false;
    double endedAt = -1;  // virtual seconds
};

DemoRun runWithKeyAt(int32_t keyMs) {
    DemoRun run;
    ScriptBackend backend;
    backend.setCloseWhenDry(false);
    backend.wait(keyMs / 2).call([&] {
        run.shown = screenFrame();
        run.captured = screen() != nullptr;
    });
    backend.wait(keyMs - keyMs / 2).type("q");
    run.status = runDemo(&backend);
    run.scriptDone = backend.scriptDone();
    run.endedAt = backend.now();
    return run;
}

class DemoTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.made()); }
    // The sample fonts made at build time by make_sample_fonts.
    static void copyBuiltFont(const std::string& folder) {
        const fs::path from = fs::path(BFM_BINARY_DIR) / "demo" / folder;
        ASSERT_TRUE(fs::exists(from / (folder + ".descriptor"))) << from << " was not built";
        fs::copy(from, folder, fs::copy_options::recursive);
    }
    TempFolder folder_{"demo", true};
    const fs::path dir_ = folder_.path();
};

TEST_F(DemoTest, BuiltSampleFontsDrawAllThreeSamplesOverThePattern) {
    copyBuiltFont(kBlendingFolder);
    copyBuiltFont(kLibraryFolder);
    DemoRun run = runWithKeyAt(1000);
    ASSERT_TRUE(run.captured);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.scriptDone);
    EXPECT_GE(run.endedAt, 1.0) << "the wait ended before the key came";
    EXPECT_LT(run.endedAt, 1.1) << "the key was not seen within one 50 ms check";

    // No sample reaches these two corners of the pattern.
    EXPECT_EQ(run.shown.at(3, 5), 0x000006u);
    EXPECT_EQ(run.shown.at(799, 199), 0x0003D8u);

    const Frame want = expectedFrame();
    EXPECT_TRUE(framesEqual(run.shown, want));

    // The expectation is only worth something if every sample drew ink.
    const Frame pattern = patternFrame();
    EXPECT_GT(countDiffering(want, pattern, 10, 49), 1000) << "sample 1";
    EXPECT_GT(countDiffering(want, pattern, 50, 89), 5000) << "sample 2";
    EXPECT_GT(countDiffering(want, pattern, 90, 199), 1000) << "sample 3";
    // The sample fonts are made to fit: every line ends well before the
    // window's right edge, and the lines 40 rows apart do not touch.
    int64_t touched = 0;
    for (int32_t y = 0; y < kDemoHeight; ++y)
        for (int32_t x = 780; x < kDemoWidth; ++x) touched += run.shown.at(x, y) != pattern.at(x, y);
    EXPECT_EQ(touched, 0) << "pixels drawn in the last 20 columns";
    for (int32_t y : {49, 89}) {
        int64_t inked = 0;
        for (int32_t x = 0; x < kDemoWidth; ++x) inked += run.shown.at(x, y) != pattern.at(x, y);
        EXPECT_EQ(inked, 0) << "row " << y << ", just above the next line";
    }
}

// A small font whose first character starts 3 pixels left of the pen and
// whose 'z' reaches 2 pixels past its advance; its line is 12 rows high,
// taller than any glyph.
void saveHandMadeFont(const std::string& folder, int32_t style) {
    BitmapFont font;
    initFont(font);
    constexpr int32_t kCell = 8, kFirst = 32, kLast = 126;
    ASSERT_TRUE(createSheet(font, (kLast - kFirst + 1) * kCell, 12, 0));
    int64_t size = 0;
    imageInfo(font.sheet, font.sheetWidth, font.sheetHeight, font.bytesPerPixel, font.sheetPitch,
              font.sheetPixels, size);
    font.style = style;
    font.firstChar = kFirst;
    font.lastChar = kLast;
    font.baseline = 7;
    for (int32_t c = kFirst; c <= kLast; ++c) {
        GlyphMetrics& m = font.glyphs[c];
        m = {(c - kFirst) * kCell, 6, 4, 5, 1, 2};
        if (c == 'F') m.offsetX = -3, m.width = 8;  // still inside the sheet: 'F' is not first
        if (c == 'z') m.width = 7;
        // The placement rule: styles 1 and 2 keep the glyph at its offsets
        // inside the cell, condensed sheets hang it from row 0.
        const int32_t sx = style < 3 ? m.sheetX + m.offsetX : m.sheetX;
        const int32_t sy = style < 3 ? m.offsetY : 0;
        for (int32_t r = 0; r < m.height; ++r)
            for (int32_t k = 0; k < m.width; ++k)
                *pixelAddress(font.sheet, sx + k, sy + r) = uint32_t(40 + 50 * ((k + r + c) % 5)) << 24;
    }
    std::string name = folder + ".bmp";
    ASSERT_TRUE(saveFont(font, name));
    destroyFont(font);
}

TEST_F(DemoTest, BackgroundBoxReachesLeftForTheFirstGlyphAndIsALineHigh) {
    saveHandMadeFont(kBlendingFolder, Condensed);
    DemoRun run = runWithKeyAt(200);
    ASSERT_TRUE(run.captured);
    EXPECT_EQ(run.status, 0);

    // 70 characters of advance 6, 3 columns more on the left for 'F' and 2
    // more for the one 'z': columns 2 to 426, rows 50 to 61.
    const Frame& s = run.shown;
    const Frame pattern = patternFrame();
    int64_t boxPixels = 0, inkPixels = 0;
    for (int32_t y = 40; y < 90; ++y)
        for (int32_t x = 0; x < 440; ++x) {
            const bool inBox = x >= 2 && x <= 426 && y >= 50 && y <= 61;
            if (!inBox) {
                EXPECT_EQ(s.at(x, y), pattern.at(x, y)) << "outside the box at " << x << ", " << y;
            } else if (s.at(x, y) == 0x0000FFD0u) {
                ++boxPixels;
            } else {
                ++inkPixels;  // glyph ink blended over the box, alpha = coverage
                EXPECT_NE(s.at(x, y) >> 24, 0u) << x << ", " << y;
            }
        }
    EXPECT_GT(boxPixels, 0);
    EXPECT_GT(inkPixels, 0);
    // The first glyph starts on the box's first column, in the box's first glyph row.
    EXPECT_EQ(s.at(2, 52), blendColour(0x00FFD0, 0xCC0044, 40));  // 'F' pixel (0, 0) has coverage 40
    // The box is there on the bottom row, under the glyphs' last row (56).
    for (int32_t x = 2; x <= 426; ++x) EXPECT_EQ(s.at(x, 61), 0x0000FFD0u) << x;

    EXPECT_TRUE(framesEqual(s, expectedFrame()));
}

// Without a usable library font, sample 3 comes in the built-in 8 x 8 font
// in white; without the blending font, samples 1 and 2 leave the pattern
// alone, box included.
TEST_F(DemoTest, MissingOrUnsuitableFontsFallBack) {
    struct Case {
        const char* what;
        void (*setUp)();
    };
    const Case cases[] = {
        {"no font folders", [] {}},
        {"only the library font, in style 2", [] { saveHandMadeFont(kLibraryFolder, FreetypeOriginal); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path sub = dir_ / c.what;
        fs::create_directory(sub);
        fs::current_path(sub);
        c.setUp();
        DemoRun run = runWithKeyAt(300);
        ASSERT_TRUE(run.captured);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.scriptDone);
        EXPECT_GE(run.endedAt, 0.3);

        Frame want = patternFrame();
        for (size_t i = 0; i < kText.size(); ++i) {
            const uint8_t* rows = builtinGlyph(8, static_cast<unsigned char>(kText[i]));
            ASSERT_NE(rows, nullptr);
            for (int32_t r = 0; r < 8; ++r)
                for (int32_t k = 0; k < 8; ++k)
                    if ((rows[r] << k) & 0x80) want.at(int32_t(5 + 8 * i) + k, 90 + r) = 0x00FFFFFF;
        }
        EXPECT_TRUE(framesEqual(run.shown, want));
        EXPECT_GT(countDiffering(want, patternFrame(), 90, 97), 500);
        fs::current_path(dir_);
    }
}

// A key that arrives before the wait starts (here: before the first check)
// ends it at once.
TEST_F(DemoTest, KeyPressedWhileDrawingEndsTheWait) {
    copyBuiltFont(kBlendingFolder);
    ScriptBackend backend;
    backend.setCloseWhenDry(false);
    backend.wait(0).type("x");
    EXPECT_EQ(runDemo(&backend), 0);
    EXPECT_TRUE(backend.scriptDone());
    EXPECT_EQ(backend.now(), 0.0);
    // The screen was shown before the program ended.
    ASSERT_NE(backend.presentedFrame(), nullptr);
    EXPECT_EQ(*pixelAddress(backend.presentedFrame(), 799, 199), 0x0003D8u);
}

}  // namespace
