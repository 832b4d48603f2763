// Drawing primitives checked pixel for pixel on a headless screen. Expected
// colours are worked out by hand from the theme (contrast 128, default
// colours); untouched pixels keep a sentinel colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gadgets/primitives.h"
#include "gadgets/theme.h"
#include "platform/backend_script.h"
#include "platform/draw.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

// Draws with the primitives and reads the pixels back as full 32-bit values. The fixture opens a
// screen filled with the sentinel, so a changed pixel shows where something was drawn, and a test
// that draws again on it clears it first. Small shapes are compared through expectMap as character
// maps, larger ones through getPixel loops. The top byte counts too: shaded colours carry 0xFF and
// plain theme colours 0, which separates them even where the RGB part is equal. The last two tests
// use no fixture: one converts code pages, the other draws with the screen closed.
constexpr uint32_t kSentinel = 0x00123456;

// Hand-worked shades of the maker theme (windowColour 0xC8C8C8).
constexpr uint32_t kDark = 0xFF484848;   // windowColour - contrast
// Per channel 200 + 64 = 264 and 200 + 128 = 328 are both cut to 255, so one constant serves both
// deltas.
constexpr uint32_t kLight = 0xFFFFFFFF;  // windowColour + contrast/2 (clamped), or + contrast
// 200 - 64 = 136 = 0x88, the window colour less contrast/2.
constexpr uint32_t kHalfDark = 0xFF888888;
// 200 + 16 = 216 = 0xD8, the window colour plus contrast/8.
constexpr uint32_t kEighthLight = 0xFFD8D8D8;

// openScreen receives the address of the backend member, so the screen has to be closed while the
// fixture still exists. TearDown does that, since gtest runs it before destroying the fixture.
struct PrimitivesTest : ::testing::Test {
    ScriptBackend backend;
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to draw
        // without a screen.
        ASSERT_TRUE(openScreen(160, 160, &backend));
        // 160 / 10 gives the row height of 16 and 160 / 20 a cell width of 8; the title test
        // counts on both.
        setTextGrid(20, 10);  // 16-pixel rows
        contrast = 128;
        themeLocked = 0;
        disabledAlpha = 191;
        initTheme(0);
        // The background must be set before clearScreen, which then fills the screen with the
        // sentinel.
        setColours(0, kSentinel);
        clearScreen();
    }
    void TearDown() override { closeScreen(); }

    // Checks the rectangle covered by rows (top-left at x0, y0) and a ring of
    // one pixel around it: '.' and the ring must still hold the sentinel,
    // every other character the colour the legend gives it.
    void expectMap(int32_t x0, int32_t y0, const std::vector<std::string>& rows,
                   const std::map<char, uint32_t>& legend) {
        int32_t h = static_cast<int32_t>(rows.size());
        // The first row sets the width, so rows must not be empty and no row may be shorter than
        // the first, or rows[y][x] would read past its end.
        int32_t w = static_cast<int32_t>(rows[0].size());
        // Running from -1 to h inclusive adds the ring, so a stroke one pixel too long fails even
        // though the map does not show it.
        for (int32_t y = -1; y <= h; ++y) {
            for (int32_t x = -1; x <= w; ++x) {
                char ch = (y >= 0 && y < h && x >= 0 && x < w) ? rows[y][x] : '.';
                // '.' is resolved before the legend is asked, so a legend may be empty for an
                // all-dots map. Another character missing from it makes at() throw, which fails
                // the test.
                uint32_t expected = ch == '.' ? kSentinel : legend.at(ch);
                EXPECT_EQ(getPixel(screen(), x0 + x, y0 + y), expected)
                    << std::hex << "at map (" << std::dec << x << "," << y << ") '" << ch << "'";
            }
        }
    }
};

// Independent of the code under test: channel + delta, clamped, alpha 0xFF.
uint32_t shaded(uint32_t c, int delta) {
    // Each channel is clamped on its own: 0x00CFCFFF with +2 gives 0xFFD1D1FF, the blue staying at
    // 255. A delta of 0 still changes the top byte to 0xFF.
    auto ch = [&](int shift) {
        int v = static_cast<int>((c >> shift) & 0xFF) + delta;
        return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    return 0xFF000000u | ch(16) << 16 | ch(8) << 8 | ch(0);
}

TEST_F(PrimitivesTest, FillBoxCoversExactlyItsRectangle) {
    fillBox(10, 10, 3, 2, 0x00ABCDEF);
    expectMap(10, 10, {"###", "###"}, {{'#', 0x00ABCDEFu}});
}

TEST_F(PrimitivesTest, FrameStrokesIncludingOnePixelWidthsAndHeights) {
    // The corner is the channel-wise mean of the two stroke colours: (0x10 + 0x30) / 2 = 0x20, and
    // likewise 0x30 and 0x40, with the top byte set to 0xFF.
    const uint32_t tl = 0x00102030, br = 0x00304050, corner = 0xFF203040;
    const std::map<char, uint32_t> legend = {{'T', tl}, {'B', br}, {'c', corner}};
    drawFrame(10, 10, 4, 3, tl, br);
    expectMap(10, 10, {"TTTc", "T..B", "cBBB"}, legend);

    // With w or h of 1 all six strokes still run (reaching one pixel beyond
    // the nominal rectangle) and later strokes overwrite earlier ones.
    struct Case {
        int32_t w, h;
        // The maps start one pixel up and left of the frame because strokes reach there. At w = 4
        // the top stroke ends at x + w - 2 = 12; at w = 1 that end is 9, left of the start, and
        // both 9 and 10 are expected in T.
        std::vector<std::string> rows;  // map from (9, 9)
    } cases[] = {
        {1, 3, {"...", "TT.", ".T.", ".cB", "..."}},
        {3, 1, {".T...", ".TBB.", "...B."}},
        {1, 1, {".T.", "TTB", ".B."}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("w=" + std::to_string(k.w) + " h=" + std::to_string(k.h));
        clearScreen();
        drawFrame(10, 10, k.w, k.h, tl, br);
        expectMap(9, 9, k.rows, legend);
    }
}

TEST_F(PrimitivesTest, ButtonBorderFlatAndSunken) {
    drawButtonBorder(10, 10, 4, 3, 0);
    expectMap(10, 10, {"DDDD", "D..D", "DDDD"}, {{'D', kDark}});
    clearScreen();
    drawButtonBorder(10, 10, 4, 3, 1);
    // The sunken corner lies between dark and light: (72 + 255) / 2 = 163.5, expected as 164 =
    // 0xA4. In the flat border both sides are dark, so the corners are dark as well.
    expectMap(10, 10, {"DDDc", "D..L", "cLLL"},
              {{'D', kDark}, {'L', kLight}, {'c', 0xFFA4A4A4u}});
}

TEST_F(PrimitivesTest, ButtonFaceGradientEdgesAndCorners) {
    const int32_t x = 20, y = 30, w = 40, h = 20;
    drawButtonFace(x, y, w, h, 0);
    const uint32_t face = 0x00CFCFFF, light = 0xFFFFFFFF, dark = 0xFF8F8FBF,
                   corner = 0xFFC7C7DF;
    // A total of 128 / 6 = 21.33 is spread over 9 rows, 2.37 per row, and floored: row 4 has 3 x
    // 2.37 = 7.11, so 7. The first gradient row has delta 0 and differs from the flat face only in
    // its top byte.
    const int deltas[9] = {0, 2, 4, 7, 9, 11, 14, 16, 18};
    for (int32_t row = 0; row < h; ++row) {
        for (int32_t col = 0; col < w; ++col) {
            uint32_t expected;
            // The order of these cases matters: the two mixed corners also lie on the light and
            // dark edges, so they are tested first, and the edges before the inner rows.
            if ((row == 0 && col == w - 1) || (row == h - 1 && col == 0))
                expected = corner;
            else if (row == 0 || col == 0)
                expected = light;
            else if (row == h - 1 || col == w - 1)
                expected = dark;
            else if (row <= 9)
                expected = shaded(face, deltas[row - 1]);
            else
                expected = face;
            // ASSERT rather than EXPECT stops at the first wrong pixel instead of reporting up to
            // 800 of them.
            ASSERT_EQ(getPixel(screen(), x + col, y + row), expected)
                << "row " << row << " col " << col;
        }
    }
    EXPECT_EQ(getPixel(screen(), x - 1, y), kSentinel);
    EXPECT_EQ(getPixel(screen(), x, y + h), kSentinel);
    EXPECT_EQ(getPixel(screen(), x + w, y + h - 1), kSentinel);
}

TEST_F(PrimitivesTest, PressedButtonFace) {
    const int32_t x = 20, y = 30, w = 12, h = 20;
    drawButtonFace(x, y, w, h, 1);
    const uint32_t base = 0x00B7C0E0;
    // Edges: light = base - contrast/4, dark = base - contrast/2.
    const uint32_t light = 0xFF97A0C0, dark = 0xFF7780A0, corner = 0xFF8790B0;
    EXPECT_EQ(getPixel(screen(), x, y), light);
    // The left edge is light only down to h - 2, as the bottom left pixel is a mixed corner like
    // the top right one.
    EXPECT_EQ(getPixel(screen(), x, y + h - 2), light);
    EXPECT_EQ(getPixel(screen(), x + w - 1, y + h - 1), dark);
    EXPECT_EQ(getPixel(screen(), x + w - 1, y), corner);
    // Step 21.333/8 accumulated in single precision: floors 0, 2, 5, 8, 10, 13, 16, 18.
    const int deltas[8] = {0, 2, 5, 8, 10, 13, 16, 18};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(getPixel(screen(), x + 1, y + 1 + i), shaded(base, deltas[i])) << "row " << i;
    // After the 8 gradient rows the face is the plain base colour with top byte 0. This looks at
    // the last inner column, the loop above at the first.
    for (int32_t row = 9; row <= h - 2; ++row)
        EXPECT_EQ(getPixel(screen(), x + w - 2, y + row), base) << "row " << row;
}

// The number of gradient rows: they carry alpha 0xFF, the flat face the
// theme colour's alpha 0.
TEST_F(PrimitivesTest, ButtonFaceGradientRowCount) {
    // n is the inner height h - 2 times 0.5, or times 0.45 when pressed, rounded: for h = 20 that
    // is 9, and 8.1 taken to 8.
    struct Case {
        int32_t h, pressed, n;
    } cases[] = {
        {20, 0, 9}, {20, 1, 8},
        {32, 1, 13},  // 30 x 0.45f stays below 13.5
        {12, 1, 4},   // 10 x 0.45f stays below 4.5
        {11, 0, 4},   // 4.5 rounds to even
        {13, 0, 6},   // 5.5 rounds to even
        {3, 0, 0},    // 0.5 rounds to 0
    };
    for (const Case& k : cases) {
        clearScreen();
        drawButtonFace(10, 10, 10, k.h, k.pressed);
        int32_t n = 0;
        while (n < k.h - 2 && (getPixel(screen(), 15, 11 + n) >> 24) == 0xFF) ++n;
        // The count stops at h - 2 because the bottom edge also has top byte 0xFF and would
        // otherwise be taken for a gradient row.
        EXPECT_EQ(n, k.n) << "h=" << k.h << " pressed=" << k.pressed;
        // The remaining rows must all be flat, so a gradient row after a gap is caught too.
        for (int32_t row = n + 1; row <= k.h - 2; ++row)
            EXPECT_EQ(getPixel(screen(), 15, 10 + row), k.pressed ? 0x00B7C0E0u : 0x00CFCFFFu)
                << "h=" << k.h << " row " << row;
    }
}

TEST_F(PrimitivesTest, TwoRowButtonFaceIsAllFrame) {
    // With h = 2 there are no inner rows, so neither gradient nor flat face may appear.
    drawButtonFace(10, 10, 5, 2, 0);
    expectMap(10, 10, {"LLLLc", "cDDDD"},
              {{'L', 0xFFFFFFFFu}, {'D', 0xFF8F8FBFu}, {'c', 0xFFC7C7DFu}});
}

TEST_F(PrimitivesTest, PanelAndBevel) {
    // The top and left are the fill less 16 (0xF4 to 0xE4), the bottom and right are clamped to
    // white, and the corner is (228 + 255) / 2 = 241.5, expected as 242 = 0xF2.
    drawPanel(10, 10, 4, 3, 0x00F4F4F4);
    expectMap(10, 10, {"TTTc", "TffB", "cBBB"},
              {{'T', 0xFFE4E4E4u}, {'B', 0xFFFFFFFFu}, {'c', 0xFFF2F2F2u}, {'f', 0x00F4F4F4u}});

    // The edges are 128 + 64 = 0xC0 and 128 - 64 = 0x40. The corners keep the colour passed in,
    // top byte 0 included, and unlike the panel the bevel leaves its inside untouched.
    const std::map<char, uint32_t> bevel = {
        {'L', 0xFFC0C0C0u}, {'D', 0xFF404040u}, {'c', 0x00808080u}};
    clearScreen();
    drawBevel(10, 10, 4, 3, 0x00808080, 0);
    expectMap(10, 10, {"LLLc", "L..D", "cDDD"}, bevel);
    clearScreen();
    drawBevel(10, 10, 4, 3, 0x00808080, 1);
    expectMap(10, 10, {"DDDc", "D..L", "cLLL"}, bevel);
}

TEST_F(PrimitivesTest, GroupFrameWithoutTitle) {
    drawGroupFrame(10, 40, 30, 20, "");
    const uint32_t window = 0x00C8C8C8;
    EXPECT_EQ(getPixel(screen(), 10, 40), kDark);
    // A light outline runs from (11, 41) to (39, 59) and a dark one, one pixel up and left, from
    // (10, 40) to (38, 58). Where they cross the dark one wins, and the corners (39, 40) and (10,
    // 59) belong to neither.
    EXPECT_EQ(getPixel(screen(), 38, 58), kDark);   // inner outline over the outer one
    EXPECT_EQ(getPixel(screen(), 39, 59), kLight);  // shade(+contrast) clamps to white
    EXPECT_EQ(getPixel(screen(), 39, 41), kLight);
    EXPECT_EQ(getPixel(screen(), 11, 41), kLight);
    EXPECT_EQ(getPixel(screen(), 12, 42), window);
    EXPECT_EQ(getPixel(screen(), 37, 57), window);
    EXPECT_EQ(getPixel(screen(), 39, 40), kSentinel);
    EXPECT_EQ(getPixel(screen(), 10, 59), kSentinel);
    // No gap and no text in the top edge.
    for (int32_t x = 10; x <= 38; ++x) EXPECT_EQ(getPixel(screen(), x, 40), kDark) << x;
    for (int32_t x = 10; x <= 40; ++x) EXPECT_EQ(getPixel(screen(), x, 39), kSentinel) << x;
}

TEST_F(PrimitivesTest, GroupFrameTitleSitsInTheTopEdge) {
    // The gap is worked out from this height: it starts at 40 - 16 / 2 = 32, so the title is
    // centred on the edge at y = 40.
    ASSERT_EQ(cellHeight, 16);
    drawGroupFrame(10, 40, 60, 30, "Ab");
    const uint32_t window = 0x00C8C8C8;
    // Gap (18, 32)-(34, 48) in the window colour, the title's cells at (18, 32).
    for (int32_t y = 31; y <= 49; ++y) {
        for (int32_t x = 17; x <= 35; ++x) {
            // The gap is 17 by 17 with both ends included, one pixel more each way than the two 8
            // by 16 cells. Its last column and row therefore stay in the window colour.
            bool inGap = x >= 18 && x <= 34 && y >= 32 && y <= 48;
            uint32_t expected;
            if (inGap) {
                expected = window;
                if (x <= 33 && y <= 47) {
                    const uint8_t* glyph = builtinGlyph(16, x < 26 ? 'A' : 'b');
                    ASSERT_NE(glyph, nullptr);
                    // A glyph has one byte per row with the leftmost pixel in the top bit. For x =
                    // 27, (27 - 18) % 8 = 1 picks bit 0x40 of the 'b'.
                    if (glyph[y - 32] & (0x80 >> ((x - 18) % 8))) expected = 0x00000000;
                }
            } else if (y == 40) {
                expected = kDark;
            } else if (y < 40) {
                expected = kSentinel;
            } else if (y == 41 && x >= 11) {
                expected = kLight;
            } else {
                expected = window;
            }
            EXPECT_EQ(getPixel(screen(), x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(PrimitivesTest, ShadowAndSeparators) {
    // The shadow lies outside the rectangle given, in column x + w = 14 and row y + h = 13, so the
    // map is one larger each way and its inside must stay untouched.
    drawShadow(10, 10, 4, 3, 0);
    expectMap(10, 10, {"....D", "....D", "....D", "DDDDD"}, {{'D', kDark}});
    clearScreen();
    drawShadow(10, 10, 4, 3, 1);
    expectMap(10, 10, {"....."}, {});

    // A separator is two pixels thick, dark first and then light, along the given length. A length
    // of zero or less draws nothing.
    struct Case {
        int32_t length, vertical;
        std::vector<std::string> rows;
    } cases[] = {
        {4, 0, {"DDDD", "LLLL"}},
        {3, 1, {"DL", "DL", "DL"}},
        {1, 0, {"D", "L"}},
        {0, 0, {"."}},
        {-2, 1, {"."}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("length " + std::to_string(k.length) + " vertical " +
                     std::to_string(k.vertical));
        clearScreen();
        drawSeparator(10, 10, k.length, k.vertical);
        expectMap(10, 10, k.rows, {{'D', kDark}, {'L', kLight}});
    }
}

TEST_F(PrimitivesTest, ShadedBarRowDeltas) {
    drawShadedBar(10, 10, 3, 10, 0x00808080);
    // The first and last rows are fixed at +64 and -64. The h - 2 rows between start at +32 and
    // fall by 64 / (h - 2), here 8 a row, so they end at -24.
    const int deltas[10] = {+64, +32, +24, +16, +8, 0, -8, -16, -24, -64};
    for (int32_t i = 0; i < 10; ++i)
        for (int32_t x = 10; x < 13; ++x)
            EXPECT_EQ(getPixel(screen(), x, 10 + i), shaded(0x808080, deltas[i])) << "row " << i;
    EXPECT_EQ(getPixel(screen(), 13, 10), kSentinel);
    EXPECT_EQ(getPixel(screen(), 10, 20), kSentinel);

    // A fall of 64/3 per row: the floor takes 10.67 to 10 and -10.67 to -11.
    clearScreen();
    drawShadedBar(10, 10, 1, 5, 0x00808080);
    const int fives[5] = {+64, +32, +10, -11, -64};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(getPixel(screen(), 10, 10 + i), shaded(0x808080, fives[i])) << "row " << i;

    // Short bars: no middle rows at h = 2; at h = 1 the last row overwrites the first.
    clearScreen();
    drawShadedBar(10, 10, 2, 2, 0x00808080);
    expectMap(10, 10, {"LL", "DD"}, {{'L', 0xFFC0C0C0u}, {'D', 0xFF404040u}});
    clearScreen();
    drawShadedBar(10, 10, 2, 1, 0x00808080);
    expectMap(10, 10, {"DD"}, {{'D', 0xFF404040u}});
}

TEST_F(PrimitivesTest, TrianglesInEachDirection) {
    // A size of 2 gives a base of 2 x 2 + 1 = 5 pixels and a depth of 3. Whatever the direction,
    // (10, 10) is the top left of the bounding box, and a direction outside 0 to 3 draws nothing.
    struct Case {
        int32_t direction;
        std::vector<std::string> rows;
    } cases[] = {
        {0, {"..#", ".##", "###", ".##", "..#"}},
        {1, {"#..", "##.", "###", "##.", "#.."}},
        {2, {"..#..", ".###.", "#####"}},
        {3, {"#####", ".###.", "..#.."}},
        {4, {"."}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("direction " + std::to_string(k.direction));
        clearScreen();
        drawTriangle(10, 10, 2, k.direction, 0x00000001);
        expectMap(10, 10, k.rows, {{'#', 0x00000001u}});
    }
}

TEST_F(PrimitivesTest, CheckMark) {
    drawCheckMark(10, 10, 0x00000001);
    expectMap(10, 10,
              {"......##", "......##", ".....##.", ".....##.", "##..##..", ".##.##..",
               "..###...", "...##..."},
              {{'#', 0x00000001u}});
}

TEST_F(PrimitivesTest, RoundOutlineRing) {
    // The ring goes from dark at the top left over -64 and +16 to light at the bottom right,
    // mirrored about that diagonal. Its inside must keep the sentinel.
    drawRoundOutline(10, 10);
    expectMap(10, 10,
              {"....DDDD....", "..DD....dd..", ".D........l.", ".D........l.",
               "D..........L", "D..........L", "D..........L", "D..........L",
               ".d........L.", ".d........L.", "..ll....LL..", "....LLLL...."},
              {{'D', kDark}, {'d', kHalfDark}, {'l', kEighthLight}, {'L', kLight}});
}

TEST_F(PrimitivesTest, RoundKnob) {
    // Only the rows marked 1 and 2 are shaded inside; the P rows have top byte 0. F, the face
    // colour of an unpressed button, fills the two places where the light and dark edges meet.
    drawRoundKnob(10, 10);
    // P = 0xB7C0E0: +64 F7FFFF, -64 7780A0, +11 C2CBEB, +21 CCD5F5.
    expectMap(10, 10,
              {"..LLLL..", ".LPPPPF.", "L111111D", "L222222D", "LPPPPPPD", "LPPPPPPD",
               ".FPPPPD.", "..DDDD.."},
              {{'L', 0xFFF7FFFFu},
               {'D', 0xFF7780A0u},
               {'P', 0x00B7C0E0u},
               {'F', 0x00CFCFFFu},
               {'1', 0xFFC2CBEBu},
               {'2', 0xFFCCD5F5u}});
}

TEST_F(PrimitivesTest, MagnifierMinusAndPlus) {
    std::vector<std::string> minus = {
        "..#####....", ".#.....#...", "#.......#..", "#.......#..", "#.#####.#..",
        "#.......#..", "#.......#..", ".#.....##..", "..########.", "........###",
        ".........##"};
    drawMagnifier(10, 10, 0);
    expectMap(10, 10, minus, {{'#', 0u}});
    std::vector<std::string> plus = minus;
    // The upright stroke crosses the bar at row 4, where the pixel is already set, so the plus
    // differs from the minus in just four pixels.
    for (int row = 2; row <= 6; ++row) plus[row][4] = '#';
    clearScreen();
    drawMagnifier(10, 10, 1);
    expectMap(10, 10, plus, {{'#', 0u}});
}

TEST(FontCodePage, UmlautsMapBothWaysOtherBytesStay) {
    const std::string latin1 = "\xE4\xF6\xFC\xC4\xD6\xDC\xDF";
    const std::string cp437 = "\x84\x94\x81\x8E\x99\x9A\xE1";
    EXPECT_EQ(toFontCodePage("a" + latin1 + "z"), "a" + cp437 + "z");
    EXPECT_EQ(fromFontCodePage("a" + cp437 + "z"), "a" + latin1 + "z");
    std::string others;
    // This leaves the 242 bytes that belong to neither set. The zero byte is among them, so the
    // conversion must go by the string's length and not stop at a terminator.
    for (int b = 0; b < 256; ++b)
        if (latin1.find(static_cast<char>(b)) == std::string::npos &&
            cp437.find(static_cast<char>(b)) == std::string::npos)
            others += static_cast<char>(b);
    EXPECT_EQ(toFontCodePage(others), others);
    EXPECT_EQ(fromFontCodePage(others), others);
}

TEST(PrimitivesWithoutScreen, DrawNothingAndDoNotCrash) {
    // Closing first makes the test independent of what ran before it. The final check shows that
    // drawing did not open a screen either.
    closeScreen();
    fillBox(0, 0, 10, 10, 0);
    drawButtonFace(0, 0, 10, 10, 0);
    drawGroupFrame(0, 0, 10, 10, "x");
    drawRoundKnob(0, 0);
    EXPECT_EQ(screen(), nullptr);
}

}  // namespace
