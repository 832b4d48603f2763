// State operations carried to children, ranges, value/caption/redraw, and the
// text wrappers with and without a buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "gadgets/gadget_state.h"
#include "gadgets/gui.h"
#include "gadgets/text_buffer.h"
#include "platform/files.h"

namespace {

// What the routines saw: (gadget id, state at the time) for draws, and
// (id, -1) for refreshes.
std::vector<std::pair<int32_t, int32_t>> calls;

void recordDraw(Gadget* g) { calls.push_back({g->data[0], g->state}); }
void recordRefresh(Gadget* g) { calls.push_back({g->data[0], -1}); }

Gadget* makeRecorder(Gui* gui, int32_t id) {
    Gadget* g = newGadget(gui);
    g->data[0] = id;
    g->drawRoutine = recordDraw;
    g->refreshRoutine = recordRefresh;
    // No screen is open: the background stays null, which the ops never need.
    return finishGadget(g);
}

using Calls = std::vector<std::pair<int32_t, int32_t>>;

class GadgetState : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        gui = createGui();
    }
    void TearDown() override { destroyGui(gui); }
    Gui* gui = nullptr;
};

TEST_F(GadgetState, RestoreSwapsBetweenTheTwoLatestStates) {
    Gadget* g = makeRecorder(gui, 1);
    showGadget(g);
    disableGadget(g);
    EXPECT_EQ(g->state, Disabled);
    EXPECT_EQ(g->previousState, Active);
    restoreGadgetState(g);
    EXPECT_EQ(g->state, Active);
    EXPECT_EQ(g->previousState, Disabled);
    restoreGadgetState(g);
    EXPECT_EQ(g->state, Disabled);
    EXPECT_EQ(calls, (Calls{{1, Active}, {1, Disabled}, {1, Active}, {1, Disabled}}));

    // A previousState that is no state: nothing at all, not even a draw.
    calls.clear();
    g->previousState = 7;
    restoreGadgetState(g);
    EXPECT_EQ(g->state, Disabled);
    EXPECT_TRUE(calls.empty());
}

TEST_F(GadgetState, RangesStopAtLastOrAtTheTail) {
    Gadget* a = makeRecorder(gui, 1);
    Gadget* b = makeRecorder(gui, 2);
    Gadget* c = makeRecorder(gui, 3);
    Gadget* d = makeRecorder(gui, 4);
    Gui* other = createGui();
    Gadget* stranger = makeRecorder(other, 9);
    showGadget(stranger);
    calls.clear();

    showGadgets(b, b);
    EXPECT_EQ(calls, (Calls{{2, Active}}));
    EXPECT_EQ(a->state, Hidden);
    EXPECT_EQ(c->state, Hidden);

    calls.clear();
    disableGadgets(a, c);
    EXPECT_EQ(calls, (Calls{{1, Disabled}, {2, Disabled}, {3, Disabled}}));
    EXPECT_EQ(d->state, Hidden);

    calls.clear();
    showGadgets(c, a);  // last before first: runs to the tail
    EXPECT_EQ(calls, (Calls{{3, Active}, {4, Active}}));

    calls.clear();
    hideGadgets(a, stranger);  // last in another list: runs to the tail
    EXPECT_EQ(calls, (Calls{{1, Hidden}, {2, Hidden}, {3, Hidden}, {4, Hidden}}));
    EXPECT_EQ(stranger->state, Active);

    calls.clear();
    restoreGadgetStates(a, d);  // a, b back to Disabled; c, d back to Active
    EXPECT_EQ(calls, (Calls{{1, Disabled}, {2, Disabled}, {3, Active}, {4, Active}}));
    destroyGui(other);
}

TEST_F(GadgetState, ChildrenFollowTheirParentWhichDrawsFirst) {
    Gadget* parent = makeRecorder(gui, 1);
    parent->privateGui = createGui();
    Gadget* first = makeRecorder(parent->privateGui, 2);
    Gadget* loose = makeRecorder(parent->privateGui, 3);  // in the list, not a child
    Gadget* last = makeRecorder(parent->privateGui, 4);
    first->privateGui = createGui();
    Gadget* grandchild = makeRecorder(first->privateGui, 5);
    first->children[0] = grandchild;
    parent->children[0] = first;
    parent->children[5] = last;  // gaps are skipped

    showGadget(parent);
    EXPECT_EQ(calls, (Calls{{1, Active}, {2, Active}, {5, Active}, {4, Active}}));
    EXPECT_EQ(loose->state, Hidden);

    disableGadget(first);  // a child changed on its own...
    calls.clear();
    hideGadget(parent);  // ...still follows the parent, and keeps its own history
    EXPECT_EQ(calls, (Calls{{1, Hidden}, {2, Hidden}, {5, Hidden}, {4, Hidden}}));
    EXPECT_EQ(first->previousState, Disabled);
    EXPECT_EQ(last->previousState, Active);

    // Children are carried only through a private Gui.
    Gadget* lone = makeRecorder(gui, 6);
    lone->children[0] = makeRecorder(gui, 7);
    calls.clear();
    showGadget(lone);
    EXPECT_EQ(calls, (Calls{{6, Active}}));
}

TEST_F(GadgetState, ValueCaptionRedrawAndRefreshCallTheirRoutines) {
    Gadget* g = makeRecorder(gui, 1);
    setGadgetValue(g, 5);
    setGadgetValue(g, 5);  // unchanged value still redraws
    EXPECT_EQ(gadgetValue(g), 5);
    EXPECT_EQ(calls, (Calls{{1, Hidden}, {1, Hidden}}));

    calls.clear();
    setGadgetCaption(g, "Render");
    EXPECT_EQ(g->caption, "Render");
    redrawGadget(g);
    refreshGadget(g);
    EXPECT_EQ(calls, (Calls{{1, -1}, {1, Hidden}, {1, -1}}));
    EXPECT_EQ(g->state, Hidden);  // none of these touches the state
}

TEST_F(GadgetState, WrappersWithoutABufferAnswerZeroOrEmpty) {
    Gadget* button = makeRecorder(gui, 1);
    std::string text = "a\tb";
    TextLine* noLine = nullptr;
    const int32_t actions[] = {
        gadgetInsertAtCursor(button, "x"),
        gadgetBackspace(button),
        gadgetDeleteAtCursor(button),
        gadgetSplitLineAtCursor(button),
        gadgetSetCursor(button, 1, 1),
        gadgetSetCursorLine(button, noLine, 1),
        gadgetCursorToTextStart(button),
        gadgetCursorToTextEnd(button),
        gadgetCursorToLastLine(button),
        gadgetCursorUp(button),
        gadgetCursorDown(button),
        gadgetCursorLeft(button),
        gadgetCursorRight(button),
        gadgetCursorToLineStart(button),
        gadgetCursorToLineEnd(button),
        gadgetLoadTextFile(button, "whatever.txt", "\r\n"),
        gadgetSetText(button, text, "|"),
        gadgetSaveTextFile(button, "never-written.txt", "\r\n"),
        gadgetSetLine(button, 1, "x"),
        gadgetSetLineText(button, noLine, "x"),
        gadgetAppendLine(button, "x"),
        gadgetClearText(button),
    };
    for (size_t i = 0; i < std::size(actions); ++i) EXPECT_EQ(actions[i], 0) << "action " << i;
    EXPECT_EQ(text, "a\tb");  // nothing touched the caller's string
    EXPECT_FALSE(fileReadable("never-written.txt"));

    const int32_t queries[] = {gadgetCursorLineNumber(button), gadgetCursorColumn(button),
                               gadgetLineCount(button), gadgetLineNumberOf(button, noLine),
                               gadgetLongestLineLength(button)};
    for (size_t i = 0; i < std::size(queries); ++i) EXPECT_EQ(queries[i], 0) << "query " << i;
    EXPECT_EQ(gadgetFindLine(button, 1), nullptr);
    EXPECT_EQ(gadgetGetText(button, "|"), "");
    EXPECT_EQ(gadgetGetLine(button, 1), "");
    EXPECT_EQ(gadgetLineText(button, noLine), "");
    EXPECT_EQ(gadgetTextBuffer(button), nullptr);
    EXPECT_TRUE(calls.empty());  // wrappers never redraw
}

TEST_F(GadgetState, WrappersReachOwnOrLentBufferWithArgumentsInPlace) {
    Gadget* list = makeRecorder(gui, 1);
    list->privateGui = createGui();
    Gadget* inner = makeRecorder(list->privateGui, 2);
    inner->text = new TextBuffer;
    initTextBuffer(inner->text);
    list->sharedText = inner->text;  // lent, as a list box lends its inner list's

    EXPECT_EQ(gadgetTextBuffer(list), inner->text);
    EXPECT_EQ(gadgetClearText(list), 1);
    EXPECT_EQ(gadgetSetLine(list, 1, "first"), 1);
    EXPECT_EQ(gadgetAppendLine(list, "second"), 1);
    EXPECT_EQ(gadgetLineCount(list), 2);
    EXPECT_EQ(gadgetGetLine(inner, 2), "second");
    EXPECT_EQ(gadgetLineText(list, gadgetFindLine(list, 1)), "first");
    EXPECT_EQ(gadgetSetCursor(list, 2, 4), 1);
    EXPECT_EQ(gadgetCursorLineNumber(list), 2);
    EXPECT_EQ(gadgetCursorColumn(list), 4);

    // setText by reference expands the caller's tabs too; the separator is
    // the third argument.
    std::string text = "a\tb|c";
    EXPECT_EQ(gadgetSetText(list, text, "|"), 1);
    EXPECT_EQ(text, "a b|c");
    EXPECT_EQ(gadgetGetText(list, "+"), "a b+c");

    // Own buffer wins over a lent one; file name and separator in place.
    list->text = new TextBuffer;
    initTextBuffer(list->text);
    EXPECT_EQ(gadgetSetText(list, std::string("x;y"), ";"), 1);
    EXPECT_EQ(gadgetSaveTextFile(list, "wrapper_roundtrip.txt", "\r\n"), 1);
    EXPECT_EQ(gadgetLoadTextFile(inner, "wrapper_roundtrip.txt", "\r\n"), 1);
    std::remove("wrapper_roundtrip.txt");
    EXPECT_EQ(gadgetGetText(inner, "|"), "x|y");
    EXPECT_TRUE(calls.empty());
}

}  // namespace
