/*
 * Applies state, value, caption and text operations to a gadget of whatever kind through its
 * routine pointers and its text buffer. State changes funnel into applyState, which records the
 * old state, draws the gadget and then descends into its children; the range forms walk the next
 * links and hand each gadget to the single form. The text calls find a buffer through
 * gadgetTextBuffer and leave the screen alone, so a caller makes its edits first and then
 * refreshes the gadget once.
 */
#include "gadgets/gadget_state.h"

#include "gadgets/text_buffer.h"

// ---- State ----------------------------------------------------------------

// Sets the state, draws, then carries the state to the children. The
// recursion follows children[], not the private Gui's list: a composite names
// there exactly the children that share its state.
static void applyState(Gadget* g, int32_t state) {
    if (!g) return;
    // The old state is saved even when the new one is the same: showing an Active gadget again
    // leaves previousState at Active, and a later restore then keeps it shown. From Hidden, one
    // show gives previousState 0 and state 1, and a restore turns that into 1 and 0.
    g->previousState = g->state;
    g->state = state;
    if (g->drawRoutine) g->drawRoutine(g);
    if (!g->privateGui) return;
    for (Gadget* child : g->children)
        if (child) applyState(child, state);
}

void showGadget(Gadget* g) { applyState(g, Active); }
void disableGadget(Gadget* g) { applyState(g, Disabled); }
void hideGadget(Gadget* g) { applyState(g, Hidden); }

// Works through applyState, so the children take the state the parent returns to, not the one they
// had themselves: a child disabled on its own comes back Active when its Active parent is hidden
// and restored.
void restoreGadgetState(Gadget* g) {
    if (!g) return;
    switch (g->previousState) {
    case Hidden: hideGadget(g); break;
    case Active: showGadget(g); break;
    case Disabled: disableGadget(g); break;
    default: break;
    }
}

static void applyToRange(Gadget* first, Gadget* last, void (*op)(Gadget*)) {
    // g->next is read after op has run, so op must leave the gadget alive and linked. Passing the
    // same gadget as first and last treats just that one, and a null last runs to the tail.
    for (Gadget* g = first; g; g = g->next) {
        op(g);
        if (g == last) break;
    }
}

void showGadgets(Gadget* first, Gadget* last) { applyToRange(first, last, showGadget); }
void disableGadgets(Gadget* first, Gadget* last) { applyToRange(first, last, disableGadget); }
void hideGadgets(Gadget* first, Gadget* last) { applyToRange(first, last, hideGadget); }
void restoreGadgetStates(Gadget* first, Gadget* last) {
    applyToRange(first, last, restoreGadgetState);
}

// ---- Value, drawing, caption ----------------------------------------------

int32_t gadgetValue(Gadget* g) { return g ? g->value : 0; }

void setGadgetValue(Gadget* g, int32_t v) {
    if (!g) return;
    g->value = v;
    if (g->drawRoutine) g->drawRoutine(g);
}

void redrawGadget(Gadget* g) {
    if (g && g->drawRoutine) g->drawRoutine(g);
}

void refreshGadget(Gadget* g) {
    if (g && g->refreshRoutine) g->refreshRoutine(g);
}

void setGadgetCaption(Gadget* g, const std::string& s) {
    if (!g) return;
    g->caption = s;
    // The kind decides what new text means for its layout: a label still has its old width here
    // and uses it to erase the old text before measuring anew.
    if (g->refreshRoutine) g->refreshRoutine(g);
}

// ---- Text access ----------------------------------------------------------

TextBuffer* gadgetTextBuffer(Gadget* g) {
    if (!g) return nullptr;
    // A list box has no text of its own and lends out its view's buffer, so the calls below reach
    // the items through the box.
    return g->text ? g->text : g->sharedText;
}

// An action on the gadget's buffer: 1 when applied, 0 without a buffer.
#define BUFFER_ACTION(call)                    \
    TextBuffer* tb = gadgetTextBuffer(g);      \
    if (!tb) return 0;                         \
    call;                                      \
    return 1

// The macro supplies the whole body, including tb and both returns. The 1 means that a buffer was
// there; it does not tell whether the text changed.
int32_t gadgetInsertAtCursor(Gadget* g, const std::string& s) { BUFFER_ACTION(insertAtCursor(tb, s)); }
int32_t gadgetBackspace(Gadget* g) { BUFFER_ACTION(backspace(tb)); }
int32_t gadgetDeleteAtCursor(Gadget* g) { BUFFER_ACTION(deleteAtCursor(tb)); }
int32_t gadgetSplitLineAtCursor(Gadget* g) { BUFFER_ACTION(splitLineAtCursor(tb)); }
int32_t gadgetSetCursor(Gadget* g, int32_t n, int32_t column) { BUFFER_ACTION(setCursor(tb, n, column)); }
int32_t gadgetSetCursorLine(Gadget* g, TextLine* line, int32_t column) {
    BUFFER_ACTION(setCursorLine(tb, line, column));
}
int32_t gadgetCursorToTextStart(Gadget* g) { BUFFER_ACTION(cursorToTextStart(tb)); }
int32_t gadgetCursorToTextEnd(Gadget* g) { BUFFER_ACTION(cursorToTextEnd(tb)); }
int32_t gadgetCursorToLastLine(Gadget* g) { BUFFER_ACTION(cursorToLastLine(tb)); }
int32_t gadgetCursorUp(Gadget* g) { BUFFER_ACTION(cursorUp(tb)); }
int32_t gadgetCursorDown(Gadget* g) { BUFFER_ACTION(cursorDown(tb)); }
int32_t gadgetCursorLeft(Gadget* g) { BUFFER_ACTION(cursorLeft(tb)); }
int32_t gadgetCursorRight(Gadget* g) { BUFFER_ACTION(cursorRight(tb)); }
int32_t gadgetCursorToLineStart(Gadget* g) { BUFFER_ACTION(cursorToLineStart(tb)); }
int32_t gadgetCursorToLineEnd(Gadget* g) { BUFFER_ACTION(cursorToLineEnd(tb)); }

int32_t gadgetCursorLineNumber(Gadget* g) {
    TextBuffer* tb = gadgetTextBuffer(g);
    return tb ? cursorLineNumber(tb) : 0;
}
int32_t gadgetCursorColumn(Gadget* g) {
    TextBuffer* tb = gadgetTextBuffer(g);
    return tb ? cursorColumn(tb) : 0;
}
int32_t gadgetLineCount(Gadget* g) {
    TextBuffer* tb = gadgetTextBuffer(g);
    return tb ? lineCount(tb) : 0;
}
TextLine* gadgetFindLine(Gadget* g, int32_t n) {
    TextBuffer* tb = gadgetTextBuffer(g);
    return tb ? findLine(tb, n) : nullptr;
}
int32_t gadgetLineNumberOf(Gadget* g, TextLine* line) {
    TextBuffer* tb = gadgetTextBuffer(g);
    return tb ? lineNumberOf(tb, line) : 0;
}
int32_t gadgetLongestLineLength(Gadget* g) {
    TextBuffer* tb = gadgetTextBuffer(g);
    return tb ? longestLineLength(tb) : 0;
}

int32_t gadgetLoadTextFile(Gadget* g, const std::string& fileName, const std::string& separator) {
    BUFFER_ACTION(loadTextFile(tb, fileName, separator));
}
int32_t gadgetSetText(Gadget* g, std::string& s, const std::string& separator) {
    BUFFER_ACTION(setText(tb, s, separator));
}
int32_t gadgetSetText(Gadget* g, const std::string& s, const std::string& separator) {
    BUFFER_ACTION(setText(tb, s, separator));
}
int32_t gadgetSaveTextFile(Gadget* g, const std::string& fileName, const std::string& separator) {
    BUFFER_ACTION(saveTextFile(tb, fileName, separator));
}
std::string gadgetGetText(Gadget* g, const std::string& separator) {
    TextBuffer* tb = gadgetTextBuffer(g);
    return tb ? getText(tb, separator) : std::string();
}

std::string gadgetGetLine(Gadget* g, int32_t n) {
    TextBuffer* tb = gadgetTextBuffer(g);
    return tb ? getLine(tb, n) : std::string();
}
std::string gadgetLineText(Gadget* g, TextLine* line) {
    TextBuffer* tb = gadgetTextBuffer(g);
    return tb ? lineText(tb, line) : std::string();
}
int32_t gadgetSetLine(Gadget* g, int32_t n, const std::string& s) { BUFFER_ACTION(setLine(tb, n, s)); }
int32_t gadgetSetLineText(Gadget* g, TextLine* line, const std::string& s) {
    BUFFER_ACTION(setLineText(tb, line, s));
}
// On a list box the scroll bar learns of the new line when refreshGadget sets it up again from the
// line count.
int32_t gadgetAppendLine(Gadget* g, const std::string& s) { BUFFER_ACTION(appendLine(tb, s)); }
// A list view's selected number and first line are not touched here; refreshListBox resets them,
// so a refresh belongs after a clear.
int32_t gadgetClearText(Gadget* g) { BUFFER_ACTION(clearText(tb)); }
