/*
 * Creates, links and frees gadgets, and keeps the piece of screen that lies under them. A
 * constructor calls newGadget, fills in the record and ends with finishGadget, which saves that
 * piece and appends the gadget to its Gui's list. The saved image is later put back to hide the
 * gadget or blended over it to show it as disabled. Ownership runs downwards: destroying a Gui
 * frees its gadgets, and a gadget frees its private Gui in turn.
 */
#include "gadgets/gui.h"

#include <new>

#include "gadgets/text_buffer.h"
#include "gadgets/theme.h"
#include "platform/draw.h"
#include "platform/screen.h"

Gui* createGui() {
    Gui* gui = new (std::nothrow) Gui{};
    return gui;
}

void destroyGui(Gui* gui) {
    if (!gui) return;
    destroyGadgets(gui);
    delete gui;
}

// Frees everything a gadget owns, then the record. The screen is left alone.
static void freeGadget(Gadget* g) {
    destroyImage(g->background);
    destroyImage(g->mask);
    destroyImage(g->spareImage[0]);
    destroyImage(g->spareImage[1]);
    if (g->text) {
        freeTextBuffer(g->text);
        delete g->text;
    }
    // sharedText belongs to a child, which is freed with the private Gui.
    destroyGui(g->privateGui);
    delete g;
}

void destroyGadgets(Gui* gui) {
    if (!gui) return;
    Gadget* g = gui->firstGadget;
    while (g) {
        Gadget* next = g->next;
        freeGadget(g);
        g = next;
    }
}

// gadget->next must be null and the gadget in no list yet: adding the tail a second time would
// link it to itself, and walks along the list would not end.
void addGadget(Gui* gui, Gadget* gadget) {
    if (!gui || !gadget) return;
    if (!gui->firstGadget) gui->firstGadget = gadget;
    if (gui->lastGadget) gui->lastGadget->next = gadget;
    gui->lastGadget = gadget;
}

// Overwrites pointers without freeing what they own, so it suits a fresh record.
void initGadget(Gadget* gadget) {
    if (!gadget) return;
    *gadget = Gadget{};
}

void saveBackground(Gadget* g) {
    if (!g) return;
    // A second save replaces the first instead of leaking it.
    destroyImage(g->background);
    g->background = createImage(g->width, g->height, kMaskColour);
    if (!g->background) return;
    // Refused (image keeps its mask fill) unless wholly inside the window.
    copyRectangle(screen(), g->x, g->y, g->x + g->width - 1, g->y + g->height - 1,
                  g->background, 0, 0);
    if (!g->mask) return;
    for (int32_t i = 0; i < g->height; ++i)
        for (int32_t j = 0; j < g->width; ++j)
            if (getPixel(g->mask, j, i) == kMaskColour) setPixel(g->background, j, i, kMaskColour);
}

void noRoutine(Gadget*) {}

int32_t noEventRoutine(Gadget*, int32_t) { return 0; }

Gadget* newGadget(Gui* gui) {
    Gadget* g = new (std::nothrow) Gadget;
    if (!g) return nullptr;
    initGadget(g);
    g->gui = gui;
    g->next = nullptr;
    g->value = 0;
    g->state = Hidden;
    g->drawRoutine = noRoutine;
    g->eventRoutine = noEventRoutine;
    g->refreshRoutine = noRoutine;
    return g;
}

// Position and size must be final by now, since they choose the screen area saved.
Gadget* finishGadget(Gadget* g) {
    if (!g) return nullptr;
    saveBackground(g);
    addGadget(g->gui, g);
    return g;
}

// Unlinks nothing: a gadget already in a list would leave a dangling pointer there.
void discardGadget(Gadget* g) {
    if (g) freeGadget(g);
}

void restoreBackground(Gadget* g) {
    if (!g || !screen()) return;
    putImage(screen(), g->x, g->y, g->background, PutMode::Opaque);
}

void veilGadget(Gadget* g) {
    if (!g || !screen()) return;
    int32_t alpha = disabledAlpha;
    if (alpha < 0) alpha = 0;
    if (alpha > 255) alpha = 255;
    putImage(screen(), g->x, g->y, g->background, PutMode::Alpha, alpha);
}
