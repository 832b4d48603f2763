// The toolkit's one input loop: eventPass polls the pointer and keyboard,
// turns button bits into phases, and hands each gadget the events that
// concern it. The application reads gui->firedGadget and gui->quitRequested
// after every pass.
#pragma once
#include <cstdint>
#include "gadgets/gui.h"

void eventPass(Gui* gui, int32_t waitMode, int32_t closeQuits);
// Polls and dispatches until something happened.
// waitMode > 0: return after pointer motion, a button change, a key or a
// firing gadget; the first poll after a 1 ms sleep, each later one after
// another 1 ms while a button is down, else once input arrives (at most a
// second later). waitMode = 0: one poll after a 1 ms sleep. waitMode < 0: one poll, no sleep (composites forwarding to their
// private Gui). closeQuits != 0: the close button (255 107) sets quitRequested.
// A turn of the wheel ends the pass like a button change; a forwarding pass
// (waitMode < 0) leaves the wheel to the pass it runs inside, so no notch is
// lost in a private Gui.

void dispatchGadgets(Gui* gui);
// The gadget part of one poll: press/hold/release/idle to the pressed gadget,
// focus changes, Wheel to the gadget under the pointer, the key to the
// focused gadget; sets firedGadget. Tab and Shift+Tab (255 15) move the focus
// to the next or previous Active gadget, in creation order, that answers
// TakesFocus with 1 (FocusGiven tells it so) instead of reaching the focused
// gadget.

void forwardToPrivateGui(Gadget* composite, int32_t event);
// A composite's event routine hands pointer activity to its children with one
// eventPass(privateGui, -1, 0). A press and release that both came between two
// polls reach the outer pass as a press while the private poll already gets the
// release; the press (event) is then replayed for the children at the outer
// pointer position, so such a quick click is not lost. The caller reads
// privateGui->firedGadget afterwards.

Gadget* gadgetUnderPointer(Gui* gui);
// First Active gadget of the list whose rectangle (and mask, if any) holds
// (mouseX, mouseY); null if none. Earlier gadgets win where they overlap.
