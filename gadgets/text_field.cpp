// The text field: one line of text in a frame, shown by an inner text area,
// with the text as typed kept beside what it shows.
//
// Sections: the inner area and its buffer; the text as typed (typedOffset,
// syncTyped, eraseTyped); selection of the whole text, the pointer and the
// keys (specialKey, fieldKey, textFieldEvent); the operations of the header
// (inputFilterAccepts, createTextField, text, typed text, cursor, length,
// selection).
#include "gadgets/text_field.h"

#include <climits>

#include "gadgets/event_pass.h"
#include "gadgets/gadget_state.h"
#include "gadgets/text_area.h"
#include "gadgets/text_buffer.h"
#include "gadgets/theme.h"
#include "platform/codepage437.h"
#include "platform/input.h"

namespace {

enum FieldWord { Filter = 0, CursorAtEnd = 1, KeepFocusLink = 2, MaxLength = 3, Selected = 4 };

Gadget* innerArea(const Gadget* field) { return field ? field->children[0] : nullptr; }

TextBuffer* fieldBuffer(const Gadget* field) { return field ? field->sharedText : nullptr; }

void redrawInner(Gadget* field) {
    if (Gadget* inner = innerArea(field)) redrawGadget(inner);
}

// ---- The text as typed --------------------------------------------------------
// field->typed holds one UTF-8 character per byte of the shown text, so that
// a letter shown as "?" keeps what was typed. Whoever changed the shown text
// behind the field's back (the core's text access) gets the typed text
// rebuilt from what is shown.

// Byte offset of character index in well-formed UTF-8 (its size past the end).
size_t typedOffset(const std::string& typed, size_t index) {
    size_t pos = 0;
    uint32_t cp;
    for (size_t i = 0; i < index && pos < typed.size(); ++i) nextUtf8(typed, pos, cp);
    return pos;
}

void syncTyped(Gadget* field) {
    const std::string shown = getLine(fieldBuffer(field), 1);
    if (cp437FromUtf8(field->typed) != shown) field->typed = utf8FromCp437(shown);
}

// Removes the typed character at 0-based index.
void eraseTyped(Gadget* field, size_t index) {
    const size_t from = typedOffset(field->typed, index);
    field->typed.erase(from, typedOffset(field->typed, index + 1) - from);
}

// ---- Selection of the whole text --------------------------------------------

void setSelected(Gadget* field, bool on) {
    field->data[Selected] = on ? 1 : 0;
    if (Gadget* inner = innerArea(field)) textAreaSetHighlight(inner, on ? 1 : 0);
}

void clearText(Gadget* field) {
    setLine(fieldBuffer(field), 1, "");
    cursorToLineStart(fieldBuffer(field));
    field->typed.clear();
}

// Pointer activity goes on to the inner area through one pass of the private
// Gui; a click that placed the cursor scrolls it into view.
void forwardPointer(Gadget* field, int32_t event) {
    Gui* own = field->privateGui;
    Gadget* inner = innerArea(field);
    if (!own || !inner) return;
    forwardToPrivateGui(field, event);
    if (own->firedGadget) {
        if (own->firedGadget == inner) textAreaScrollToCursorColumn(inner);
        redrawInner(field);
    }
}

void scrollAndRedraw(Gadget* field) {
    textAreaScrollToCursorColumn(innerArea(field));
    redrawInner(field);
}

// Two-byte keys: the cursor keys move, Delete deletes. Any of them ends a
// selection; Delete then clears the selected text.
void specialKey(Gadget* field, int32_t code) {
    TextBuffer* tb = fieldBuffer(field);
    if (field->data[Selected]) {
        setSelected(field, false);
        if (code == kKeyDelete) {
            clearText(field);
            scrollAndRedraw(field);
            return;
        }
    }
    switch (code) {
        case kKeyLeft: cursorLeft(tb); break;
        case kKeyRight: cursorRight(tb); break;
        case kKeyHome: cursorToLineStart(tb); break;
        case kKeyEnd: cursorToLineEnd(tb); break;
        default: break;
    }
    scrollAndRedraw(field);
    if (code == kKeyDelete) {
        const int32_t column = cursorColumn(tb);
        if (static_cast<size_t>(column) <= getLine(tb, 1).size())
            eraseTyped(field, static_cast<size_t>(column) - 1);
        deleteAtCursor(tb);
        scrollAndRedraw(field);
    }
}

int32_t fieldKey(Gadget* field) {
    const Gui* gui = field->gui;
    TextBuffer* tb = fieldBuffer(field);
    if (!gui || !tb) return 0;
    syncTyped(field);
    const int32_t code = gui->keyCode;
    if (gui->keyPrefix != 0) {
        specialKey(field, code);
        return 0;
    }
    const bool selected = field->data[Selected] != 0;
    int32_t result = 0;
    if (code == kKeySelectAll) {
        textFieldSelectAll(field);
        return 0;
    }
    if (code == kKeyBackspace) {
        if (selected) {
            setSelected(field, false);
            clearText(field);
        } else if (cursorColumn(tb) > 1) {
            eraseTyped(field, static_cast<size_t>(cursorColumn(tb)) - 2);
            backspace(tb);
        }
        scrollAndRedraw(field);
    } else if (code == kKeyEnter) {
        setSelected(field, false);
        // No redraw here: with -1 the FocusLost that follows draws the field.
        textFieldResetCursor(field);
        result = field->data[KeepFocusLink] != 0 ? -2 : -1;
    }
    // A selected text is replaced by what is typed, so the filter and the
    // length limit see an empty text.
    const std::string text = selected ? std::string() : getLine(tb, 1);
    const int32_t limit = field->data[MaxLength];
    const bool full = limit > 0 && text.size() >= static_cast<size_t>(limit);
    if (!full && inputFilterAccepts(field->data[Filter], code, text)) {
        if (selected) {
            setSelected(field, false);
            clearText(field);
        }
        const size_t at = typedOffset(field->typed, static_cast<size_t>(cursorColumn(tb)) - 1);
        field->typed.insert(at, gui->keyTyped.empty() ? utf8FromCp437(gui->keyText) : gui->keyTyped);
        insertAtCursor(tb, gui->keyText);
        scrollAndRedraw(field);
    }
    return result;
}

int32_t textFieldEvent(Gadget* field, int32_t event) {
    switch (event) {
        case Press:
            // A click places the cursor and ends a selection.
            setSelected(field, false);
            forwardPointer(field, event);
            if (Gadget* inner = innerArea(field)) setGadgetValue(inner, 1);
            return -1;
        case HoldInside:
        case HoldOutside:
        case ReleaseInside:
        case ReleaseOutside:
            forwardPointer(field, event);
            return 0;
        case Key:
            return fieldKey(field);
        case TakesFocus:
            return 1;
        case FocusGiven:
            // The focused look with the cursor in view, as a press gives.
            if (Gadget* inner = innerArea(field)) {
                inner->value = 1;
                textAreaScrollToCursorColumn(inner);
                redrawInner(field);
            }
            return 0;
        case FocusLost:
            setSelected(field, false);
            if (Gadget* inner = innerArea(field)) inner->value = 0;
            textFieldResetCursor(field);
            redrawInner(field);
            return 0;
        default:
            return 0;
    }
}

}  // namespace

bool inputFilterAccepts(int32_t filter, int32_t code, const std::string& text) {
    const bool digit = code >= '0' && code <= '9';
    const bool hex = digit || (code >= 'A' && code <= 'F') || (code >= 'a' && code <= 'f');
    switch (filter) {
        case FilterAnyText: return code >= 32;
        case FilterDecimal: return digit;
        case FilterDecimalPoint: return digit || (code == '.' && text.find('.') == std::string::npos);
        case FilterBinary: return code == '0' || code == '1';
        case FilterHex: return hex;
        case FilterHexDots: return hex || code == '.';
        default: return false;
    }
}

Gadget* createTextField(Gui* gui, int32_t x, int32_t y, int32_t cols, const std::string& text,
                        int32_t filter, int32_t cursorAtEnd, int32_t keepFocusLink) {
    Gadget* g = newGadget(gui);
    if (!g) return nullptr;
    g->x = x;
    g->y = y;
    const int64_t width = 8 * static_cast<int64_t>(cols) + 6;
    g->width = width > INT32_MAX ? INT32_MAX : static_cast<int32_t>(width);
    g->height = cellHeight + 6;
    g->data[Filter] = filter;
    g->data[CursorAtEnd] = cursorAtEnd;
    g->data[KeepFocusLink] = keepFocusLink;
    g->privateGui = createGui();
    if (g->privateGui) g->children[0] = createTextArea(g->privateGui, x, y, cols, 1, 1);
    if (!g->children[0]) {
        // Without its inner area the field can neither show nor hold text.
        discardGadget(g);
        return nullptr;
    }
    g->sharedText = g->children[0]->text;
    setLine(g->sharedText, 1, text);
    g->typed = utf8FromCp437(text);
    textFieldResetCursor(g);
    g->drawRoutine = redrawInner;
    g->refreshRoutine = redrawInner;
    g->eventRoutine = textFieldEvent;
    return finishGadget(g);
}

std::string textFieldGetText(Gadget* field) { return getLine(fieldBuffer(field), 1); }

void textFieldSetText(Gadget* field, const std::string& text) {
    TextBuffer* tb = fieldBuffer(field);
    if (!tb) return;
    setSelected(field, false);
    setLine(tb, 1, text);
    field->typed = utf8FromCp437(text);
    textFieldResetCursor(field);
    redrawInner(field);
}

std::string textFieldTypedText(Gadget* field) {
    if (!fieldBuffer(field)) return {};
    syncTyped(field);
    return field->typed;
}

void textFieldSetTypedText(Gadget* field, const std::string& utf8) {
    if (!fieldBuffer(field)) return;
    textFieldSetText(field, cp437FromUtf8(utf8));
    // Only well-formed text is kept as it is; other bytes stay as shown.
    size_t pos = 0;
    uint32_t cp;
    while (pos < utf8.size())
        if (!nextUtf8(utf8, pos, cp)) return;
    field->typed = utf8;
}

bool textFieldSelected(const Gadget* field) { return field && field->data[Selected] != 0; }

void textFieldResetCursor(Gadget* field) {
    Gadget* inner = innerArea(field);
    TextBuffer* tb = fieldBuffer(field);
    if (!inner || !tb) return;
    if (field->data[CursorAtEnd] == 1) {
        textAreaSetFirstColumn(inner, 1);
        cursorToLineEnd(tb);
    } else {
        cursorToLineStart(tb);
    }
    // Left alone, a text that fits is read from its start ("1000" in four
    // columns must not show as "000"); a longer one shows where the cursor
    // went, its end for cursorAtEnd 1 (the newest part of a message, the
    // folder a path ends in).
    const int64_t length = static_cast<int64_t>(getLine(tb, 1).size());
    if (inner->value != 1 && length <= inner->data[0])
        textAreaSetFirstColumn(inner, 1);
    else
        textAreaScrollToCursorColumn(inner);
}

void textFieldSetMaxLength(Gadget* field, int32_t maxLength) {
    if (field) field->data[MaxLength] = maxLength > 0 ? maxLength : 0;
}

void textFieldSelectAll(Gadget* field) {
    TextBuffer* tb = field != nullptr ? fieldBuffer(field) : nullptr;
    if (tb == nullptr || getLine(tb, 1).empty()) return;  // nothing to select
    cursorToLineEnd(tb);
    setSelected(field, true);
    scrollAndRedraw(field);
}
