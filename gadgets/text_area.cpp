/*
 * Shows a window of rows by cols characters onto a TextBuffer and turns a press into a cursor
 * position. Drawing and clicking use the same grid, 8 pixels by cellHeight inside a 3-pixel
 * margin, shifted by the first visible line and column; a change to the grid in one needs the same
 * change in the other. The text and the cursor live in the buffer, while the data words hold only
 * the view. The event routine, the setters and the scroll functions do not redraw, so a change
 * shows at the next draw.
 */
#include "gadgets/text_area.h"

#include <climits>
#include <new>
#include <string>

#include "gadgets/primitives.h"
#include "gadgets/text_buffer.h"
#include "gadgets/theme.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

enum AreaWord { Cols = 0, Rows = 1, FirstColumn = 2, FirstLine = 3, Mode = 4, Highlight = 5 };

constexpr uint32_t kUnderlineColour = 0x00EEEEEEu;  // the toolkit's fixed underline cursor

int32_t clampToInt32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

// Up to cols characters of text from the 1-based column first; a view that
// starts left of column 1 still shows the line from its start.
std::string visiblePart(const std::string& text, int32_t first, int32_t cols) {
    if (cols <= 0) return "";
    const int64_t start = first < 1 ? 0 : static_cast<int64_t>(first) - 1;
    // A line that ends before the first visible column gives an empty part; without this test
    // substr would throw for a start beyond the end. With first 3 and cols 4, "abcdefgh" gives
    // "cdef".
    if (start >= static_cast<int64_t>(text.size())) return "";
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(cols));
}

void drawTextArea(Gadget* g) {
    const TextBuffer* tb = g->text;
    const int32_t x = g->x, y = g->y, w = g->width, h = g->height;
    const int32_t cols = g->data[Cols], rows = g->data[Rows];
    const int32_t firstColumn = g->data[FirstColumn], firstLine = g->data[FirstLine];
    const int32_t mode = g->data[Mode];
    const int32_t cursorLine = cursorLineNumber(tb);
    const int32_t column = cursorColumn(tb);
    const TextLine* line = findLine(tb, firstLine);
    const int64_t lastLine = static_cast<int64_t>(firstLine) + rows;
    const int64_t lastColumn = static_cast<int64_t>(firstColumn) + cols;
    const bool cursorVisible = firstLine <= cursorLine && cursorLine < lastLine &&
                               firstColumn <= column && column < lastColumn;

    lockScreen();
    if (g->state == Hidden) {
        restoreBackground(g);
        unlockScreen();
        return;
    }
    drawButtonBorder(x, y, w, h, 1);
    drawPanel(x + 1, y + 1, w - 2, h - 2, fieldBackgroundColour);
    // The walk stops at the last row or the end of the text. A first line that is not in the
    // buffer, such as 0, leaves the panel blank.
    for (int32_t i = 0; line && i < rows; ++i, line = line->next) {
        const int32_t rowY = y + 3 + cellHeight * i;
        const std::string part = visiblePart(line->text, firstColumn, cols);
        // Selected text sits on the selected-row colour of the lists.
        if (g->data[Highlight] != 0 && !part.empty())
            fillBox(x + 3, rowY, 8 * static_cast<int32_t>(part.size()), cellHeight,
                    pressedFaceColour);
        if (g->value == 1 && cursorVisible && cursorLine == firstLine + i) {
            // The cursor goes first so that the glyphs lie on top of it.
            const int32_t cellX = x + 3 + (column - firstColumn) * 8;
            if (mode == 0)
                fillBox(cellX, rowY + cellHeight - 2, 8, 2, kUnderlineColour);
            else if (mode == 1)
                fillBox(cellX - 1, rowY, 2, cellHeight, caretColour);
        }
        drawText(screen(), x + 3, rowY, part, fieldTextColour);
    }
    if (g->state == Disabled) veilGadget(g);
    unlockScreen();
}

// A press moves the cursor to the character cell under the pointer; the
// margin, and any press in a mode without a cursor, leave it alone.
int32_t textAreaEvent(Gadget* g, int32_t event) {
    if (event != Press || !g->text) return 0;
    const Gui* gui = g->gui;
    const int32_t mode = g->data[Mode];
    if (!gui || cellHeight <= 0 || (mode != 0 && mode != 1)) return 0;
    const int64_t mx = gui->mouseX, my = gui->mouseY;
    if (my < static_cast<int64_t>(g->y) + 3 || my >= static_cast<int64_t>(g->y) + g->height - 3)
        return 0;
    if (mx < static_cast<int64_t>(g->x) + 3 || mx >= static_cast<int64_t>(g->x) + g->width - 3)
        return 0;
    int64_t line = g->data[FirstLine] + (my - g->y - 3) / cellHeight;
    const int32_t count = lineCount(g->text);
    if (line > count) line = count;
    const TextLine* target = findLine(g->text, clampToInt32(line));
    if (!target) return 0;
    int64_t column = g->data[FirstColumn] + (mx - g->x - 3) / 8;
    // The place after the last character is a valid cursor column, so a press to the right of
    // "abc" puts the cursor at column 4.
    const int64_t end = static_cast<int64_t>(target->text.size()) + 1;
    if (column > end) column = end;
    setCursor(g->text, clampToInt32(line), clampToInt32(column));
    return 1;
}

}  // namespace

Gadget* createTextArea(Gui* gui, int32_t x, int32_t y, int32_t cols, int32_t rows, int32_t mode) {
    Gadget* g = newGadget(gui);
    if (!g) return nullptr;
    g->x = x;
    g->y = y;
    g->width = clampToInt32(8 * static_cast<int64_t>(cols) + 6);
    g->height = clampToInt32(static_cast<int64_t>(rows) * cellHeight + 6);
    g->text = new (std::nothrow) TextBuffer;
    if (!g->text) {
        discardGadget(g);
        return nullptr;
    }
    // Gives the buffer its first empty line; until then there is no current line for the cursor to
    // stand on.
    initTextBuffer(g->text);
    g->data[Cols] = cols;
    g->data[Rows] = rows;
    g->data[FirstColumn] = 1;
    g->data[FirstLine] = 1;
    g->data[Mode] = mode;
    g->drawRoutine = drawTextArea;
    g->eventRoutine = textAreaEvent;
    g->refreshRoutine = noRoutine;
    return finishGadget(g);
}

void textAreaSetFirstColumn(Gadget* area, int32_t n) {
    if (area) area->data[FirstColumn] = n;
}

void textAreaSetHighlight(Gadget* area, int32_t on) {
    if (area) area->data[Highlight] = on;
}

void textAreaSetFirstLine(Gadget* area, int32_t n) {
    if (area) area->data[FirstLine] = n;
}

int32_t textAreaScrollToCursorColumn(Gadget* area) {
    if (!area) return 0;
    const int64_t c = cursorColumn(area->text);
    const int64_t cols = area->data[Cols];
    int64_t first = area->data[FirstColumn];
    // With 10 columns from column 1, a cursor at 15 moves the view to 15 - 10 + 1 = 6, its last
    // visible column. A cursor left of the view becomes the first column.
    if (c < first) first = c;
    if (c > first + cols - 1) first = c - cols + 1;
    area->data[FirstColumn] = clampToInt32(first);
    return area->data[FirstColumn];
}

int32_t textAreaScrollToCursorLine(Gadget* area) {
    if (!area) return 0;
    const int64_t l = cursorLineNumber(area->text);
    const int64_t n = lineCount(area->text);
    const int64_t rows = area->data[Rows];
    int64_t f = area->data[FirstLine];
    if (f <= l && l < f + rows) {
        if (f <= n && n < f + rows) f = n - rows + 1 < 1 ? 1 : n - rows + 1;
    } else if (l < f) {
        f = l;
    } else {
        f = l - rows + 1;
    }
    area->data[FirstLine] = clampToInt32(f);
    return area->data[FirstLine];
}
