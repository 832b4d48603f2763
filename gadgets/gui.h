// The two records the toolkit rests on: the Gui (a context owning a list of
// gadgets and the input state of its last event pass) and the Gadget (one
// record for every widget kind; a kind is a constructor plus three routines).
//
// Creation protocol every widget constructor follows:
//   Gadget* g = newGadget(gui);            // allocate, zero, owner, Hidden
//   if (!g) return nullptr;
//   ... x, y, width, height, caption, data, text, privateGui + children ...
//   g->drawRoutine = ...; g->eventRoutine = ...; g->refreshRoutine = ...;
//   return finishGadget(g);                // saveBackground, addGadget
// A constructor that fails after newGadget releases the record with
// discardGadget(g) and returns null.
#pragma once
#include <cstdint>
#include <string>
#include "platform/image.h"

struct Gui;
struct Gadget;
struct TextBuffer;  // gadgets/text_buffer.h

// Gadget::state. Only Active gadgets are hit by the pointer and get keys.
enum GadgetState : int32_t { Hidden = 0, Active = 1, Disabled = 2 };

// Phase of one mouse button, recomputed at every poll (Gui::leftButton ...).
enum ButtonPhase : int32_t { Up = 0, Held = 1, Released = 2, Pressed = 3 };

// Event codes passed to a gadget's eventRoutine.
//   Idle .. ReleaseOutside go to the pressed gadget (Press: the gadget under
//   the pointer); answer > 0 fires, -1 takes the focus, 0 nothing.
//   Key goes to the focused Active gadget; any non-zero answer fires, -1
//   also gives the focus up. FocusLost's answer is ignored.
//   TakesFocus asks an Active gadget, changing nothing, whether Tab may give
//   it the keyboard focus: 1 yes, 0 no (what every kind but the text field
//   answers). FocusGiven then tells the one Tab chose to show its focus
//   (answer ignored); the event pass makes it the Gui's focusGadget.
enum GadgetEvent : int32_t {
    Idle = 0,
    Press = 1,
    HoldInside = 2,
    HoldOutside = 3,
    ReleaseInside = 4,
    ReleaseOutside = 5,
    Key = 6,
    FocusLost = 7,
    Wheel = 8,  // to the Active gadget under the pointer; gui->wheelX/wheelY hold the notches
    TakesFocus = 9,
    FocusGiven = 10,
};

using DrawRoutine = void (*)(Gadget*);
using EventRoutine = int32_t (*)(Gadget*, int32_t event);  // event: GadgetEvent; unknown codes answer 0
using RefreshRoutine = void (*)(Gadget*);

struct Gui {
    std::string keyText;  // key of the last poll ("" none); of a two-byte key the second byte
    int32_t keyCode;      // code of the byte in keyText, -1 when no key arrived this pass
    int32_t keyPrefix;    // first byte of a two-byte key (255), else 0
    std::string keyTyped;  // the typed character behind keyText, UTF-8; "" for other keys
    int32_t mouseX, mouseY;  // negative while the pointer is outside the window
    int32_t leftButton, middleButton, rightButton;  // ButtonPhase
    Gadget* firedGadget;  // the gadget that fired in the last pass, or null
    int32_t quitRequested;  // set to 1 by a pass honouring the close button; never cleared
    Gadget* firstGadget;
    Gadget* lastGadget;
    int32_t lastMouseX, lastMouseY;
    int32_t lastLeftButton, lastMiddleButton, lastRightButton;
    Gadget* pressedGadget;  // under the pointer at the last left press; kept after release
    Gadget* hoverGadget;    // under the pointer at the last held/released sample
    Gadget* focusGadget;    // holds the keyboard focus, or null
    // Wheel notches of the last poll: wheelY > 0 towards the end (down),
    // wheelX > 0 to the right; 0 when the wheel did not turn.
    int32_t wheelX, wheelY;
};

struct Gadget {
    Gui* gui;       // the context whose list holds this gadget
    Gadget* next;   // next in that list, null at the tail
    int32_t value;  // the kind's value or look
    int32_t state;  // GadgetState
    int32_t previousState;
    int32_t x, y, width, height;  // covers x..x+width-1, y..y+height-1
    std::string caption;
    std::string typed;       // text fields: the text as typed (UTF-8), one character per byte shown
    TextBuffer* text;        // owned, or null
    TextBuffer* sharedText;  // lent by a child, never freed here
    int32_t data[16];        // the kind's own words, zero at creation
    Image* background;       // screen under the gadget, saved at creation
    Image* mask;             // optional shape; 0xFFFF00FF pixels are outside
    Image* spareImage[2];
    Gui* privateGui;         // holds the children, owned, or null
    Gadget* children[8];     // children (in privateGui) that share this gadget's state
    DrawRoutine drawRoutine;
    EventRoutine eventRoutine;
    RefreshRoutine refreshRoutine;
};

Gui* createGui();
// A new Gui with every field zero, empty or null (keyCode included: 0).
// Null when memory runs out.

void destroyGui(Gui* gui);
// destroyGadgets(gui), then frees the record. Null is ignored.
// The screen is not touched: destroyed gadgets leave their pixels behind.

void destroyGadgets(Gui* gui);
// Frees every gadget of the list with its images, owned TextBuffer and
// private Gui (recursively). Leaves the list fields of gui as they were, so
// it is only for destroyGui.

void addGadget(Gui* gui, Gadget* gadget);
// Appends gadget at the tail of gui's list (creation order). No removal.

void initGadget(Gadget* gadget);
// Sets every field of gadget to zero, empty or null.

void saveBackground(Gadget* gadget);
// background := a new width x height image filled with the mask colour, then
// the screen rectangle under the gadget copied in when it lies wholly inside
// the window; mask-outside pixels are set to the mask colour. background is
// null when the image cannot be created (e.g. width or height below 1).

void noRoutine(Gadget* gadget);
// Does nothing; plugged into routine slots a kind has no use for.

int32_t noEventRoutine(Gadget* gadget, int32_t event);
// Ignores every event and answers 0.

Gadget* newGadget(Gui* gui);
// Creation steps 1-2: allocates a gadget (new (std::nothrow)), initGadget,
// gui := gui, state := Hidden, routines := noRoutine / noEventRoutine.
// Null when memory runs out; nothing is added to gui then.

Gadget* finishGadget(Gadget* gadget);
// Creation steps 6-7: saveBackground, then addGadget to gadget->gui.
// Returns gadget (null stays null).

void discardGadget(Gadget* gadget);
// Frees a gadget that was never added to a list (a constructor giving up
// after newGadget): images, owned TextBuffer, private Gui, record.

void restoreBackground(Gadget* gadget);
// Copies background back to (x, y) opaquely, every pixel. The Hidden look.
// Nothing happens without a background.

void veilGadget(Gadget* gadget);
// Blends background over what the gadget drew, at (x, y), with the theme's
// disabledAlpha; background pixels of the mask colour are skipped. Each
// channel: screen + floor((background - screen) * (disabledAlpha + 1) / 256).
// The Disabled look, drawn after the Active one.
