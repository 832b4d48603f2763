/*
 * Builds auto-repeating arrow buttons in two sizes from one shared factory, drawing body and event
 * routine. Each created gadget carries its direction and repeat phase in its data slots, so the
 * routines need nothing but the gadget pointer. The event pass calls arrowEvent, whose return of 1
 * makes the arrow the fired gadget for that poll. Repeats are timed only when a poll delivers
 * HoldInside, so they depend on the loop continuing to poll while the button is down.
 */
#include "gadgets/arrow_button.h"

#include "gadgets/gadget_state.h"
#include "gadgets/primitives.h"
#include "gadgets/theme.h"
#include "platform/clock.h"
#include "platform/screen.h"

namespace {

// Only one arrow can be held at a time, so one timestamp serves them all.
double lastRepeat = 0.0;

constexpr double kFirstRepeat = 0.8;   // seconds from the first hold sample
constexpr double kRepeatPeriod = 0.05; // then 20 steps per second

// Border, face and triangle; the pressed triangle moves one pixel its own way.
void drawArrowLook(Gadget* g, int32_t size, int32_t along, int32_t across) {
    lockScreen();
    if (g->state == Hidden) {
        restoreBackground(g);
    } else if (g->width > 0 && g->height > 0) {
        const int32_t pressed = g->value == 1 ? 1 : 0;
        const int32_t p = g->value != 0 ? 1 : 0;
        drawButtonBorder(g->x, g->y, g->width, g->height, pressed);
        drawButtonFace(g->x + 1, g->y + 1, g->width - 2, g->height - 2, pressed);
        const int32_t dir = g->data[0];
        int32_t tx = g->x, ty = g->y;
        // along is the offset on the pointing axis, across the one on the other: a standard left
        // arrow at x = 100 has tx = 105, or 104 when pressed.
        switch (dir) {
            case ArrowLeft: tx += along - p; ty += across; break;
            case ArrowRight: tx += along + p; ty += across; break;
            case ArrowUp: tx += across; ty += along - p; break;
            case ArrowDown: tx += across; ty += along + p; break;
            default: break;
        }
        drawTriangle(tx, ty, size, dir, arrowColour);
        if (g->state == Disabled) veilGadget(g);
    }
    unlockScreen();
}

void drawArrow(Gadget* g) { drawArrowLook(g, 4, 5, 3); }
void drawSmallArrow(Gadget* g) { drawArrowLook(g, 2, 3, 2); }

int32_t arrowEvent(Gadget* g, int32_t event) {
    switch (event) {
        case Press:
            setGadgetValue(g, 1);
            return 1;
        case HoldInside: {
            const double t = timerSeconds();
            // With the first hold sample at 10.0 s, steps come at 10.8 and 10.85. Restarting from
            // t means a late poll gives one step, not a burst to catch up.
            if (g->data[1] == 2 && t >= lastRepeat + kRepeatPeriod) {
                lastRepeat = t;
                return 1;
            }
            if (g->data[1] == 1 && t >= lastRepeat + kFirstRepeat) {
                lastRepeat = t;
                g->data[1] = 2;
                return 1;
            }
            if (g->data[1] == 0) {
                lastRepeat = t;
                g->data[1] = 1;
            }
            return 0;
        }
        case ReleaseInside:
        case ReleaseOutside:
            // The next press must wait the full first delay again. Returning 0 keeps the release
            // from firing a second time after Press.
            g->data[1] = 0;
            setGadgetValue(g, 0);
            return 0;
        default:  // HoldOutside keeps look and phase: the repeat only pauses
            return 0;
    }
}

Gadget* makeArrow(Gui* gui, int32_t x, int32_t y, int32_t direction, int32_t longSide,
                  int32_t shortSide, DrawRoutine draw, RefreshRoutine refresh) {
    Gadget* g = newGadget(gui);
    if (!g) return nullptr;
    g->x = x;
    g->y = y;
    // The long side follows the pointing axis. Any other direction sets no size here.
    if (direction == ArrowLeft || direction == ArrowRight) {
        g->width = longSide;
        g->height = shortSide;
    } else if (direction == ArrowUp || direction == ArrowDown) {
        g->width = shortSide;
        g->height = longSide;
    }
    g->data[0] = direction;
    g->drawRoutine = draw;
    g->eventRoutine = arrowEvent;
    g->refreshRoutine = refresh;
    return finishGadget(g);
}

}  // namespace

Gadget* createArrowButton(Gui* gui, int32_t x, int32_t y, int32_t direction) {
    return makeArrow(gui, x, y, direction, 16, 15, drawArrow, drawArrow);
}

Gadget* createSmallArrowButton(Gui* gui, int32_t x, int32_t y, int32_t direction) {
    return makeArrow(gui, x, y, direction, 10, 9, drawSmallArrow, noRoutine);
}
