// Theme values, initTheme, text cell height and the colour arithmetic.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "gadgets/theme.h"
#include "platform/backend_script.h"
#include "platform/draw.h"
#include "platform/screen.h"

namespace {

// Checks the theme code against hand-worked tables: colour arithmetic first, then the text cell
// height, then initTheme on an open screen. The theme values are globals that tests overwrite, so
// SetUp puts back contrast, lock and veil alpha before each test and no test depends on the one
// before. Tests that need pixels open a screen on the fixture's backend and then set the text
// grid, since the cell height comes from both. TearDown closes the screen while the backend still
// exists, and also runs after tests that opened none.
struct ThemeTest : ::testing::Test {
    ScriptBackend backend;
    void SetUp() override {
        contrast = 128;
        themeLocked = 0;
        disabledAlpha = 191;
    }
    void TearDown() override { closeScreen(); }
};

TEST_F(ThemeTest, ShadeColourClampsEachChannelAndSetsAlpha) {
    // Each channel is clamped on its own to 0..255: 0xC8 is 200, so +128 gives 328 and clamps to
    // 255, while -128 gives 72, which is 0x48. The INT32_MAX and INT32_MIN rows need a sum that
    // cannot wrap in 32 bits, or the clamp would land at the wrong end.
    struct Case {
        uint32_t c;
        int32_t delta;
        uint32_t expected;
    } cases[] = {
        {0xC8C8C8, +128, 0xFFFFFFFF},
        {0xC8C8C8, -255, 0xFF000000},
        {0xC8C8C8, -128, 0xFF484848},
        {0xC8C8C8, +64, 0xFFFFFFFF},
        {0xC8C8C8, +16, 0xFFD8D8D8},
        {0xC8C8C8, -64, 0xFF888888},
        {0x00102030, +0x20, 0xFF304050},  // channels shift independently
        {0x7F0080FF, 0, 0xFF0080FF},      // the incoming alpha is replaced
        {0xCFCFFF, +18, 0xFFE1E1FF},      // blue clamps while red and green move
        {0x808080, INT32_MAX, 0xFFFFFFFF},
        {0x808080, INT32_MIN, 0xFF000000},
    };
    for (const Case& k : cases)
        EXPECT_EQ(shadeColour(k.c, k.delta), k.expected)
            << std::hex << "c=0x" << k.c << std::dec << " delta=" << k.delta;
}

TEST_F(ThemeTest, MixColoursRoundHalvesToEven) {
    // Always rounding halves up would fail the second row, where 0x10 and 0x21 average 24.5 and
    // must give 24. Inputs with alpha 0 still expect an opaque result.
    struct Case {
        uint32_t a, b, expected;
    } cases[] = {
        {0xFF111111, 0xFF222222, 0xFF1A1A1A},  // 25.5 -> 26
        {0x10, 0x21, 0xFF000018},              // 24.5 -> 24
        {0x00FF0000, 0x000000FD, 0xFF80007E},  // 127.5 -> 128, 126.5 -> 126
        {0xFFFFFF, 0x8F8FBF, 0xFFC7C7DF},      // the button face corner
        {0x484848, 0xFFFFFF, 0xFFA4A4A4},      // the sunken border corner
    };
    for (const Case& k : cases)
        EXPECT_EQ(mixColours(k.a, k.b), k.expected)
            << std::hex << "a=0x" << k.a << " b=0x" << k.b;
}

TEST_F(ThemeTest, MixColours3RoundsToNearestThird) {
    // A sum divided by three leaves a remainder of 0, 1 or 2, so there are no ties here. The last
    // row puts 3, 3 and 255 in separate channels, giving 1, 1 and 85 (0x55), and shows that
    // nothing carries between them.
    struct Case {
        uint32_t a, b, c, expected;
    } cases[] = {
        {0x03, 0x00, 0x01, 0xFF000001},              // 4/3 -> 1
        {0x02, 0x02, 0x01, 0xFF000002},              // 5/3 -> 2
        {0xFF0000, 0xFF0000, 0xFE0000, 0xFFFF0000},  // 764/3 -> 255
        {0x000300, 0x0000FF, 0x030000, 0xFF010155},
    };
    for (const Case& k : cases)
        EXPECT_EQ(mixColours3(k.a, k.b, k.c), k.expected)
            << std::hex << k.a << " " << k.b << " " << k.c;
}

TEST_F(ThemeTest, ContrastFractionsRoundTiesToEven) {
    struct Case {
        int32_t contrast, k, expected;
    } cases[] = {
        {128, 12, 11}, {128, 6, 21}, {128, 2, 64}, {128, -2, -64}, {128, 8, 16},
        {100, 8, 12},   // 12.5 -> 12
        {100, -8, -12}, {108, 8, 14},  // 13.5 -> 14
        {128, 0, 0},
    };
    for (const Case& k : cases) {
        // contrastFraction reads the global, so it must be set before the call. A divisor of 0
        // must answer 0 instead of dividing.
        contrast = k.contrast;
        EXPECT_EQ(contrastFraction(k.k), k.expected) << k.contrast << " / " << k.k;
    }
}

TEST_F(ThemeTest, TextCellHeightFollowsRowHeight) {
    struct Case {
        int32_t rowPixels, expected;
    } cases[] = {{7, 0}, {8, 8}, {13, 8}, {14, 14}, {15, 14}, {16, 16}, {17, 16}, {40, 16}};
    for (const Case& k : cases) {
        // Ten rows plus a remainder the integer division must drop.
        ASSERT_TRUE(openScreen(80, 10 * k.rowPixels + 9, &backend));
        // With 13-pixel rows the screen is 139 high, and 139 / 10 gives 13, which is short of 14
        // and so selects the 8-pixel cell. Below 8 no cell fits and the answer is 0.
        setTextGrid(10, 10);
        EXPECT_EQ(textCellHeight(), k.expected) << "rows of " << k.rowPixels << " pixels";
    }
    ASSERT_TRUE(openScreen(600, 560, &backend));
    setTextGrid(75, 35);
    EXPECT_EQ(textCellHeight(), 16);
    closeScreen();
    EXPECT_EQ(textCellHeight(), 0);
}

TEST_F(ThemeTest, InitThemeSetsDefaultsCellHeightAndClears) {
    ASSERT_TRUE(openScreen(600, 560, &backend));
    setTextGrid(75, 35);
    // Values unlike the defaults, so the checks below fail if initTheme leaves them alone.
    windowColour = 0x112233;
    caretColour = 0x445566;
    cellHeight = 0;
    initTheme(1);
    EXPECT_EQ(cellHeight, 16);
    // Paired with expected by position: a colour added or moved here must be changed there too,
    // along with the loop's bound of 10.
    const uint32_t defaults[] = {windowColour,     faceColour,         pressedFaceColour,
                                 buttonTextColour, optionTextColour,   arrowColour,
                                 textColour,       fieldTextColour,    fieldBackgroundColour,
                                 caretColour};
    const uint32_t expected[] = {0xC8C8C8, 0xCFCFFF, 0xB7C0E0, 0, 0, 0, 0, 0, 0xF4F4F4, 0x337FFF};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(defaults[i], expected[i]) << "colour " << i;
    EXPECT_EQ(foregroundColour(), 0u);
    EXPECT_EQ(backgroundColour(), 0xC8C8C8u);
    // Two opposite corners and the centre, so a clear that stops short of the last pixel (599,
    // 559) is noticed.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{599, 559}, std::pair{300, 280}})
        EXPECT_EQ(getPixel(screen(), x, y), 0xC8C8C8u) << x << "," << y;
}

TEST_F(ThemeTest, LockedThemeKeepsColoursAndNoClearLeavesScreen) {
    ASSERT_TRUE(openScreen(80, 80, &backend));
    setTextGrid(10, 10);
    // A background unlike any theme colour, painted at once, so a later clear by initTheme would
    // show at pixel (5, 5).
    setColours(0xFFFFFF, 0x123456);
    clearScreen();
    themeLocked = 1;
    windowColour = 0x010203;
    faceColour = 0x040506;
    initTheme(0);
    // The lock protects colours only: the cell height is still worked out, here 80 / 10 = 8.
    EXPECT_EQ(cellHeight, 8);
    EXPECT_EQ(windowColour, 0x010203u);
    EXPECT_EQ(faceColour, 0x040506u);
    EXPECT_EQ(getPixel(screen(), 5, 5), 0x123456u);
    EXPECT_EQ(backgroundColour(), 0x123456u);
    // The same call with the lock off restores the default, which proves that the lock was what
    // kept the colours.
    themeLocked = 0;
    initTheme(0);
    EXPECT_EQ(windowColour, 0xC8C8C8u);
}

}  // namespace
