#include "gadgets/button.h"

#include <cmath>

#include "gadgets/gadget_state.h"
#include "gadgets/primitives.h"
#include "gadgets/theme.h"
#include "platform/draw.h"
#include "platform/image.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

// Centred in real arithmetic; a half pixel goes right and down. A caption
// wider than the face starts at its left edge and is cut at its right one:
// nothing of it is drawn outside the button.
void drawCaption(Gadget* g) {
    const double n = static_cast<double>(g->caption.size());
    const double ty = g->y + (g->height - static_cast<double>(cellHeight)) / 2.0;
    const int32_t y = static_cast<int32_t>(std::round(ty));
    const int64_t face = int64_t{g->width} - 2;
    if (8.0 * n <= static_cast<double>(face)) {
        const double tx = g->x + (g->width - 8.0 * n) / 2.0;
        drawText(screen(), static_cast<int32_t>(std::round(tx)), y, g->caption, buttonTextColour);
        return;
    }
    Image* strip = createImage(static_cast<int32_t>(face), cellHeight, kMaskColour);
    if (!strip) return;  // no memory for the cut caption: the face stays bare
    drawText(strip, 1, 0, g->caption, buttonTextColour);
    putImage(screen(), g->x + 1, y, strip, PutMode::Transparent);
    destroyImage(strip);
}

void drawButton(Gadget* g) {
    lockScreen();
    if (g->state == Hidden) {
        restoreBackground(g);
    } else {
        const int32_t pressed = g->value == 1 ? 1 : 0;
        drawButtonBorder(g->x, g->y, g->width, g->height, pressed);
        drawButtonFace(g->x + 1, g->y + 1, g->width - 2, g->height - 2, pressed);
        if (!g->caption.empty()) drawCaption(g);
        if (g->state == Disabled) veilGadget(g);
    }
    unlockScreen();
}

int32_t buttonEvent(Gadget* g, int32_t event) {
    switch (event) {
        case Press:
        case HoldInside:
            setGadgetValue(g, 1);
            return 0;
        case HoldOutside:
        case ReleaseOutside:
            setGadgetValue(g, 0);
            return 0;
        case ReleaseInside:
            setGadgetValue(g, 0);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

Gadget* createButton(Gui* gui, int32_t x, int32_t y, int32_t width, int32_t height,
                     const std::string& caption) {
    Gadget* g = newGadget(gui);
    if (!g) return nullptr;
    g->x = x;
    g->y = y;
    g->width = width;
    g->height = height;
    g->caption = caption;
    g->drawRoutine = drawButton;
    g->eventRoutine = buttonEvent;
    g->refreshRoutine = drawButton;  // a new caption needs no re-measuring
    return finishGadget(g);
}
