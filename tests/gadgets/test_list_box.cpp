// List view and list box: picking items with the pointer, scrolling with the
// scrollbar, refresh and select, and the look of rows, selection and veil.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "gadgets/event_pass.h"
#include "gadgets/gadget_state.h"
#include "gadgets/gui.h"
#include "gadgets/list_box.h"
#include "gadgets/scroll_bar.h"
#include "gadgets/theme.h"
#include "platform/backend_script.h"
#include "platform/draw.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "tests/gadgets/widget_screen.h"

// The toolkit allocates its records with nothrow new; a test can make the
// n-th such allocation fail (0: none fails).
namespace {
int64_t nothrowCalls = 0;
int64_t failNothrowAt = 0;
void* countedNew(std::size_t size, bool array) {
    if (failNothrowAt > 0 && ++nothrowCalls == failNothrowAt) return nullptr;
    try {
        return array ? ::operator new[](size) : ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
}  // namespace
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedNew(size, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedNew(size, true);
}

namespace {

// The list box of most tests: 10 columns by 10 rows at (50, 60). Its view is
// 86 x 166; item row i starts at y 63 + 16 i with its text at x 53. The
// scrollbar stands at x 136: up arrow y 60..75, track 76..209, down arrow 210..225.
constexpr int32_t X = 50, Y = 60;
constexpr int32_t rowY(int32_t i) { return Y + 3 + 16 * i; }
constexpr int32_t UpArrowY = 65, DownArrowY = 215, BarX = 142;

class ListBox : public WidgetScreen {
protected:
    // A shown list box holding items, refreshed as its owner does after filling.
    Gadget* makeList(const std::vector<std::string>& items, int32_t cols = 10, int32_t rows = 10) {
        Gadget* lb = createListBox(gui, X, Y, cols, rows);
        if (!lb) return nullptr;
        gadgetClearText(lb);
        for (size_t i = 0; i < items.size(); ++i) {
            if (i == 0) gadgetSetLine(lb, 1, items[0]);
            else gadgetAppendLine(lb, items[i]);
        }
        refreshGadget(lb);
        showGadget(lb);
        return lb;
    }
};

std::vector<std::string> numbered(int32_t n) {
    std::vector<std::string> items;
    for (int32_t i = 1; i <= n; ++i) items.push_back("item " + std::to_string(i));
    return items;
}

// Every glyph pixel of text at (x, y) shows colour and no other pixel of its
// cells does, so text one pixel off, or another item, fails.
::testing::AssertionResult textAt(int32_t x, int32_t y, const std::string& text,
                                  uint32_t colour) {
    int wrong = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = builtinGlyph(cellHeight, static_cast<uint8_t>(text[i]));
        if (!rows) return ::testing::AssertionFailure() << "no built-in glyphs";
        for (int32_t r = 0; r < cellHeight; ++r)
            for (int32_t b = 0; b < 8; ++b) {
                const bool ink = (rows[r] >> (7 - b)) & 1;
                if (ink != (rgb(x + 8 * static_cast<int32_t>(i) + b, y + r) == colour)) ++wrong;
            }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels of \"" << text << "\" wrong";
}

int32_t firstLine(Gadget* lb) { return lb->children[0]->data[2]; }

// The rows whose left edge shows the selected row's face (pressed light edge).
std::vector<int32_t> highlightedRows() {
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < 10; ++i)
        if (rgb(X + 1, rowY(i)) == 0x97A0C0u) rows.push_back(i);
    return rows;
}

TEST_F(ListBox, ThirtyItemsInTenRowsScrollFromOneToTwentyOne) {
    Gadget* lb = makeList(numbered(30));
    ASSERT_NE(lb, nullptr);
    Gadget* sb = lb->children[1];
    Gadget* track = sb->children[1];
    EXPECT_EQ(track->data[0], 1);
    EXPECT_EQ(track->data[1], 30);
    EXPECT_EQ(track->data[7], 10);
    EXPECT_EQ(track->data[8], 20);
    EXPECT_EQ(scrollBarGetValue(sb), 1);
    std::vector<int32_t> seen;
    bool bottomShown = false, downAtEndIsInert = false;
    // Drag the thumb far below the bar, then step down once more at the end.
    backend->move(BarX, 80).press().move(BarX, 500).release().wait(5).call([&] {
            seen.push_back(scrollBarGetValue(sb));
            seen.push_back(firstLine(lb));
            bottomShown = textAt(53, rowY(9), "item 30", 0) && textAt(53, rowY(0), "item 21", 0);
        })
        .click(BarX, DownArrowY).wait(5).call([&] { downAtEndIsInert = scrollBarGetValue(sb) == 21; })
        .move(BarX, 180).press().move(BarX, 0).release().wait(20);  // the thumb, now at 165..208
    EXPECT_TRUE(runScript().empty()) << "scrolling never fires the list box";
    EXPECT_EQ(seen, (std::vector<int32_t>{21, 21}));
    EXPECT_TRUE(bottomShown);
    EXPECT_TRUE(downAtEndIsInert);
    EXPECT_EQ(scrollBarGetValue(sb), 1);
    EXPECT_EQ(firstLine(lb), 1);
    EXPECT_TRUE(textAt(53, rowY(0), "item 1", 0));
}

// Three rows a notch, as far as the scrollbar goes, both ways; the thumb
// follows, nothing fires, and the wheel outside the box does nothing to it.
TEST_F(ListBox, TheWheelScrollsThreeRowsANotch) {
    Gadget* lb = makeList(numbered(30));
    ASSERT_NE(lb, nullptr);
    Gadget* sb = lb->children[1];
    struct Step {
        int32_t x, notches, first;
    };
    const Step steps[] = {{60, 1, 4}, {60, 2, 10}, {BarX, 1, 13}, {60, 5, 21},
                          {60, -1, 18}, {300, -1, 18}, {60, -9, 1}};
    for (const Step& st : steps) {
        backend->move(st.x, 100).wheel(st.notches).wait(5).call([&, st] {
            EXPECT_EQ(firstLine(lb), st.first) << st.notches << " at x " << st.x;
            EXPECT_EQ(scrollBarGetValue(sb), st.first);
            EXPECT_TRUE(textAt(53, rowY(0), "item " + std::to_string(st.first), 0));
        });
    }
    EXPECT_TRUE(runScript().empty());
}

// After the wheel moved the bar, a trough press is seen even when it lands
// on the value the bar had before the wheel: the view follows the thumb.
TEST_F(ListBox, TroughPressAfterTheWheelMovesTheView) {
    // 30 items, 10 rows: values 1..21, the thumb 44 long in a track from y 76.
    constexpr int32_t AboveThumb = 78, BelowThumb = 205;
    struct Step {
        int32_t notches, troughY;  // wheel notches over the items, else a trough press at y
    };
    const struct { const char* what; std::vector<Step> steps; int32_t first; } rows[] = {
        {"a notch down, the trough above the thumb", {{1, 0}, {0, AboveThumb}}, 1},
        {"the trough below, back up by the wheel, the trough below",
         {{0, BelowThumb}, {-4, 0}, {0, BelowThumb}}, 11},
        {"down by the wheel, back, the trough below", {{2, 0}, {-2, 0}, {0, BelowThumb}}, 11},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fresh();
        Gadget* lb = makeList(numbered(30));
        ASSERT_NE(lb, nullptr);
        for (const Step& st : r.steps) {
            if (st.notches != 0)
                backend->move(60, 100).wheel(st.notches);
            else
                backend->click(BarX, st.troughY);
        }
        backend->wait(5).call([&] {
            EXPECT_EQ(firstLine(lb), r.first);
            EXPECT_EQ(scrollBarGetValue(lb->children[1]), r.first);
            EXPECT_TRUE(textAt(53, rowY(0), "item " + std::to_string(r.first), 0));
        });
        EXPECT_TRUE(runScript().empty());
    }
}

// Two presses on an item within 500 ms and 4 pixels are a double click, the
// list refilled in between or not; a third press starts anew.
TEST_F(ListBox, DoubleClicksAreTwoNearPressesInHalfASecond) {
    Gadget* lb = makeList(numbered(5));
    ASSERT_NE(lb, nullptr);
    struct Click {
        int32_t wait, x, y;
        bool twice;  // the second click of a double click
    };
    const Click clicks[] = {
        {600, 60, rowY(1) + 4, false}, {100, 63, rowY(1) + 8, true},  {100, 63, rowY(1) + 8, false},
        {450, 64, rowY(1) + 6, true},  {600, 60, rowY(2) + 4, false}, {100, 60, rowY(3) + 4, false},
        {600, 60, rowY(0) + 4, false}, {520, 60, rowY(0) + 4, false},
    };
    std::vector<bool> seen;
    for (const Click& c : clicks) {
        backend->wait(c.wait).click(c.x, c.y).wait(5).call([&] { seen.push_back(listBoxDoubleClicked(lb)); });
    }
    // A press on the scrollbar between two clicks on an item breaks them up.
    backend->wait(600).click(60, rowY(4) + 4).click(BarX, DownArrowY).click(60, rowY(4) + 4);
    backend->wait(5).call([&] { seen.push_back(listBoxDoubleClicked(lb)); });
    runScript();
    std::vector<bool> expected;
    for (const Click& c : clicks) expected.push_back(c.twice);
    expected.push_back(false);
    EXPECT_EQ(seen, expected);
}

TEST_F(ListBox, PressesOnAShortListAndItsMargins) {
    Gadget* lb = makeList({"alpha", "beta", "gamma"});
    std::vector<int32_t> selected;
    auto look = [&] { selected.push_back(listBoxGetSelected(lb)); };
    // Below the last item; in the bottom margin; on the left border of row 0.
    backend->click(60, rowY(6) + 5).wait(5).call(look)
        .click(60, Y + 166 - 3).wait(5).call(look)
        .click(X, rowY(0) + 2).wait(5).call(look).wait(20);
    const std::vector<Gadget*> fired = runScript();
    EXPECT_EQ(selected, (std::vector<int32_t>{3, 3, 1}));
    EXPECT_EQ(fired, (std::vector<Gadget*>{lb, lb}));
    EXPECT_EQ(highlightedRows(), (std::vector<int32_t>{0}));
    EXPECT_EQ(gadgetGetLine(lb, listBoxGetSelected(lb)), "alpha");
    EXPECT_TRUE(textAt(53, rowY(0), "alpha", buttonTextColour));
}

TEST_F(ListBox, QuickTapsWithinOnePollIntervalStillWork) {
    Gadget* lb = makeList(numbered(30));
    // An item, then the scrollbar's down arrow, each pressed and released at once.
    backend->move(60, rowY(2) + 5).gap(0).press().release().gap(10)
        .move(BarX, DownArrowY).gap(0).press().release().gap(10).move(300, 300).wait(20);
    EXPECT_EQ(runScript(), (std::vector<Gadget*>{lb}));
    EXPECT_EQ(listBoxGetSelected(lb), 3);
    EXPECT_EQ(firstLine(lb), 2);
}

TEST_F(ListBox, AListWhoseFirstItemIsEmptyIgnoresPresses) {
    Gadget* lb = makeList({"", "beta", "gamma"});
    backend->click(60, rowY(1) + 5).click(60, rowY(0) + 5).wait(20);
    EXPECT_TRUE(runScript().empty());
    EXPECT_EQ(listBoxGetSelected(lb), 0);
    EXPECT_TRUE(highlightedRows().empty());
}

TEST_F(ListBox, PressAndDragSelectsOnlyTheFirstItemAndFiresOnce) {
    Gadget* lb = makeList(numbered(8));
    backend->move(60, rowY(1) + 5).press().move(60, rowY(4) + 5).move(60, rowY(6) + 5)
        .wait(100).release().wait(20);
    EXPECT_EQ(runScript(), (std::vector<Gadget*>{lb}));
    EXPECT_EQ(listBoxGetSelected(lb), 2);
    EXPECT_EQ(highlightedRows(), (std::vector<int32_t>{1}));
}

TEST_F(ListBox, ScrollingKeepsTheSelectionAndItsHighlightFollows) {
    Gadget* lb = makeList(numbered(30));
    struct Seen { int32_t firstLine, selected; std::vector<int32_t> rows; };
    std::vector<Seen> seen;
    auto look = [&] { seen.push_back({firstLine(lb), listBoxGetSelected(lb), highlightedRows()}); };
    backend->click(60, rowY(1) + 5).wait(5).call(look)
        .click(BarX, DownArrowY).wait(5).call(look)
        .click(BarX, DownArrowY).wait(5).call(look)
        .click(BarX, UpArrowY).click(BarX, UpArrowY).wait(5).call(look).wait(20);
    EXPECT_EQ(runScript(), (std::vector<Gadget*>{lb}));
    ASSERT_EQ(seen.size(), 4u);
    const Seen expected[] = {{1, 2, {1}}, {2, 2, {0}}, {3, 2, {}}, {1, 2, {1}}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(seen[i].firstLine, expected[i].firstLine);
        EXPECT_EQ(seen[i].selected, expected[i].selected);
        EXPECT_EQ(seen[i].rows, expected[i].rows);
    }
    EXPECT_TRUE(textAt(53, rowY(0), "item 1", 0));
}

TEST_F(ListBox, ItemsAreCutAtColsCharacters) {
    // A 4-column view: 38 pixels wide, text cells x 53..84, inner field to 85.
    Gadget* v = createListView(gui, X, Y, 4, 3);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->width, 38);
    EXPECT_EQ(v->height, 54);
    gadgetSetLine(v, 1, std::string(6, '\xDB'));  // full blocks
    gadgetAppendLine(v, "ab");
    showGadget(v);
    EXPECT_TRUE(textAt(53, rowY(0), std::string(4, '\xDB'), 0));
    EXPECT_TRUE(textAt(53, rowY(1), "ab  ", 0));
    for (int32_t r = rowY(0); r < rowY(1); ++r) {
        EXPECT_EQ(rgb(85, r), 0xF4F4F4u) << "row " << r;
        EXPECT_EQ(rgb(86, r), 0xFFFFFFu) << "row " << r;  // field frame
        EXPECT_EQ(rgb(87, r), 0xFFFFFFu) << "row " << r;  // sunken border
        EXPECT_EQ(rgb(88, r), 0xC8C8C8u) << "row " << r;  // window, untouched
    }
}

TEST_F(ListBox, RefreshAndSelect) {
    Gadget* lb = makeList(numbered(30));
    Gadget* sb = lb->children[1];
    struct Case { int32_t n, selected, firstLine; };
    const Case cases[] = {{5, 5, 5}, {99, 30, 21}, {25, 25, 21}, {-3, 0, 1}, {0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("select " + std::to_string(c.n));
        listBoxSelect(lb, c.n);
        EXPECT_EQ(listBoxGetSelected(lb), c.selected);
        EXPECT_EQ(firstLine(lb), c.firstLine);
        EXPECT_EQ(scrollBarGetValue(sb), c.firstLine);
        EXPECT_TRUE(textAt(53, rowY(0), "item " + std::to_string(c.firstLine), 0));
    }
    listBoxSelect(lb, 24);
    gadgetAppendLine(lb, "item 31");
    refreshGadget(lb);
    EXPECT_EQ(listBoxGetSelected(lb), 0);
    EXPECT_EQ(firstLine(lb), 1);
    EXPECT_EQ(scrollBarGetValue(sb), 1);
    EXPECT_EQ(sb->children[1]->data[1], 31);
    EXPECT_TRUE(highlightedRows().empty());
    EXPECT_TRUE(textAt(53, rowY(0), "item 1", 0));
}

TEST_F(ListBox, LookActiveAndDisabled) {
    Gadget* wide = createListBox(gui, 100, 300, 46, 11);  // the file dialog's list
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->width, 389);
    EXPECT_EQ(wide->height, 182);

    Gadget* lb = createListBox(gui, X, Y, 10, 10);
    ASSERT_NE(lb, nullptr);
    EXPECT_EQ(lb->width, 101);
    EXPECT_EQ(lb->height, 166);
    EXPECT_EQ(rgb(X, Y), 0xC8C8C8u) << "created hidden";
    gadgetSetLine(lb, 1, "alpha");
    refreshGadget(lb);
    showGadget(lb);
    EXPECT_EQ(rgb(X, Y), 0x484848u);          // sunken border
    EXPECT_EQ(rgb(X + 85, Y + 165), 0xFFFFFFu);
    EXPECT_EQ(rgb(X + 1, Y + 1), 0xE4E4E4u);  // field frame, dark side
    EXPECT_EQ(rgb(X + 84, Y + 164), 0xFFFFFFu);
    EXPECT_EQ(rgb(X + 2, Y + 2), 0xF4F4F4u);  // field
    EXPECT_TRUE(textAt(53, rowY(0), "alpha", fieldTextColour));
    EXPECT_EQ(rgb(136, 60), 0x484848u);       // the scrollbar's up arrow
    EXPECT_EQ(rgb(136, 76), 0x484848u);       // and its track

    disableGadget(lb);
    EXPECT_EQ(rgb(X + 2, Y + 2), 0xD3D3D3u);  // 244 + floor(-44 * 192 / 256)
    EXPECT_TRUE(textAt(53, rowY(0), "alpha", 0x969696u));
    EXPECT_EQ(rgb(136, 60), 0xA8A8A8u);
    backend->click(60, rowY(0) + 5).wait(20);
    EXPECT_TRUE(runScript().empty());
    EXPECT_EQ(listBoxGetSelected(lb), 0);

    hideGadget(lb);
    EXPECT_EQ(rgb(X, Y), 0xC8C8C8u);
    EXPECT_EQ(rgb(X + 2, Y + 2), 0xC8C8C8u);
    EXPECT_EQ(rgb(136, 76), 0xC8C8C8u);
}

TEST_F(ListBox, FailedAllocationsGiveNullAndRegisterNothing) {
    // Fail each allocation of the box in turn: its record, private Gui, the view
    // and its buffer, the scrollbar with its Gui and children. A missing image
    // only leaves that gadget without background; any other failure must give
    // null with nothing added (and, in the sanitizer build, nothing leaked).
    int32_t nulls = 0;
    for (int64_t k = 1; k < 200; ++k) {
        Gadget* before = gui->lastGadget;
        nothrowCalls = 0;
        failNothrowAt = k;
        Gadget* lb = createListBox(gui, X, Y, 10, 10);
        const bool injected = nothrowCalls >= k;
        failNothrowAt = 0;
        if (!injected) {
            EXPECT_NE(lb, nullptr);
            break;
        }
        if (!lb) {
            ++nulls;
            EXPECT_EQ(gui->lastGadget, before) << "allocation " << k;
        }
    }
    EXPECT_GE(nulls, 9);
}

}  // namespace
