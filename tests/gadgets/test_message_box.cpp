// The modal message box: its size from the message, its look, the button row
// of every code, answers by click, Enter and Esc, and the screen put back afterwards.
#include "gadgets/message_box.h"

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/input.h"
#include "tests/gadgets/widget_screen.h"

namespace {

class MessageBoxTest : public WidgetScreen {
protected:
    // A screen where neighbouring pixels differ in every byte, with mask-coloured
    // pixels (with and without alpha) among them, so a restore that skips,
    // blends or shifts anything shows.
    void paintPattern() {
        Image* s = screen();
        for (int32_t y = 0; y < s->height; ++y)
            for (int32_t x = 0; x < s->width; ++x) {
                uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ uint32_t(x * y);
                if ((x + y) % 37 == 0) v = kMaskColour;
                if ((x * 3 + y) % 41 == 0) v = kMaskRgb;
                setPixel(s, x, y, v);
            }
    }
};

constexpr uint32_t kFaceLight = 0xFFFFFF, kFaceDark = 0x8F8FBF;  // maker theme
constexpr uint32_t kOutline = 0x484848, kWindow = 0xC8C8C8;

TEST_F(MessageBoxTest, MakerErrorBoxLooksAndAnswersOk) {
    paintPattern();
    const std::vector<uint32_t> before = snapshot();
    auto was = [&](int32_t x, int32_t y) { return before[size_t(y) * 600 + size_t(x)] & 0xFFFFFFu; };
    bool looked = false;
    backend->call([&] {
        looked = true;
        // 340 x 94: the face's lit left and top edges and dark right and bottom
        // edges, and the untouched screen right outside them.
        EXPECT_EQ(rgb(100, 150), kFaceLight);
        EXPECT_EQ(rgb(99, 150), was(99, 150));
        EXPECT_EQ(rgb(300, 100), kFaceLight);
        EXPECT_EQ(rgb(300, 99), was(300, 99));
        EXPECT_EQ(rgb(439, 150), kFaceDark);
        EXPECT_EQ(rgb(440, 150), was(440, 150));
        EXPECT_EQ(rgb(300, 193), kFaceDark);
        EXPECT_EQ(rgb(300, 194), was(300, 194));
        EXPECT_TRUE(textAt(105, 103, "Error", 0x000000));
        // The sunken inner panel from (102, 120), 336 x 72.
        EXPECT_EQ(rgb(102, 120), kOutline);
        EXPECT_EQ(rgb(103, 121), kWindow);
        EXPECT_EQ(rgb(437, 191), 0xFFFFFFu);
        EXPECT_TRUE(textAt(108, 128, "File not opened", 0x000000));
        // "OK" at (330, 164), 100 x 20, its caption centred.
        EXPECT_EQ(rgb(330, 164), kOutline);
        EXPECT_EQ(rgb(429, 183), kOutline);
        EXPECT_EQ(rgb(329, 164), kWindow);
        EXPECT_EQ(rgb(430, 183), kWindow);
        EXPECT_TRUE(textAt(372, 166, "OK", 0x000000));
    });
    backend->click(380, 174);
    EXPECT_EQ(messageBox(100, 100, "File not opened", "Error", 1), ResultOk);
    EXPECT_TRUE(looked);
    EXPECT_EQ(snapshot(), before) << "the screen under the box is put back";
}

struct SizeCase {
    std::string message;
    std::vector<std::string> lines;
    int32_t width, height;
};

TEST_F(MessageBoxTest, SizeFollowsLinesAndLongestLine) {
    const std::string forty(40, 'w'), fortyOne(41, 'w');
    const std::vector<SizeCase> cases = {
        {"File not opened", {"File not opened"}, 340, 94},
        {"one|two|three", {"one", "two", "three"}, 340, 4 * 16 + 62},
        {"", {""}, 340, 2 * 16 + 62},
        {forty, {forty}, 340, 94},               // 8 x 40 + 16 = 336: the minimum holds
        {fortyOne, {fortyOne}, 8 * 41 + 16, 94},  // 344
        {"ab|" + fortyOne + "|", {"ab", fortyOne, ""}, 344, 4 * 16 + 62},
    };
    constexpr int32_t X = 60, Y = 80;
    for (const SizeCase& c : cases) {
        fresh();
        paintPattern();
        const std::vector<uint32_t> before = snapshot();
        const int32_t right = X + c.width - 1, bottom = Y + c.height - 1;
        backend->call([&] {
            SCOPED_TRACE("message \"" + c.message + "\"");
            EXPECT_EQ(rgb(right, Y + 30), kFaceDark);
            EXPECT_EQ(rgb(right + 1, Y + 30), before[size_t(Y + 30) * 600 + right + 1] & 0xFFFFFFu);
            EXPECT_EQ(rgb(X + 150, bottom), kFaceDark);
            EXPECT_EQ(rgb(X + 150, bottom + 1),
                      before[size_t(bottom + 1) * 600 + X + 150] & 0xFFFFFFu);
            for (size_t i = 0; i < c.lines.size(); ++i)
                EXPECT_TRUE(textAt(X + 8, Y + 28 + 16 * int32_t(i), c.lines[i], 0x000000))
                    << "line " << i + 1;
            // The only button sits 10 pixels from the right and bottom edges.
            EXPECT_EQ(rgb(right - 109, bottom - 29), kOutline);
            EXPECT_EQ(rgb(right - 10, bottom - 10), kOutline);
            EXPECT_EQ(rgb(right - 9, bottom - 10), kWindow);
        });
        backend->click(right - 60, bottom - 20);
        EXPECT_EQ(messageBox(X, Y, c.message, "Note", 1), ResultOk) << c.message;
        EXPECT_EQ(snapshot(), before) << c.message;
    }
}

struct RowCase {
    int32_t code;
    std::vector<std::string> captions;
    std::vector<int32_t> results;
};

TEST_F(MessageBoxTest, EveryButtonCodeShowsItsRowAndAnswersPerButton) {
    const std::vector<RowCase> cases = {
        {0, {"OK"}, {ResultOk}},
        {-7, {"OK"}, {ResultOk}},
        {1, {"OK"}, {ResultOk}},
        {2, {"Yes", "No"}, {ResultYes, ResultNo}},
        {3, {"Cancel", "Retry", "Ignore"}, {ResultCancel, ResultRetry, ResultIgnore}},
        {4, {"Yes", "Cancel"}, {ResultYes, ResultCancel}},
        {5, {"Retry", "Cancel"}, {ResultRetry, ResultCancel}},
        {6, {"Yes", "No", "Cancel"}, {ResultYes, ResultNo, ResultCancel}},
        {9, {"Yes", "No", "Cancel"}, {ResultYes, ResultNo, ResultCancel}},
    };
    constexpr int32_t X = 100, Y = 100, Top = 164;  // one-line box, 340 x 94
    for (const RowCase& c : cases) {
        const int32_t n = int32_t(c.captions.size());
        auto left = [&](int32_t i) { return X + 340 - (n - i) * 110; };  // slots from the right
        for (int32_t pick = 0; pick < n; ++pick) {
            fresh();
            backend->call([&] {
                SCOPED_TRACE("code " + std::to_string(c.code));
                for (int32_t i = 0; i < n; ++i) {
                    const int32_t len = int32_t(c.captions[i].size());
                    EXPECT_EQ(rgb(left(i), Top), kOutline) << c.captions[i];
                    EXPECT_TRUE(textAt(left(i) + (100 - 8 * len) / 2, Top + 2, c.captions[i],
                                       0x000000));
                }
                // Slots left of the row stay empty panel.
                for (int32_t slot = n + 1; slot <= 3; ++slot)
                    EXPECT_EQ(rgb(X + 340 - slot * 110, Top), kWindow) << "slot " << slot;
            });
            backend->click(left(pick) + 50, Top + 10);
            EXPECT_EQ(messageBox(X, Y, "Question", "Ask", c.code), c.results[pick])
                << "code " << c.code << ", button " << c.captions[pick];
        }
    }
}

TEST_F(MessageBoxTest, OnlyItsButtonsEndIt) {
    int32_t stillOpen = 0;
    auto boxShown = [&] {
        if (textAt(372, 166, "OK", 0x000000) && textAt(108, 128, "Sure?", 0x000000)) ++stillOpen;
    };
    // The close button, a click on the text and a press dragged off "OK" all
    // leave the box open; the click on "OK" ends it.
    backend->closeRequest().wait(100).call(boxShown);
    backend->click(150, 130).wait(50).call(boxShown);
    backend->move(380, 174).press().move(200, 174).release().wait(50).call(boxShown);
    backend->click(380, 174);
    EXPECT_EQ(messageBox(100, 100, "Sure?", "Error", 1), ResultOk);
    EXPECT_EQ(stillOpen, 3);
    EXPECT_EQ(gui->quitRequested, 0) << "the caller's Gui is not touched";
}

// Enter answers as the first button and Esc as the last, in every row;
// other keys leave the box open.
// A box opened while the button is still down (by the second press of a
// double click) treats that button as up until it is released: the release
// over "Yes" answers nothing, the next click does.
TEST_F(MessageBoxTest, AButtonHeldAsItOpensIsNotAPressInIt) {
    constexpr int32_t YesX = 230, NoX = 340, RowY = 174;  // "Yes", "No" of the box at (100, 100)
    struct Case {
        const char* name;
        bool heldAtOpen;
        int32_t result;
    };
    const Case cases[] = {
        {"held as it opens: the release answers nothing, No does", true, ResultNo},
        {"pressed in it: Yes", false, ResultYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        backend->move(YesX, RowY);
        if (c.heldAtOpen) {
            backend->press();
            sleepMilliseconds(20);
            int32_t x, y, buttons;
            pollPointer(x, y, buttons);
            ASSERT_EQ(buttons, kLeftButton);
            backend->release().wait(50).click(NoX, RowY);
        } else {
            backend->click(YesX, RowY);
        }
        EXPECT_EQ(messageBox(100, 100, "Question", "Ask", ButtonsYesNo), c.result);
        EXPECT_TRUE(backend->scriptDone());
    }
}

TEST_F(MessageBoxTest, EnterIsTheFirstButtonAndEscTheLast) {
    struct Case {
        int32_t code, enter, escape;
    };
    const Case cases[] = {
        {1, ResultOk, ResultOk},         {2, ResultYes, ResultNo},
        {3, ResultCancel, ResultIgnore}, {4, ResultYes, ResultCancel},
        {5, ResultRetry, ResultCancel},  {6, ResultYes, ResultCancel},
    };
    for (const Case& c : cases) {
        for (const char* key : {"\r", "\x1B"}) {
            fresh();
            paintPattern();
            const std::vector<uint32_t> before = snapshot();
            backend->type("a\t").key(kKeyDelete).type(key);
            EXPECT_EQ(messageBox(100, 100, "Question", "Ask", c.code),
                      key[0] == '\r' ? c.enter : c.escape)
                << "code " << c.code << (key[0] == '\r' ? ", Enter" : ", Esc");
            EXPECT_TRUE(backend->scriptDone()) << "the box ended before its last key";
            EXPECT_TRUE(snapshot() == before);
        }
    }
}

TEST_F(MessageBoxTest, BoxReachingOutOfTheWindowPutsBackWhatIsInside) {
    // The box is 340 x 94; each case leaves part of it outside the window and
    // clicks the leftmost button, which stays inside.
    struct Case {
        int32_t x, y, code, answer;
    };
    const std::vector<Case> cases = {
        {-50, -20, 1, ResultOk}, {100, -60, 1, ResultOk}, {400, 200, 3, ResultCancel}};
    for (const Case& c : cases) {
        fresh();
        paintPattern();
        const std::vector<uint32_t> before = snapshot();
        const int32_t n = c.code == 3 ? 3 : 1;
        backend->click(c.x + 340 - n * 110 + 50, c.y + 94 - 20);
        EXPECT_EQ(messageBox(c.x, c.y, "Off the edge", "Error", c.code), c.answer);
        EXPECT_EQ(snapshot(), before) << "corner (" << c.x << ", " << c.y << ")";
    }
}

}  // namespace
