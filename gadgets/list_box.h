// The list view and the list box.
//
// List view: a framed, sunken view of `rows` items of its own TextBuffer (item
// n is line n), cut at `cols` characters, starting at a first visible item.
// Pressing an item selects it and fires. data[0] cols, data[1] rows,
// data[2] firstLine (1-based), data[15] selected (0 = none).
//
// List box: a composite holding a list view (children[0]) and a vertical
// scrollbar (children[1]) in a private Gui. It lends the view's buffer as
// sharedText, so the gadget text access of gadget_state.h fills its items;
// refreshGadget then clears the selection, sets the scrollbar to the item
// count and shows the first item at the top. It fires once per press on an
// item; scrolling never fires it. data[15] is 1 when the last forwarded pass
// selected an item. The mouse wheel scrolls it three rows a notch.
#pragma once
#include <cstdint>
#include "gadgets/gui.h"

Gadget* createListView(Gui* gui, int32_t x, int32_t y, int32_t cols, int32_t rows);
// A new Hidden view of (8 x cols + 6) x (rows x cellHeight + 6) pixels with an
// empty buffer (one empty item). A list whose first item is empty counts as
// empty: presses select nothing. A press below the last item selects the last.
// Null when memory runs out.

Gadget* createListBox(Gui* gui, int32_t x, int32_t y, int32_t cols, int32_t rows);
// A new Hidden list box of (8 x cols + 21) x (rows x cellHeight + 6) pixels:
// the view at (x, y) and a scrollbar at (x + 8 x cols + 6, y) with range 1 to 1
// and page rows until the first refresh. Null when memory runs out (whatever
// was made is freed).

bool listBoxDoubleClicked(Gadget* lb);
// Whether the press that made the box fire last was the second click of a
// double click: within 500 ms of the press before it on an item and within
// 4 pixels of it, the list refilled in between or not.

int32_t listBoxGetSelected(Gadget* lb);
// The number of the selected item, 0 when none. Read it after the box fired;
// gadgetGetLine(lb, n) gives the item's text.

void listBoxSelect(Gadget* lb, int32_t n);
// Selects item n (clamped to 0..item count), scrolls so that it is at the top
// as far as the scrollbar allows, redraws the view and the scrollbar's track.
