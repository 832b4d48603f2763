// The text field: its looks in each state and when selected, input filters,
// scrolling sideways, select-all, the cursor placed by clicks and quick taps,
// Enter and the focus, editing keys at the ends, the maximum length and Tab.
#include "gadgets/text_field.h"

#include "gadgets/button.h"
#include "gadgets/gadget_state.h"
#include "gadgets/text_buffer.h"
#include "platform/input.h"
#include "tests/gadgets/widget_screen.h"

namespace {

constexpr int32_t FX = 100, FY = 100;

class TextFieldTest : public WidgetScreen {
protected:
    Gadget* makeField(int32_t cols, const std::string& text, int32_t filter, int32_t atEnd,
                      int32_t keepFocus = 0) {
        Gadget* f = createTextField(gui, FX, FY, cols, text, filter, atEnd, keepFocus);
        EXPECT_NE(f, nullptr);
        if (f) showGadget(f);
        return f;
    }
    // A click in the left margin takes the focus without moving the cursor.
    void focusByMargin() { backend->click(FX + 1, FY + 8); }
};

Gadget* inner(Gadget* field) { return field->children[0]; }
int32_t firstColumn(Gadget* field) { return inner(field)->data[2]; }
int32_t cursorCol(Gadget* field) { return cursorColumn(field->sharedText); }

TEST_F(TextFieldTest, LooksInEachState) {
    Gadget* f = createTextField(gui, FX, FY, 10, "Hello", 0, 1, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, 86);
    EXPECT_EQ(f->height, 22);
    textFieldSetText(f, "Render");  // while hidden: nothing visible
    EXPECT_EQ(rgb(FX, FY), 0xC8C8C8u);

    showGadget(f);
    const int32_t r = FX + f->width - 1, b = FY + f->height - 1;
    EXPECT_EQ(rgb(FX, FY), 0x484848u);        // sunken border: dark top left...
    EXPECT_EQ(rgb(r, b), 0xFFFFFFu);          // ...white bottom right
    EXPECT_EQ(rgb(FX + 1, FY + 1), 0xE4E4E4u);  // panel frame
    EXPECT_EQ(rgb(FX + 2, FY + 2), 0xF4F4F4u);  // field background
    EXPECT_TRUE(textAt(FX + 3, FY + 3, "Render", 0x000000));
    EXPECT_EQ(rgb(FX + 3 + 6 * 8 - 1, FY + 8), 0xF4F4F4u) << "no cursor without the focus";

    disableGadget(f);
    EXPECT_EQ(inner(f)->state, Disabled);
    EXPECT_EQ(rgb(FX, FY), 0xA8A8A8u);
    EXPECT_EQ(rgb(FX + 2, FY + 2), 0xD3D3D3u);
    EXPECT_TRUE(textAt(FX + 3, FY + 3, "Render", 0x969696));

    hideGadget(f);
    for (int32_t y = FY; y <= b; ++y)
        for (int32_t x = FX; x <= r; ++x) ASSERT_EQ(rgb(x, y), 0xC8C8C8u) << x << ", " << y;
}

TEST_F(TextFieldTest, InputFilters) {
    struct Case {
        int32_t filter;
        std::string typed;  // "\b" is Backspace
        std::string expected;
    };
    const Case cases[] = {
        {0, "a\x1f\x7f\x80\xe4\xff", "a\x7f\x80\xe4\xff"},  // 127 and above 127 pass
        {1, "-+.5", "5"},
        {2, "1.2.", "1.2"},
        {2, "1..\b.", "1."},  // a second "." only once the first is gone
        {3, "0121", "011"},
        {4, "aFgx0Af", "aF0Af"},
        {5, "A.b.g", "A.b."},
        {6, "a1.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("filter " + std::to_string(c.filter) + " typing \"" + c.typed + "\"");
        fresh();
        Gadget* f = makeField(10, "", c.filter, 0);
        focusByMargin();
        backend->type(c.typed);
        EXPECT_TRUE(runScript().empty()) << "typing never fires";
        EXPECT_EQ(textFieldGetText(f), c.expected);
    }
}

TEST_F(TextFieldTest, TypingScrollsSidewaysAndHomeScrollsBack) {
    Gadget* f = makeField(4, "", 0, 0);
    focusByMargin();
    backend->type("abcdefghij").wait(5).call([&] {
        EXPECT_EQ(cursorCol(f), 11);
        EXPECT_EQ(firstColumn(f), 8);
        // Columns 8 to 10 and the cursor bar in the last visible cell.
        EXPECT_TRUE(textAt(FX + 3, FY + 3, "hij", 0x000000));
        for (int32_t y = FY + 3; y < FY + 19; ++y) EXPECT_EQ(rgb(FX + 27, y), 0x337FFFu) << y;
    });
    backend->key(kKeyHome).wait(5).call([&] {
        EXPECT_EQ(cursorCol(f), 1);
        EXPECT_EQ(firstColumn(f), 1);
        EXPECT_TRUE(textAt(FX + 3, FY + 3, "abcd", 0x000000));
        for (int32_t y = FY + 3; y < FY + 19; ++y) EXPECT_EQ(rgb(FX + 2, y), 0x337FFFu) << y;
    });
    runScript();
}

// Ctrl+A selects the whole text; the next character replaces it, Backspace
// and Delete clear it, a cursor key ends the selection where the cursor goes.
TEST_F(TextFieldTest, SelectAllIsReplacedClearedOrLeft) {
    struct Case {
        const char* name;
        int32_t filter;
        std::vector<std::string> keys;  // "\xFF" + code for a special key
        const char* expected;
    };
    const std::string selectAll(1, static_cast<char>(kKeySelectAll));
    const std::string left("\xFF\x4B"), home("\xFF\x47"), del("\xFF\x53");
    const Case cases[] = {
        {"typed character replaces", 0, {selectAll, "x", "y"}, "xy"},
        {"Backspace clears", 0, {selectAll, "\b"}, ""},
        {"Delete clears", 0, {selectAll, del}, ""},
        {"cursor left ends it", 0, {selectAll, left, "x"}, "abcdexf"},
        {"Home ends it", 0, {selectAll, home, "x"}, "xabcdef"},
        {"a rejected key keeps it", 1, {selectAll, "a", "5"}, "5"},
        {"twice is once", 0, {selectAll, selectAll, "z"}, "z"},
        {"Backspace after it ended", 0, {selectAll, left, "\b"}, "abcdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        Gadget* f = makeField(10, c.filter == 1 ? "123456" : "abcdef", c.filter, 1);
        focusByMargin();
        for (const std::string& k : c.keys) {
            if (k.size() == 2 && k[0] == '\xFF')
                backend->key(static_cast<uint8_t>(k[1]));
            else
                backend->type(k);
        }
        EXPECT_TRUE(runScript().empty());
        EXPECT_EQ(textFieldGetText(f), c.expected);
        EXPECT_EQ(textFieldTypedText(f), c.expected);
        EXPECT_FALSE(textFieldSelected(f));
    }
}

// The selected text is drawn on the selection colour; the highlight ends
// with the selection.
TEST_F(TextFieldTest, SelectedTextIsHighlighted) {
    constexpr uint32_t kSelected = 0xB7C0E0, kField = 0xF4F4F4;
    Gadget* f = makeField(10, "abc", 0, 1);
    focusByMargin();
    backend->type(std::string(1, static_cast<char>(kKeySelectAll))).wait(5).call([&] {
        EXPECT_TRUE(textFieldSelected(f));
        EXPECT_TRUE(textAt(FX + 3, FY + 3, "abc", 0x000000, false));
        EXPECT_EQ(rgb(FX + 3, FY + 3), kSelected);            // top left of "a"'s cell
        EXPECT_EQ(rgb(FX + 3 + 8 * 3 - 2, FY + 3 + 15), kSelected);  // bottom right of "c"'s
        EXPECT_EQ(rgb(FX + 3 + 8 * 3 + 2, FY + 3), kField) << "nothing past the text";
    });
    backend->key(kKeyEnd).wait(5).call([&] {
        EXPECT_FALSE(textFieldSelected(f));
        EXPECT_EQ(rgb(FX + 3, FY + 3), kField);
    });
    runScript();
}

TEST_F(TextFieldTest, ClickPlacesTheCursorButNotInTheMargin) {
    struct Case {
        const char* name;
        int32_t x, y;
        int32_t column;
    };
    // Each case first clicks "b" (column 2), then at (x, y) relative to the field.
    const Case cases[] = {
        {"on a", 3 + 4, 8, 1},
        {"past the end", 3 + 8 * 7 + 2, 8, 4},
        {"left margin", 1, 8, 2},
        {"top margin", 20, 1, 2},
        {"right margin", 84, 8, 2},
        {"bottom margin", 20, 20, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        Gadget* f = makeField(10, "abc", 0, 1);
        backend->click(FX + 3 + 8 + 4, FY + 8).wait(5).call([&] { EXPECT_EQ(cursorCol(f), 2); });
        backend->click(FX + c.x, FY + c.y).wait(5).call([&] {
            EXPECT_EQ(cursorCol(f), c.column);
            EXPECT_EQ(gui->focusGadget, f);
            EXPECT_EQ(inner(f)->value, 1) << "focused look";
        });
        EXPECT_TRUE(runScript().empty());
    }
}

TEST_F(TextFieldTest, QuickTapWithinOnePollIntervalStillPlacesTheCursor) {
    Gadget* f = makeField(10, "abcdef", 0, 0);
    // Press and release both arrive before the next poll, as a touchpad tap does.
    backend->move(FX + 3 + 8 * 3 + 4, FY + 8).gap(0).press().release().gap(10).move(300, 300).wait(20);
    backend->call([&] {
        EXPECT_EQ(gui->focusGadget, f);
        EXPECT_EQ(cursorCol(f), 4);
    });
    EXPECT_TRUE(runScript().empty());
}

TEST_F(TextFieldTest, EnterFiresAndGivesUpOrKeepsTheFocus) {
    for (int32_t keep : {0, 1}) {
        SCOPED_TRACE("keepFocusLink " + std::to_string(keep));
        fresh();
        Gadget* f = makeField(10, "", 0, 1, keep);
        focusByMargin();
        backend->type("\r").wait(5).call([&] {
            EXPECT_EQ(gui->focusGadget, keep ? f : nullptr);
            EXPECT_EQ(inner(f)->value, keep ? 1 : 0);
        });
        const std::vector<Gadget*> fired = runScript();
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_EQ(fired[0], f);
        EXPECT_EQ(textFieldGetText(f), "");
    }
}

// A field left alone shows a text that fits from its first character,
// wherever the cursor went ("1000" in four columns is not "000"); a longer
// one shows its end with cursorAtEnd 1, its start otherwise.
TEST_F(TextFieldTest, LosingTheFocusResetsTheCursor) {
    struct Case {
        const char* text;
        int32_t atEnd;
        uint8_t key;  // moves the cursor away while focused
        int32_t column, first;
        const char* shown;
    };
    const Case cases[] = {
        {"abcdefghij", 1, kKeyHome, 11, 8, "hij"},
        {"abcdefghij", 0, kKeyEnd, 1, 1, "abcd"},
        {"1000", 1, kKeyLeft, 5, 1, "1000"},
        {"12.5", 1, kKeyHome, 5, 1, "12.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + ", cursorAtEnd " + std::to_string(c.atEnd));
        fresh();
        Gadget* f = makeField(4, c.text, 0, c.atEnd);
        EXPECT_EQ(firstColumn(f), c.first) << "a new field starts reset";
        Gadget* other = createButton(gui, 300, 300, 50, 20, "OK");
        showGadget(other);
        focusByMargin();
        backend->key(c.key).wait(5).call([&] { EXPECT_NE(cursorCol(f), c.column); });
        backend->click(310, 310);
        runScript();
        EXPECT_EQ(gui->focusGadget, nullptr);
        EXPECT_EQ(cursorCol(f), c.column);
        EXPECT_EQ(firstColumn(f), c.first);
        EXPECT_EQ(inner(f)->value, 0);
        EXPECT_TRUE(textAt(FX + 3, FY + 3, c.shown, 0x000000));
        for (int32_t x = FX + 2; x < FX + 33; ++x)
            EXPECT_NE(rgb(x, FY + 3), 0x337FFFu) << "no cursor bar at " << x;
    }
}

TEST_F(TextFieldTest, EditingKeysAtTheEndsChangeNothing) {
    struct Case {
        const char* name;
        int32_t atEnd;  // 0: cursor at column 1, 1: behind "ab"
        std::vector<uint8_t> keys;  // special keys; 0 stands for Backspace
        const char* text;
        int32_t column;
    };
    const Case cases[] = {
        {"backspace at column 1", 0, {0}, "ab", 1},
        {"left at column 1", 0, {kKeyLeft}, "ab", 1},
        {"delete behind the end", 1, {kKeyDelete}, "ab", 3},
        {"right behind the end", 1, {kKeyRight}, "ab", 3},
        {"up, down and insert", 1, {kKeyUp, kKeyDown, kKeyInsert}, "ab", 3},
        {"backspace behind the end", 1, {0}, "a", 2},
        {"left, then delete", 1, {kKeyLeft, kKeyDelete}, "a", 2},
        {"right, then delete", 0, {kKeyRight, kKeyDelete}, "a", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        Gadget* f = makeField(10, "ab", 0, c.atEnd);
        focusByMargin();
        for (uint8_t k : c.keys) {
            if (k == 0) {
                backend->type("\b");
            } else {
                backend->key(k);
            }
        }
        backend->wait(5).call([&] {
            EXPECT_EQ(textFieldGetText(f), c.text);
            EXPECT_EQ(cursorCol(f), c.column);
        });
        EXPECT_TRUE(runScript().empty());
    }
}

}  // namespace

TEST_F(TextFieldTest, TypingStopsAtTheMaximumLength) {
    Gadget* f = makeField(7, "", FilterHex, 0);
    textFieldSetMaxLength(f, 8);
    focusByMargin();
    backend->type("0123456789ABC").call([&] { EXPECT_EQ(textFieldGetText(f), "01234567"); });
    backend->type("\bF");
    runScript();
    EXPECT_EQ(textFieldGetText(f), "0123456F");
    textFieldSetText(f, "0123456789");  // set, not typed: kept whole
    EXPECT_EQ(textFieldGetText(f), "0123456789");
}

// Tab and Shift+Tab walk the Active fields in creation order, round the end;
// typing then goes to the field reached, and the focus stays there.
TEST_F(TextFieldTest, TabMovesTheFocusThroughTheUsableFields) {
    Gadget* fields[5];
    for (int32_t i = 0; i < 5; ++i) {
        fields[i] = createTextField(gui, FX, FY + 30 * i, 4, "", 0, 0, 0);
        ASSERT_NE(fields[i], nullptr);
        showGadget(fields[i]);
    }
    disableGadget(fields[1]);
    hideGadget(fields[3]);
    Gadget* button = createButton(gui, 300, 300, 50, 20, "OK");
    showGadget(button);
    struct Step {
        bool shift;
        int32_t focused;  // index into fields
    };
    const Step steps[] = {{false, 0}, {false, 2}, {false, 4}, {false, 0},
                          {true, 4},  {true, 2},  {true, 0},  {true, 4}};
    for (const Step& s : steps) {
        if (s.shift)
            backend->key(kKeyShiftTab);
        else
            backend->type("\t");
        backend->wait(30).call([&, s] {
            EXPECT_EQ(gui->focusGadget, fields[s.focused]) << (s.shift ? "Shift+Tab" : "Tab");
            for (int32_t i = 0; i < 5; ++i)
                EXPECT_EQ(fields[i]->children[0]->value, i == s.focused ? 1 : 0) << "field " << i;
        });
    }
    // From a field focused by a click, Tab goes on from there; the last
    // pressed gadget does not pull the focus back at the next poll.
    backend->click(FX + 10, FY + 8).type("\t").type("x").wait(50);
    runScript();
    EXPECT_EQ(gui->focusGadget, fields[2]);
    EXPECT_EQ(textFieldGetText(fields[2]), "x");
    EXPECT_EQ(textFieldGetText(fields[0]), "");
}
