#include "gadgets/scroll_bar.h"

#include <cstdint>

#include "gadgets/arrow_button.h"
#include "gadgets/event_pass.h"
#include "gadgets/gadget_state.h"
#include "gadgets/scroll_track.h"

namespace {

enum ScrollBarChild : int32_t { FirstArrow = 0, Track = 1, SecondArrow = 2 };
constexpr int32_t ArrowStep = 2;  // data word: how far one arrow step moves the value

// One arrow step from the value the scrollbar last saw; the track clamps it.
void stepTrack(Gadget* track, int32_t from, int32_t delta) {
    const int64_t v = int64_t{from} + delta;
    if (v < INT32_MIN || v > INT32_MAX) return;  // already at the 32-bit edge
    scrollTrackSetValue(track, static_cast<int32_t>(v));
}

int32_t scrollBarEvent(Gadget* g, int32_t event) {
    if (event < Press || event > ReleaseOutside) return 0;
    Gadget* track = g->children[Track];
    g->data[1] = g->data[0];
    forwardToPrivateGui(g, event);
    Gadget* fired = g->privateGui->firedGadget;
    if (fired) {
        g->data[0] = scrollTrackGetValue(track);
        if (fired == g->children[FirstArrow] || fired == g->children[SecondArrow]) {
            const int32_t step = g->data[ArrowStep];
            stepTrack(track, g->data[0], fired == g->children[FirstArrow] ? -step : step);
            g->data[0] = scrollTrackGetValue(track);
        }
    }
    if (g->data[0] == g->data[1]) return 0;
    redrawGadget(track);
    return 1;
}

}  // namespace

Gadget* createScrollBar(Gui* gui, int32_t x, int32_t y, int32_t length, int32_t min, int32_t max,
                        int32_t value, int32_t page, int32_t vertical) {
    Gadget* g = newGadget(gui);
    if (!g) return nullptr;
    g->x = x;
    g->y = y;
    g->width = vertical ? 15 : length;
    g->height = vertical ? length : 15;
    g->data[0] = value;
    g->data[ArrowStep] = 1;
    g->privateGui = createGui();
    if (!g->privateGui) {
        discardGadget(g);
        return nullptr;
    }
    Gui* inner = g->privateGui;
    if (vertical) {
        g->children[FirstArrow] = createArrowButton(inner, x, y, ArrowUp);
        g->children[Track] =
            createScrollTrack(inner, x, y + 16, g->height - 32, min, max, value, page, 1);
        g->children[SecondArrow] = createArrowButton(inner, x, y + g->height - 16, ArrowDown);
    } else {
        g->children[FirstArrow] = createArrowButton(inner, x, y, ArrowLeft);
        g->children[Track] =
            createScrollTrack(inner, x + 16, y, g->width - 32, min, max, value, page, 0);
        g->children[SecondArrow] = createArrowButton(inner, x + g->width - 16, y, ArrowRight);
    }
    // A scrollbar cannot work with a child missing; the private Gui frees the rest.
    if (!g->children[FirstArrow] || !g->children[Track] || !g->children[SecondArrow]) {
        discardGadget(g);
        return nullptr;
    }
    g->drawRoutine = noRoutine;  // the children draw themselves in the state walk
    g->eventRoutine = scrollBarEvent;
    g->refreshRoutine = noRoutine;
    return finishGadget(g);
}

int32_t scrollBarGetValue(Gadget* sb) {
    return sb ? scrollTrackGetValue(sb->children[Track]) : 0;
}

// Whoever moves the bar from the program (the wheel, a list showing its
// selection) knows the value it set; the bar remembers it too, so that the
// user's next action fires exactly when it moves the value. A stale data[0]
// would swallow a trough press landing on it.
void scrollBarSetValue(Gadget* sb, int32_t v) {
    if (!sb) return;
    scrollTrackSetValue(sb->children[Track], v);
    sb->data[0] = scrollTrackGetValue(sb->children[Track]);
    redrawGadget(sb->children[Track]);
}

void scrollBarSetRange(Gadget* sb, int32_t min, int32_t max) {
    if (!sb) return;
    scrollTrackSetRange(sb->children[Track], min, max, 0);
    sb->data[0] = scrollTrackGetValue(sb->children[Track]);
    redrawGadget(sb->children[Track]);
}

void scrollBarSetup(Gadget* sb, int32_t min, int32_t max, int32_t value, int32_t page) {
    if (!sb) return;
    scrollTrackSetRange(sb->children[Track], min, max, page);
    scrollTrackSetValue(sb->children[Track], value);
    sb->data[0] = scrollTrackGetValue(sb->children[Track]);
    redrawGadget(sb->children[Track]);
}

void scrollBarSetStep(Gadget* sb, int32_t step) {
    if (sb) sb->data[ArrowStep] = step > 1 ? step : 1;
}
