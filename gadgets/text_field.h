// The text field: the toolkit's one-line editor. It holds a private Gui with
// one inner text area (one row, bar cursor), forwards pointer activity to it,
// takes the focus when pressed, edits under an input filter, scrolls sideways
// to keep the cursor in view and fires on Enter.
//
// data[0] the InputFilter, data[1] cursorAtEnd (1: a reset puts the cursor
// behind the text, else at column 1), data[2] keepFocusLink (non-zero: Enter
// fires and keeps the focus), data[3] maxLength (0: no limit; typing stops
// at that many characters), data[4] 1 while the whole text is selected
// (Ctrl+A). children[0] is the inner area; sharedText is its buffer, whose
// line 1 is the field's text; typed is that text as typed (UTF-8), which
// keeps letters shown as "?". A field that is not being edited shows a text
// that fits from its first character, a longer one with the cursor in view
// (its end for cursorAtEnd 1).
#pragma once
#include <cstdint>
#include <string>
#include "gadgets/gui.h"

// Which typed characters a field accepts (tested on the key's byte code).
enum InputFilter : int32_t {
    FilterAnyText = 0,      // every code of 32 or more, 127 and 128..255 included
    FilterDecimal = 1,      // "0".."9"
    FilterDecimalPoint = 2, // "0".."9", and one "." while the text holds none
    FilterBinary = 3,       // "0" and "1"
    FilterHex = 4,          // "0".."9", "A".."F", "a".."f"
    FilterHexDots = 5,      // as FilterHex, plus "." any number of times
};  // any other code accepts nothing

Gadget* createTextField(Gui* gui, int32_t x, int32_t y, int32_t cols, const std::string& text,
                        int32_t filter, int32_t cursorAtEnd, int32_t keepFocusLink);
// A new Hidden field of (8 x cols + 6) x (cellHeight + 6) pixels holding text,
// cursor placed as by textFieldResetCursor. Its inner area is shown, disabled
// and hidden with it. Null when memory runs out (whatever was made is freed).
// Events: Press answers -1 (takes the focus); Enter answers -1 (fire and give
// the focus up), or -2 when keepFocusLink is non-zero; everything else 0.
// Ctrl+A (byte 1) selects the whole text, drawn highlighted: the next typed
// character replaces it, Backspace and Delete clear it, a click, a cursor
// key, Enter or the loss of the focus end the selection.

std::string textFieldGetText(Gadget* field);
// A copy of the field's text ("" for a null field).

void textFieldSetText(Gadget* field, const std::string& text);
// Replaces the text, resets the cursor and redraws the inner area (a hidden
// field draws nothing visible). Ends a selection.

std::string textFieldTypedText(Gadget* field);
// The text as typed, UTF-8: letters code page 437 lacks as they were typed,
// every other character as the Unicode of its byte ("" for a null field).

void textFieldSetTypedText(Gadget* field, const std::string& utf8);
// textFieldSetText with utf8 shown in code page 437 ("?" for what it lacks);
// textFieldTypedText then gives utf8 back when it is well-formed UTF-8.

bool textFieldSelected(const Gadget* field);
// Whether the whole text is selected (Ctrl+A) and the next key replaces it.

void textFieldSelectAll(Gadget* field);
// Selects the whole text as Ctrl+A does (an empty text selects nothing), for
// a field that has or is given the focus.

void textFieldResetCursor(Gadget* field);
// cursorAtEnd 1: cursor behind the last character; otherwise cursor to column
// 1. While the field is being edited the view then scrolls to the cursor;
// otherwise it shows the text from column 1. No redraw.

void textFieldSetMaxLength(Gadget* field, int32_t maxLength);
// Typing inserts nothing once the text holds maxLength characters (0 or less:
// no limit). Text set by textFieldSetText is not cut.

bool inputFilterAccepts(int32_t filter, int32_t code, const std::string& text);
// Whether a field with this filter and current text takes the typed byte code.
