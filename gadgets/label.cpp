#include "gadgets/label.h"

#include <climits>

#include "gadgets/theme.h"
#include "platform/draw.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

// 8 pixels per character, held within int32 for absurdly long captions.
int32_t textWidth(const std::string& s) {
    const int64_t w = 8 * static_cast<int64_t>(s.size());
    return w > INT32_MAX ? INT32_MAX : static_cast<int32_t>(w);
}

void drawLabel(Gadget* g) {
    lockScreen();
    if (g->state == Hidden) {
        restoreBackground(g);
    } else {
        // No background of its own: the glyphs go over whatever is there.
        drawText(screen(), g->x, g->y, g->caption, static_cast<uint32_t>(g->data[0]));
        if (g->state == Disabled) veilGadget(g);
    }
    unlockScreen();
}

int32_t labelEvent(Gadget*, int32_t event) { return event == ReleaseInside ? 1 : 0; }

// After a caption change: put back what lay under the old text, re-measure,
// and save the screen under the new rectangle before drawing there.
void refreshLabel(Gadget* g) {
    lockScreen();
    restoreBackground(g);
    destroyImage(g->background);
    g->background = nullptr;
    g->width = textWidth(g->caption);
    g->background = createImage(g->width, g->height);
    if (g->background)
        copyRectangle(screen(), g->x, g->y, g->x + g->width - 1, g->y + g->height - 1,
                      g->background);
    drawLabel(g);
    unlockScreen();
}

}  // namespace

Gadget* createLabel(Gui* gui, int32_t x, int32_t y, const std::string& text, uint32_t colour) {
    Gadget* g = newGadget(gui);
    if (!g) return nullptr;
    g->x = x;
    g->y = y;
    g->width = textWidth(text);
    g->height = cellHeight;
    g->caption = text;
    g->data[0] = static_cast<int32_t>(colour);
    g->drawRoutine = drawLabel;
    g->eventRoutine = labelEvent;
    g->refreshRoutine = refreshLabel;
    return finishGadget(g);
}

void labelSetColour(Gadget* label, uint32_t colour) {
    if (!label) return;
    label->data[0] = static_cast<int32_t>(colour);
    label->drawRoutine(label);
}
