/*
 * Draws a round selector with its caption and keeps a group of them exclusive. Each gadget carries
 * its group links in its own data words, so there is no separate group object: members reach the
 * leader, the leader reaches the last member, and a chain of next links runs through them all.
 * Creation appends to that chain, and a release inside an option walks it from the leader to set
 * one value and clear the others. Drawing starts from the saved background, so a caption change
 * must go through the refresh routine, which measures and saves that background anew.
 */
#include "gadgets/option_button.h"

#include <climits>

#include "gadgets/gadget_state.h"
#include "gadgets/primitives.h"
#include "gadgets/theme.h"
#include "platform/draw.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

// A link is a pointer split over two 32-bit data words: low word, high word.
enum LinkSlot { LeaderSlot = 0, LastSlot = 1, NextSlot = 2 };
// Slots 0 to 2 hold the low words and slots 3 to 5 the high ones, so LastSlot uses data[1] and
// data[4].
constexpr int32_t kHighWordOffset = 3;

void storeLink(Gadget* g, LinkSlot slot, const Gadget* target) {
    const uint64_t bits = reinterpret_cast<uintptr_t>(target);
    g->data[slot] = static_cast<int32_t>(static_cast<uint32_t>(bits));
    g->data[slot + kHighWordOffset] = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
}

Gadget* loadLink(const Gadget* g, LinkSlot slot) {
    // The cast to uint32_t stops sign extension: a low word with its top bit set would otherwise
    // fill the high half with ones.
    const uint64_t low = static_cast<uint32_t>(g->data[slot]);
    const uint64_t high = static_cast<uint32_t>(g->data[slot + kHighWordOffset]);
    return reinterpret_cast<Gadget*>(static_cast<uintptr_t>(low | (high << 32)));
}

int32_t optionWidth(const std::string& caption) {
    // The 20 pixels are the text's offset from the left edge. A two-character caption gives 36.
    const int64_t w = 8 * static_cast<int64_t>(caption.size()) + 20;
    return w > INT32_MAX ? INT32_MAX : static_cast<int32_t>(w);
}

void drawOption(Gadget* g) {
    lockScreen();
    // The ring and text have no face of their own, so every look starts from
    // what lay behind the gadget.
    restoreBackground(g);
    if (g->state != Hidden) {
        const int32_t textOffset = (g->height - cellHeight) / 2;
        // Centres the 12-pixel ring: height 16 gives offset 2. The knob sits 2 pixels further in.
        const int32_t ringOffset = (g->height - 12) / 2;
        drawRoundOutline(g->x + ringOffset, g->y + ringOffset);
        if (g->value != 0) drawRoundKnob(g->x + ringOffset + 2, g->y + ringOffset + 2);
        drawText(screen(), g->x + 20, g->y + textOffset, g->caption, optionTextColour);
        if (g->state == Disabled) veilGadget(g);
    }
    unlockScreen();
}

int32_t optionEvent(Gadget* g, int32_t event) {
    if (event != ReleaseInside) return 0;
    // The walk starts at the leader, so it reaches every member whichever one was clicked.
    for (Gadget* m = optionGroupLeader(g); m; m = optionNextInGroup(m))
        setGadgetValue(m, m == g ? 1 : 0);
    return 1;
}

void refreshOption(Gadget* g) {
    lockScreen();
    // The old look must be wiped while the old width and background still exist; otherwise the new
    // background would contain the old caption.
    restoreBackground(g);
    destroyImage(g->background);
    g->width = optionWidth(g->caption);
    g->background = createImage(g->width, g->height);
    if (g->background)
        copyRectangle(screen(), g->x, g->y, g->x + g->width - 1, g->y + g->height - 1,
                      g->background);
    drawOption(g);
    unlockScreen();
}

bool isGroupLeader(const Gadget* g) {
    // drawRoutine is tested first because other gadgets use data[0] for their own values, such as
    // a column count.
    return g && g->drawRoutine == drawOption && loadLink(g, LeaderSlot) == g;
}

}  // namespace

Gadget* optionGroupLeader(const Gadget* option) {
    return option ? loadLink(option, LeaderSlot) : nullptr;
}
Gadget* optionGroupLast(const Gadget* option) {
    return option ? loadLink(option, LastSlot) : nullptr;
}
Gadget* optionNextInGroup(const Gadget* option) {
    return option ? loadLink(option, NextSlot) : nullptr;
}

Gadget* createOptionButton(Gui* gui, int32_t x, int32_t y, int32_t initialValue,
                           const std::string& caption, Gadget* group) {
    Gadget* g = newGadget(gui);
    if (!g) return nullptr;
    g->value = initialValue;
    g->x = x;
    g->y = y;
    g->width = caption.empty() ? 16 : optionWidth(caption);
    g->height = cellHeight == 8 ? 12 : cellHeight;
    g->caption = caption;
    if (isGroupLeader(group)) {
        storeLink(g, LeaderSlot, group);
        // The old last member must be linked before the leader's LastSlot is overwritten. Adding B
        // to a lone leader A sets A's next to B, as A was its own last, and then A's last to B.
        storeLink(loadLink(group, LastSlot), NextSlot, g);
        storeLink(group, LastSlot, g);
    } else {
        // No group, or a group argument that leads none: a group of its own.
        storeLink(g, LeaderSlot, g);
        storeLink(g, LastSlot, g);
    }
    g->drawRoutine = drawOption;
    g->eventRoutine = optionEvent;
    g->refreshRoutine = refreshOption;
    return finishGadget(g);
}
