#include "gadgets/text_field.h"

#include <climits>

#include "gadgets/event_pass.h"
#include "gadgets/gadget_state.h"
#include "gadgets/text_area.h"
#include "gadgets/text_buffer.h"
#include "gadgets/theme.h"
#include "platform/input.h"

namespace {

enum FieldWord { Filter = 0, CursorAtEnd = 1, KeepFocusLink = 2, MaxLength = 3 };

Gadget* innerArea(const Gadget* field) { return field ? field->children[0] : nullptr; }

TextBuffer* fieldBuffer(const Gadget* field) { return field ? field->sharedText : nullptr; }

void redrawInner(Gadget* field) {
    if (Gadget* inner = innerArea(field)) redrawGadget(inner);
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

int32_t fieldKey(Gadget* field) {
    const Gui* gui = field->gui;
    TextBuffer* tb = fieldBuffer(field);
    if (!gui || !tb) return 0;
    const int32_t code = gui->keyCode;
    if (gui->keyPrefix != 0) {
        switch (code) {
            case kKeyLeft: cursorLeft(tb); break;
            case kKeyRight: cursorRight(tb); break;
            case kKeyHome: cursorToLineStart(tb); break;
            case kKeyEnd: cursorToLineEnd(tb); break;
            default: break;
        }
        scrollAndRedraw(field);
        if (code == kKeyDelete) {
            deleteAtCursor(tb);
            scrollAndRedraw(field);
        }
        return 0;
    }
    int32_t result = 0;
    if (code == kKeyBackspace) {
        backspace(tb);
        scrollAndRedraw(field);
    } else if (code == kKeyEnter) {
        // No redraw here: with -1 the FocusLost that follows draws the field.
        textFieldResetCursor(field);
        result = field->data[KeepFocusLink] != 0 ? -2 : -1;
    }
    const std::string text = getLine(tb, 1);
    const int32_t limit = field->data[MaxLength];
    const bool full = limit > 0 && text.size() >= static_cast<size_t>(limit);
    if (!full && inputFilterAccepts(field->data[Filter], code, text)) {
        insertAtCursor(tb, gui->keyText);
        scrollAndRedraw(field);
    }
    return result;
}

int32_t textFieldEvent(Gadget* field, int32_t event) {
    switch (event) {
        case Press:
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
        case FocusLost:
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
    setLine(tb, 1, text);
    textFieldResetCursor(field);
    redrawInner(field);
}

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
    // Left alone, a field is read from its start: "1000" in four columns must
    // not show as "000".
    if (inner->value == 1)
        textAreaScrollToCursorColumn(inner);
    else
        textAreaSetFirstColumn(inner, 1);
}

void textFieldSetMaxLength(Gadget* field, int32_t maxLength) {
    if (field) field->data[MaxLength] = maxLength > 0 ? maxLength : 0;
}

bool isTextField(const Gadget* g) { return g && g->eventRoutine == textFieldEvent; }

void textFieldTakeFocus(Gadget* field) {
    Gadget* inner = innerArea(field);
    if (!inner) return;
    inner->value = 1;
    textAreaScrollToCursorColumn(inner);
    redrawInner(field);
}
