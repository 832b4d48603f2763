#include "gadgets/event_pass.h"

#include <string>

#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/input.h"

// New phase of one button from its bit, inside the window.
static int32_t nextPhase(int32_t phase, bool down) {
    if (down) return (phase == Up || phase == Released) ? Pressed : Held;
    return (phase == Held || phase == Pressed) ? Released : Up;
}

// Outside the window a button that was down reports Released once, then Up,
// whatever the hardware says.
static int32_t phaseOutside(int32_t phase) {
    return (phase == Up || phase == Released) ? Up : Released;
}

// Once a poll of this pass has found every button up and nothing happening,
// a poll without input would change nothing: the pressed gadget gets Idle
// again and that is all. So a waiting pass then blocks until input arrives
// instead of polling every millisecond; once a second it polls anyway, in
// case a backend missed something. The first poll of a pass still comes
// after 1 ms, so a button already held when the pass starts (a dialog opened
// by a press) is seen as before, and with a button down the pass polls every
// millisecond, as gadgets that repeat while held count on.
constexpr int32_t kIdleWaitMs = 1000;

static bool allButtonsUp(const Gui* gui) {
    return gui->leftButton == Up && gui->middleButton == Up && gui->rightButton == Up;
}

// The wheel goes to the pass that polls for a whole Gui; a composite's
// forwarding pass leaves it queued for that one.
static void readWheel(Gui* gui, int32_t waitMode) {
    gui->wheelX = 0;
    gui->wheelY = 0;
    if (waitMode >= 0) pollWheel(gui->wheelX, gui->wheelY);
}

void eventPass(Gui* gui, int32_t waitMode, int32_t closeQuits) {
    if (!gui) return;
    gui->keyText.clear();
    gui->keyTyped.clear();
    gui->keyCode = -1;
    gui->keyPrefix = 0;
    bool done = false;
    bool quiet = false;  // the last poll found every button up and nothing happening
    do {
        if (waitMode > 0 && quiet)
            waitForInput(kIdleWaitMs);
        else if (waitMode >= 0)
            sleepMilliseconds(1);
        if (waitMode <= 0) done = true;

        gui->lastMouseX = gui->mouseX;
        gui->lastMouseY = gui->mouseY;
        gui->lastLeftButton = gui->leftButton;
        gui->lastMiddleButton = gui->middleButton;
        gui->lastRightButton = gui->rightButton;

        int32_t buttons = 0;
        pollPointer(gui->mouseX, gui->mouseY, buttons);
        readWheel(gui, waitMode);
        gui->keyText = pollKey();
        gui->keyTyped = lastKeyTyped();

        if (gui->mouseX < 0 || gui->mouseY < 0) {
            gui->leftButton = phaseOutside(gui->leftButton);
            gui->middleButton = phaseOutside(gui->middleButton);
            gui->rightButton = phaseOutside(gui->rightButton);
        } else {
            gui->leftButton = nextPhase(gui->leftButton, buttons & kLeftButton);
            gui->middleButton = nextPhase(gui->middleButton, buttons & kMiddleButton);
            gui->rightButton = nextPhase(gui->rightButton, buttons & kRightButton);
        }

        if (gui->mouseX != gui->lastMouseX || gui->mouseY != gui->lastMouseY ||
            gui->leftButton != gui->lastLeftButton || gui->middleButton != gui->lastMiddleButton ||
            gui->rightButton != gui->lastRightButton || gui->wheelX != 0 || gui->wheelY != 0)
            done = true;

        if (!gui->keyText.empty()) {
            if (gui->keyText.size() >= 2) {
                gui->keyPrefix = static_cast<uint8_t>(gui->keyText[0]);
                gui->keyText = gui->keyText.substr(1, 1);
            }
            gui->keyCode = static_cast<uint8_t>(gui->keyText[0]);
            done = true;
        }

        if (gui->keyPrefix != 0 && gui->keyCode == kKeyClose && closeQuits != 0) {
            gui->quitRequested = 1;
            done = true;
        }

        dispatchGadgets(gui);
        if (gui->firedGadget) done = true;
        quiet = allButtonsUp(gui);
    } while (!done);
}

// The wheel scrolls what lies under the pointer, whatever was pressed.
static void wheelToGadget(Gui* gui) {
    if (gui->wheelX == 0 && gui->wheelY == 0) return;
    Gadget* g = gadgetUnderPointer(gui);
    if (g && g->eventRoutine && g->eventRoutine(g, Wheel) > 0) gui->firedGadget = g;
}

// Tab and Shift+Tab move the focus through the Active gadgets that take it,
// in creation order, round from the last to the first; with none focused
// they start at the first (Tab) or the last (Shift+Tab).
static bool tabFocus(Gui* gui) {
    const bool forward = gui->keyPrefix == 0 && gui->keyCode == kKeyTab;
    const bool backward = gui->keyPrefix != 0 && gui->keyCode == kKeyShiftTab;
    if (!forward && !backward) return false;
    Gadget* first = nullptr;
    Gadget* last = nullptr;
    Gadget* before = nullptr;  // the taker before the focused gadget
    Gadget* after = nullptr;   // the taker after it
    bool passedFocus = false;
    for (Gadget* g = gui->firstGadget; g; g = g->next) {
        if (g == gui->focusGadget) {
            passedFocus = true;
            continue;
        }
        if (g->state != Active || !g->eventRoutine || g->eventRoutine(g, TakesFocus) != 1) continue;
        if (!first) first = g;
        last = g;
        if (!passedFocus) before = g;
        if (passedFocus && !after) after = g;
    }
    Gadget* next = nullptr;
    if (forward) next = gui->focusGadget && after ? after : first;
    else next = gui->focusGadget && before ? before : last;
    if (!next) return true;  // nothing else takes the focus
    if (Gadget* old = gui->focusGadget) {
        if (old->eventRoutine) old->eventRoutine(old, FocusLost);
    }
    gui->focusGadget = next;
    next->eventRoutine(next, FocusGiven);
    return true;
}

void dispatchGadgets(Gui* gui) {
    if (!gui || !gui->firstGadget) return;
    gui->firedGadget = nullptr;
    int32_t result = 0;
    int32_t event = Idle;

    switch (gui->leftButton) {
    case Pressed:
        gui->pressedGadget = nullptr;
        gui->hoverGadget = nullptr;
        gui->pressedGadget = gadgetUnderPointer(gui);
        if (gui->pressedGadget) event = Press;
        break;
    case Held:
        if (gui->pressedGadget) {
            gui->hoverGadget = gadgetUnderPointer(gui);
            event = gui->hoverGadget == gui->pressedGadget ? HoldInside : HoldOutside;
        }
        break;
    case Released:
        if (gui->pressedGadget) {
            gui->hoverGadget = gadgetUnderPointer(gui);
            event = gui->hoverGadget == gui->pressedGadget ? ReleaseInside : ReleaseOutside;
        }
        break;
    default:
        break;
    }

    Gadget* pressed = gui->pressedGadget;
    if (pressed && pressed->eventRoutine) result = pressed->eventRoutine(pressed, event);
    if (result > 0) gui->firedGadget = pressed;

    // Only a press moves the focus away: the pressed gadget stays set after
    // its release, and the focus may since have gone elsewhere by Tab.
    if (event == Press && gui->focusGadget && pressed && gui->focusGadget != pressed) {
        Gadget* old = gui->focusGadget;
        if (old->eventRoutine) old->eventRoutine(old, FocusLost);
        gui->focusGadget = nullptr;
    }
    if (result == -1) gui->focusGadget = pressed;

    wheelToGadget(gui);

    Gadget* focus = gui->focusGadget;
    if (!gui->keyText.empty() && tabFocus(gui)) return;
    if (!gui->keyText.empty() && focus && focus->state == Active) {
        int32_t r = focus->eventRoutine ? focus->eventRoutine(focus, Key) : 0;
        if (r != 0) gui->firedGadget = focus;
        if (r == -1) {
            if (focus->eventRoutine) focus->eventRoutine(focus, FocusLost);
            gui->focusGadget = nullptr;
        }
    }
}

Gadget* gadgetUnderPointer(Gui* gui) {
    if (!gui) return nullptr;
    const int64_t mx = gui->mouseX, my = gui->mouseY;
    for (Gadget* g = gui->firstGadget; g; g = g->next) {
        if (g->state != Active) continue;
        // 64-bit so a gadget reaching past INT32_MAX cannot wrap.
        if (mx < g->x || mx >= int64_t(g->x) + g->width) continue;
        if (my < g->y || my >= int64_t(g->y) + g->height) continue;
        if (g->mask && getPixel(g->mask, int32_t(mx - g->x), int32_t(my - g->y)) == kMaskColour)
            continue;
        return g;
    }
    return nullptr;
}

void forwardToPrivateGui(Gadget* composite, int32_t event) {
    Gui* inner = composite ? composite->privateGui : nullptr;
    if (inner == nullptr) return;
    eventPass(inner, -1, 0);
    if (event == Press && inner->leftButton != Pressed && composite->gui != nullptr) {
        inner->mouseX = composite->gui->mouseX;
        inner->mouseY = composite->gui->mouseY;
        inner->leftButton = Pressed;
        dispatchGadgets(inner);
    }
}
