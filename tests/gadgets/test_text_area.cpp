#include "gadgets/text_area.h"

#include "gadgets/gadget_state.h"
#include "gadgets/text_buffer.h"
#include "tests/gadgets/widget_screen.h"

namespace {

constexpr int32_t AX = 50, AY = 300;

class TextAreaTest : public WidgetScreen {
protected:
    Gadget* makeArea(int32_t cols, int32_t rows, int32_t mode, const std::string& text) {
        Gadget* a = createTextArea(gui, AX, AY, cols, rows, mode);
        EXPECT_NE(a, nullptr);
        if (a) setText(a->text, text, "|");
        return a;
    }
};

// The bottom two rows of the cell at (x, y) show colour wherever the glyph
// of code leaves them uncovered: the underline cursor under that cell.
::testing::AssertionResult underlineAt(int32_t x, int32_t y, uint8_t code, uint32_t colour) {
    const uint8_t* rows = builtinGlyph(cellHeight, code);
    for (int32_t r = cellHeight - 2; r < cellHeight; ++r)
        for (int32_t b = 0; b < 8; ++b)
            if (!((rows[r] >> (7 - b)) & 1) && rgb(x + b, y + r) != colour)
                return ::testing::AssertionFailure() << "at " << x + b << ", " << y + r;
    return ::testing::AssertionSuccess();
}

TEST_F(TextAreaTest, ShowsItsWindowOfTheBufferWithTheCursor) {
    Gadget* a = makeArea(5, 2, 0, "hello world|second line|third");
    EXPECT_EQ(a->width, 46);
    EXPECT_EQ(a->height, 38);
    textAreaSetFirstColumn(a, 2);
    setCursor(a->text, 2, 3);
    showGadget(a);
    EXPECT_TRUE(textAt(AX + 3, AY + 3, "ello ", 0x000000));
    EXPECT_TRUE(textAt(AX + 3, AY + 19, "econd", 0x000000));
    EXPECT_FALSE(underlineAt(AX + 11, AY + 19, 'c', 0xEEEEEE)) << "value 0: no cursor";

    setGadgetValue(a, 1);
    // Under the second visible cell of the second row: column 3 seen from column 2.
    EXPECT_TRUE(underlineAt(AX + 11, AY + 19, 'c', 0xEEEEEE));

    // A cursor outside the visible columns is not drawn.
    setCursor(a->text, 2, 1);
    redrawGadget(a);
    EXPECT_FALSE(underlineAt(AX + 3, AY + 19, 'e', 0xEEEEEE));

    // A view starting past the end of a line shows nothing of it.
    textAreaSetFirstColumn(a, 7);
    textAreaSetFirstLine(a, 2);
    redrawGadget(a);
    EXPECT_TRUE(textAt(AX + 3, AY + 3, " line", 0x000000));
    for (int32_t x = AX + 3; x < AX + 43; ++x)
        for (int32_t y = AY + 19; y < AY + 35; ++y) ASSERT_EQ(rgb(x, y), 0xF4F4F4u) << x << ", " << y;

    // Modes other than 0 and 1 never draw a cursor.
    a->data[4] = 2;
    textAreaSetFirstColumn(a, 1);
    setCursor(a->text, 2, 1);
    redrawGadget(a);
    for (int32_t x = AX + 2; x < AX + 12; ++x)
        for (int32_t y = AY + 3; y < AY + 19; ++y) ASSERT_NE(rgb(x, y), 0xEEEEEEu);
}

TEST_F(TextAreaTest, APressMovesTheCursorToTheClickedCell) {
    struct Case {
        const char* name;
        int32_t mode;
        int32_t x, y;  // relative to the area
        int32_t line, column;
        size_t fires;
    };
    // Three rows over the lines "hello world" and "ab"; the cursor starts at 1, 1.
    const Case cases[] = {
        {"second cell of line 1", 0, 3 + 8 + 7, 3, 1, 2, 1},
        {"past the end of line 2", 1, 3 + 8 * 6, 3 + 16 + 15, 2, 3, 1},
        {"below the last line", 0, 3 + 8, 3 + 32, 2, 2, 1},
        {"margin", 0, 2, 10, 1, 1, 0},
        {"mode without a cursor", 2, 3 + 8, 3, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        Gadget* a = makeArea(11, 3, c.mode, "hello world|ab");
        showGadget(a);
        backend->click(AX + c.x, AY + c.y);
        EXPECT_EQ(runScript().size(), c.fires);
        EXPECT_EQ(cursorLineNumber(a->text), c.line);
        EXPECT_EQ(cursorColumn(a->text), c.column);
    }
}

TEST_F(TextAreaTest, ScrollToTheCursorLine) {
    struct Case {
        int32_t lines, first, cursor, expected;
    };
    const Case cases[] = {
        {10, 1, 2, 1},  // in view, last line below: unchanged
        {4, 2, 3, 2},   // in view with the last line: 4 - 3 + 1
        {3, 2, 3, 1},   // pulled up, but never above line 1
        {10, 5, 2, 2},  // above the view: it starts at the cursor
        {10, 1, 6, 4},  // below: the cursor line at the bottom
    };
    for (const Case& c : cases) {
        Gadget* a = makeArea(5, 3, 0, "");
        for (int32_t i = 1; i < c.lines; ++i) appendLine(a->text, "x");
        setCursor(a->text, c.cursor, 1);
        textAreaSetFirstLine(a, c.first);
        EXPECT_EQ(textAreaScrollToCursorLine(a), c.expected)
            << c.lines << " lines, first " << c.first << ", cursor " << c.cursor;
        EXPECT_EQ(a->data[3], c.expected);
    }
}

}  // namespace
