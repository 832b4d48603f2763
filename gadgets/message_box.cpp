// The modal message box: measuring, drawing, its button row and its loop.
#include "gadgets/message_box.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include "gadgets/button.h"
#include "gadgets/event_pass.h"
#include "gadgets/gadget_state.h"
#include "gadgets/gui.h"
#include "gadgets/primitives.h"
#include "gadgets/screen_area.h"
#include "gadgets/text_buffer.h"
#include "gadgets/theme.h"
#include "platform/draw.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

// Three buttons and the four margins around them need 3 x 100 + 4 x 10 = 340 pixels, the least
// width of the box whichever row it shows.
constexpr int32_t kButtonWidth = 100, kButtonHeight = 20, kMargin = 10;

struct ButtonSpec {
    const char* caption;
    int32_t result;
};

// The first count entries of buttons are filled and the rest have a null caption, so loops must
// stop at count.
struct ButtonRow {
    int32_t count;
    ButtonSpec buttons[3];
};

// Indexed by the button code 1..6; left to right.
constexpr ButtonRow kRows[7] = {
    {0, {}},
    {1, {{"OK", ResultOk}}},
    {2, {{"Yes", ResultYes}, {"No", ResultNo}}},
    {3, {{"Cancel", ResultCancel}, {"Retry", ResultRetry}, {"Ignore", ResultIgnore}}},
    {2, {{"Yes", ResultYes}, {"Cancel", ResultCancel}}},
    {2, {{"Retry", ResultRetry}, {"Cancel", ResultCancel}}},
    {3, {{"Yes", ResultYes}, {"No", ResultNo}, {"Cancel", ResultCancel}}},
};

// The button the last pass answered with: the one clicked; Enter is the
// first button, Esc the last. -1 for none.
int32_t answeredButton(const Gui* gui, Gadget* const* made, int32_t count) {
    // Clicks are looked at before keys, so a pass that brings both answers with the clicked
    // button.
    for (int32_t k = 0; k < count; ++k)
        if (gui->firedGadget == made[k]) return k;
    // A key counts only with keyPrefix 0. In a one-button row both keys answer 0, since count - 1
    // is 0 as well.
    if (gui->keyPrefix == 0 && gui->keyCode == kKeyEnter) return 0;
    if (gui->keyPrefix == 0 && gui->keyCode == kKeyEscape) return count - 1;
    return -1;
}

}  // namespace

int32_t messageBox(int32_t x, int32_t y, const std::string& message, const std::string& title,
                   int32_t buttons) {
    // The clamp must come before kRows is indexed; it also keeps the empty row 0 out of use.
    buttons = std::clamp(buttons, 1, 6);
    if (!screen()) return NotShown;

    TextBuffer lines;
    try {
        initTextBuffer(&lines);
        setText(&lines, message, "|");
    } catch (const std::bad_alloc&) {
        freeTextBuffer(&lines);
        return NotShown;
    }
    // Sizes are worked out in 64 bits, so a huge message is turned away below instead of wrapping
    // to a small or negative size.
    const int64_t n = lineCount(&lines), m = longestLineLength(&lines);
    const int64_t w64 = std::max<int64_t>(m * 8 + 16, 3 * kButtonWidth + 4 * kMargin);
    // With cellHeight 16 and two lines this is 3 x 16 + 40 + 20 + 2 = 110.
    const int64_t h64 = (n + 1) * int64_t{cellHeight} + 2 * kButtonHeight + 2 * kMargin + 2;
    if (w64 > std::numeric_limits<int32_t>::max() || h64 > std::numeric_limits<int32_t>::max()) {
        freeTextBuffer(&lines);
        return NotShown;
    }
    const int32_t w = int32_t(w64), h = int32_t(h64);

    // The pixels are saved before the first stroke; a copy taken later would hold the box itself.
    Image* saved = saveScreenArea(x, y, w, h);
    if (!saved) {
        freeTextBuffer(&lines);
        return NotShown;
    }

    lockScreen();
    drawButtonFace(x, y, w, h, 0);
    drawText(screen(), x + 5, y + 3, title, textColour);
    fillBox(x + 2, y + 20, w - 4, h - 22, windowColour);
    drawButtonBorder(x + 2, y + 20, w - 4, h - 22, 1);
    int32_t i = 0;
    // Text starts half a cell below the panel's top. With cellHeight 16, two lines fill y + 28 to
    // y + 59, and the buttons start at y + 80.
    for (const TextLine* line = lines.headLine; line; line = line->next, ++i)
        drawText(screen(), x + 8, y + 20 + cellHeight / 2 + i * cellHeight, line->text,
                 textColour);
    unlockScreen();

    int32_t result = NotShown;
    const ButtonRow& row = kRows[buttons];
    Gadget* made[3] = {};
    Gui* gui = createGui();
    bool complete = gui != nullptr;
    for (int32_t k = 0; complete && k < row.count; ++k) {
        // With w = 340 and two buttons, slots 2 and 1 put them at x + 120 and x + 230, so the last
        // one ends one margin short of the right edge.
        const int32_t slot = row.count - k;  // slots count from the right
        made[k] = createButton(gui, x + w - slot * (kButtonWidth + kMargin),
                               y + h - kMargin - kButtonHeight, kButtonWidth, kButtonHeight,
                               row.buttons[k].caption);
        complete = made[k] != nullptr;
    }
    // Without every button the box could never be answered.
    if (complete) {
        if (row.count == 1)
            showGadget(made[0]);
        else
            showGadgets(made[0], made[row.count - 1]);
        holdBackButtons();  // a box opened by a press is not answered by its release
        while (!gui->quitRequested) {
            eventPass(gui, 1, 0);
            const int32_t k = answeredButton(gui, made, row.count);
            if (k >= 0) {
                // The row's table turns the button's position into its result code; quitRequested
                // then ends the loop after this pass.
                result = row.buttons[k].result;
                gui->quitRequested = 1;
            }
        }
    }

    // Success and failure both come through here. If the Gui or a button could not be made, result
    // is still NotShown and the panel already drawn is covered by the saved pixels.
    destroyGui(gui);
    restoreScreenArea(saved, x, y);
    destroyImage(saved);
    freeTextBuffer(&lines);
    return result;
}
