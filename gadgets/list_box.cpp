/*
 * Shows a text buffer's lines as pickable rows, and joins that view with a scroll bar in a private
 * Gui to make a list box. The box forwards pointer events to the private Gui and reads which child
 * fired: the view after picking an item, or the bar. The first visible line is kept in the view
 * and copied from the bar after scrolling, so the two stay in step. Lines count from 1, and a
 * selection of 0 means none. After the lines change, the refresh routine must run to set up the
 * bar and drop the old selection.
 */
#include "gadgets/list_box.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

#include "gadgets/event_pass.h"
#include "gadgets/gadget_state.h"
#include "gadgets/primitives.h"
#include "gadgets/scroll_bar.h"
#include "gadgets/text_buffer.h"
#include "gadgets/theme.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

enum ListViewWord : int32_t { ColsWord = 0, RowsWord = 1, FirstLineWord = 2, SelectedWord = 15 };
enum ListBoxChild : int32_t { View = 0, ScrollBar = 1 };
// List box words: the last item press (time in ms, position) for telling a
// double click, and whether the last press was one.
enum ListBoxWord : int32_t {
    LastPressMsWord = 0, LastPressXWord = 1, LastPressYWord = 2, HasLastPressWord = 3,
    DoubleClickWord = 4, ItemChosenWord = 15,
};
constexpr int32_t kDoubleClickMs = 500;  // the usual desktop setting
constexpr int32_t kDoubleClickSlop = 4;  // pixels the pointer may move between the clicks
constexpr int32_t kWheelRows = 3;        // rows a wheel notch scrolls

int32_t clamp32(int64_t v) {
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

// rows text cells plus a 3-pixel margin above and below.
int32_t listHeight(int32_t rows) { return clamp32(int64_t{rows} * cellHeight + 6); }

void drawListView(Gadget* g) {
    lockScreen();
    if (g->state == Hidden) {
        restoreBackground(g);
    } else {
        drawButtonBorder(g->x, g->y, g->width, g->height, 1);
        drawPanel(g->x + 1, g->y + 1, g->width - 2, g->height - 2, fieldBackgroundColour);
        const int32_t cols = g->data[ColsWord] > 0 ? g->data[ColsWord] : 0;
        const int32_t first = g->data[FirstLineWord];
        // One search finds the top row and the next links give the rest, so there is no search per
        // row; the loop ends early when the text runs out.
        const TextLine* line = findLine(g->text, first);
        for (int32_t i = 0; line && i < g->data[RowsWord]; ++i, line = line->next) {
            const int32_t top = g->y + 3 + cellHeight * i;
            uint32_t colour = fieldTextColour;
            if (int64_t{first} + i == g->data[SelectedWord]) {
                drawButtonFace(g->x + 1, top, g->width - 2, cellHeight, 1);
                colour = buttonTextColour;
            }
            drawText(screen(), g->x + 3, top, line->text.substr(0, static_cast<size_t>(cols)),
                     colour);
        }
        if (g->state == Disabled) veilGadget(g);
    }
    unlockScreen();
}

int32_t listViewEvent(Gadget* g, int32_t event) {
    if (event != Press || cellHeight <= 0) return 0;
    // An empty first item means an empty list: there is nothing to pick.
    if (getLine(g->text, 1).empty()) return 0;
    const int32_t mouseY = g->gui->mouseY;
    if (mouseY < g->y + 3 || mouseY >= g->y + g->height - 3) return 0;
    int64_t n = g->data[FirstLineWord] + int64_t{(mouseY - g->y - 3) / cellHeight};
    const int32_t count = lineCount(g->text);
    // A press in the blank rows under the last item picks that item: with 6 lines, 7 becomes 6.
    if (n > count) n = count;
    if (n < 1) return 0;
    g->data[SelectedWord] = static_cast<int32_t>(n);
    redrawGadget(g);
    return 1;
}

// When applyState calls this, the view still has its old state; it is drawn again with the new one
// when the descent reaches it, and the bar is drawn in that descent too.
void drawListBox(Gadget* g) { redrawGadget(g->children[View]); }

// A press on an item is the second of a double click when it comes soon
// after the one before and near it, whatever the list shows meanwhile (a
// click may have refilled it). A third press starts anew.
void notePress(Gadget* g, bool onItem) {
    int32_t* d = g->data;
    const uint32_t now = static_cast<uint32_t>(std::llround(timerSeconds() * 1000.0));
    const Gui* gui = g->gui;
    // The unsigned difference stays right when the millisecond count wraps: from 4294967200 to 100
    // is 196 ms. Both distances are taken in 64 bits so the subtraction cannot overflow.
    const bool near = d[HasLastPressWord] == 1 && gui &&
                      now - static_cast<uint32_t>(d[LastPressMsWord]) <= kDoubleClickMs &&
                      std::abs(int64_t{gui->mouseX} - d[LastPressXWord]) <= kDoubleClickSlop &&
                      std::abs(int64_t{gui->mouseY} - d[LastPressYWord]) <= kDoubleClickSlop;
    d[DoubleClickWord] = onItem && near ? 1 : 0;
    // A press that picks no item, such as one on the bar, clears the flag, so item, bar, item is
    // not a double click.
    d[HasLastPressWord] = onItem && !near ? 1 : 0;
    d[LastPressMsWord] = static_cast<int32_t>(now);
    d[LastPressXWord] = gui ? gui->mouseX : 0;
    d[LastPressYWord] = gui ? gui->mouseY : 0;
}

// Three rows a notch, as far as the scrollbar goes.
void wheelScroll(Gadget* g) {
    const int64_t rows = int64_t{g->gui ? g->gui->wheelY : 0} * kWheelRows;
    if (rows == 0) return;
    Gadget* view = g->children[View];
    Gadget* bar = g->children[ScrollBar];
    scrollBarSetValue(bar, clamp32(int64_t{view->data[FirstLineWord]} + rows));
    // The bar may stop short of the wanted line, so the view takes the value the bar ended with.
    view->data[FirstLineWord] = scrollBarGetValue(bar);
    redrawGadget(view);
}

int32_t listBoxEvent(Gadget* g, int32_t event) {
    if (event == Wheel) {
        wheelScroll(g);
        // Scrolling is not a choice, so the box does not fire, and the double-click words stay as
        // they were.
        return 0;
    }
    if (event < Press || event > ReleaseOutside) return 0;
    forwardToPrivateGui(g, event);
    g->data[ItemChosenWord] = 0;
    Gadget* fired = g->privateGui->firedGadget;
    Gadget* view = g->children[View];
    if (event == Press) notePress(g, fired == view);
    if (fired == view) {
        g->data[ItemChosenWord] = 1;
    } else if (fired && fired == g->children[ScrollBar]) {
        // Moving the bar scrolls the view but leaves ItemChosenWord at 0, so the box fires for
        // picked items alone.
        view->data[FirstLineWord] = scrollBarGetValue(fired);
        redrawGadget(view);
    }
    return g->data[ItemChosenWord] == 1 ? 1 : 0;
}

void refreshListBox(Gadget* g) {
    Gadget* view = g->children[View];
    view->data[SelectedWord] = 0;
    const int32_t count = lineCount(view->text);
    // The double-click words are left out of this reset, so a list refilled by the first click can
    // still report the second.
    scrollBarSetup(g->children[ScrollBar], 1, count, 1, 0);
    view->data[FirstLineWord] = 1;
    redrawGadget(view);
}

}  // namespace

Gadget* createListView(Gui* gui, int32_t x, int32_t y, int32_t cols, int32_t rows) {
    Gadget* g = newGadget(gui);
    if (!g) return nullptr;
    g->x = x;
    g->y = y;
    g->width = clamp32(int64_t{cols} * 8 + 6);
    g->height = listHeight(rows);
    g->text = new (std::nothrow) TextBuffer{};
    if (!g->text) {
        discardGadget(g);
        return nullptr;
    }
    initTextBuffer(g->text);
    g->data[ColsWord] = cols;
    g->data[RowsWord] = rows;
    g->data[FirstLineWord] = 1;
    g->data[SelectedWord] = 0;
    g->drawRoutine = drawListView;
    g->eventRoutine = listViewEvent;
    g->refreshRoutine = noRoutine;
    return finishGadget(g);
}

Gadget* createListBox(Gui* gui, int32_t x, int32_t y, int32_t cols, int32_t rows) {
    Gadget* g = newGadget(gui);
    if (!g) return nullptr;
    g->x = x;
    g->y = y;
    // The view takes cols * 8 + 6 pixels, which leaves 15 for the bar: 30 columns give a box 261
    // wide with the bar starting at x + 246.
    g->width = clamp32(int64_t{cols} * 8 + 21);
    g->height = listHeight(rows);
    g->privateGui = createGui();
    if (!g->privateGui) {
        discardGadget(g);
        return nullptr;
    }
    Gadget* view = createListView(g->privateGui, x, y, cols, rows);
    Gadget* bar = createScrollBar(g->privateGui, clamp32(int64_t{x} + int64_t{cols} * 8 + 6), y,
                                  listHeight(rows), 1, 1, 1, rows, 1);
    // Without both children the box cannot work; the private Gui frees what was made.
    if (!view || !bar) {
        discardGadget(g);
        return nullptr;
    }
    g->children[View] = view;
    g->children[ScrollBar] = bar;
    // Lent, not owned: the box's own text stays null, so the buffer is freed once, with the view.
    g->sharedText = view->text;
    g->drawRoutine = drawListBox;
    g->eventRoutine = listBoxEvent;
    g->refreshRoutine = refreshListBox;
    return finishGadget(g);
}

// The word keeps its value until the next press on the box, so the answer can be read after the
// box has fired.
bool listBoxDoubleClicked(Gadget* lb) { return lb && lb->data[DoubleClickWord] == 1; }

int32_t listBoxGetSelected(Gadget* lb) {
    return lb && lb->children[View] ? lb->children[View]->data[SelectedWord] : 0;
}

void listBoxSelect(Gadget* lb, int32_t n) {
    if (!lb) return;
    Gadget* view = lb->children[View];
    const int32_t count = lineCount(view->text);
    if (n > count) n = count;
    if (n < 0) n = 0;
    view->data[SelectedWord] = n;
    // Brings item n to the top row as far as the bar allows; the box does not fire.
    scrollBarSetValue(lb->children[ScrollBar], n);
    view->data[FirstLineWord] = scrollBarGetValue(lb->children[ScrollBar]);
    redrawGadget(view);
}
