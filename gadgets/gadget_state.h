// Operations on any gadget without knowing its kind: state changes (carried
// to the children), value, redraw, refresh, caption, and the text of gadgets
// that hold a TextBuffer.
#pragma once
#include <cstdint>
#include <string>
#include "gadgets/gui.h"

struct TextLine;  // gadgets/text_buffer.h

// ---- State ----------------------------------------------------------------

void showGadget(Gadget* g);
// previousState := state; state := Active; drawRoutine(g); then the same on
// each set children[0..7] in index order when g has a privateGui.
// The parent is drawn before its children.

void disableGadget(Gadget* g);
// As showGadget, with Disabled.

void hideGadget(Gadget* g);
// As showGadget, with Hidden.

void restoreGadgetState(Gadget* g);
// Applies hide/show/disable by previousState (0, 1, 2; other values: nothing).
// Two calls in a row swap between the two most recent states.

void showGadgets(Gadget* first, Gadget* last);
// showGadget on first, then along next up to and including last; if last is
// never met the walk stops after the tail of the list. Null first: nothing.
void disableGadgets(Gadget* first, Gadget* last);
void hideGadgets(Gadget* first, Gadget* last);
void restoreGadgetStates(Gadget* first, Gadget* last);
// The range forms of disableGadget, hideGadget and restoreGadgetState.

// ---- Value, drawing, caption ----------------------------------------------

int32_t gadgetValue(Gadget* g);
// The gadget's value.

void setGadgetValue(Gadget* g, int32_t v);
// value := v, then drawRoutine(g), even when the value did not change.

void redrawGadget(Gadget* g);
// drawRoutine(g).

void refreshGadget(Gadget* g);
// refreshRoutine(g): the kind re-measures, resets or redraws itself.

void setGadgetCaption(Gadget* g, const std::string& s);
// caption := s, then refreshRoutine(g).

// ---- Text access ----------------------------------------------------------
// Each wrapper works on gadgetTextBuffer(g). Actions answer 1 when applied,
// 0 when the gadget has no buffer; queries answer the buffer's result, or
// 0 / null / "" without a buffer. No wrapper redraws or refreshes.

TextBuffer* gadgetTextBuffer(Gadget* g);
// text if set, else sharedText (possibly null).

int32_t gadgetInsertAtCursor(Gadget* g, const std::string& s);
int32_t gadgetBackspace(Gadget* g);
int32_t gadgetDeleteAtCursor(Gadget* g);
int32_t gadgetSplitLineAtCursor(Gadget* g);
int32_t gadgetSetCursor(Gadget* g, int32_t n, int32_t column);
int32_t gadgetSetCursorLine(Gadget* g, TextLine* line, int32_t column);
int32_t gadgetCursorToTextStart(Gadget* g);
int32_t gadgetCursorToTextEnd(Gadget* g);
int32_t gadgetCursorToLastLine(Gadget* g);
int32_t gadgetCursorUp(Gadget* g);
int32_t gadgetCursorDown(Gadget* g);
int32_t gadgetCursorLeft(Gadget* g);
int32_t gadgetCursorRight(Gadget* g);
int32_t gadgetCursorToLineStart(Gadget* g);
int32_t gadgetCursorToLineEnd(Gadget* g);
// Cursor editing and movement (actions).

int32_t gadgetCursorLineNumber(Gadget* g);
int32_t gadgetCursorColumn(Gadget* g);
int32_t gadgetLineCount(Gadget* g);
TextLine* gadgetFindLine(Gadget* g, int32_t n);
int32_t gadgetLineNumberOf(Gadget* g, TextLine* line);
int32_t gadgetLongestLineLength(Gadget* g);
// Queries: 0 (or null) without a buffer.

int32_t gadgetLoadTextFile(Gadget* g, const std::string& fileName, const std::string& separator);
int32_t gadgetSetText(Gadget* g, std::string& s, const std::string& separator);
// s is taken by reference: its tabs are expanded in the caller's string too.
int32_t gadgetSetText(Gadget* g, const std::string& s, const std::string& separator);
// The same for a constant or temporary string (expanded in a copy).
int32_t gadgetSaveTextFile(Gadget* g, const std::string& fileName, const std::string& separator);
std::string gadgetGetText(Gadget* g, const std::string& separator);
// Whole text and files; gadgetGetText answers "" without a buffer.

std::string gadgetGetLine(Gadget* g, int32_t n);
std::string gadgetLineText(Gadget* g, TextLine* line);
// Copies of a line's text; "" without a buffer.
int32_t gadgetSetLine(Gadget* g, int32_t n, const std::string& s);
int32_t gadgetSetLineText(Gadget* g, TextLine* line, const std::string& s);
int32_t gadgetAppendLine(Gadget* g, const std::string& s);
int32_t gadgetClearText(Gadget* g);
// Whole-line actions.
