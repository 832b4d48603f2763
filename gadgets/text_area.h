// The text area: a framed view of a TextBuffer, rows lines by cols
// characters from a first visible line and column, with the buffer's cursor
// drawn while it has the focused look (value 1). A press moves the cursor to
// the clicked character cell. It has no keyboard handling of its own; in
// this program it lives inside text fields.
//
// data[0] cols, data[1] rows, data[2] firstColumn (1-based), data[3]
// firstLine (1-based), data[4] mode: 0 underline cursor, 1 bar cursor
// (clicks place the cursor in both), any other value no cursor and clicks
// ignored; data[5] highlight: non-zero draws every line's text on the
// selection colour (a field's selected text).
#pragma once
#include <cstdint>
#include "gadgets/gui.h"

Gadget* createTextArea(Gui* gui, int32_t x, int32_t y, int32_t cols, int32_t rows, int32_t mode);
// A new Hidden area of (8 x cols + 6) x (rows x cellHeight + 6) pixels, a
// 3-pixel margin round the character grid, owning a fresh TextBuffer (one
// empty line, cursor at 1, 1). firstColumn and firstLine start at 1.
// Appended to gui's list, nothing drawn. Null when memory runs out.

void textAreaSetFirstColumn(Gadget* area, int32_t n);
void textAreaSetFirstLine(Gadget* area, int32_t n);
void textAreaSetHighlight(Gadget* area, int32_t on);
// Store the first visible column / line. No redraw.

int32_t textAreaScrollToCursorColumn(Gadget* area);
// Moves firstColumn the least needed to show the cursor column within the
// cols visible columns; answers the new firstColumn. No redraw.

int32_t textAreaScrollToCursorLine(Gadget* area);
// Moves firstLine so that the cursor line is within the rows visible lines;
// when it already is and the last line is visible too, the view is pulled up
// so that the last line sits at the bottom (never above line 1). Answers the
// new firstLine. No redraw.
