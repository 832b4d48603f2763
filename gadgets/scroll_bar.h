// The scrollbar: a composite of two arrow buttons and a scroll track in a
// private Gui, reporting one integer value. The arrows step it by 1, the
// trough by a page, the thumb by dragging.
//
// children[0] the left/up arrow at (x, y); children[1] the track, length - 32
// long, 16 pixels in; children[2] the right/down arrow at the far end.
// data[0] the value the scrollbar last saw (from the constructor's value, its
// own event routine and every operation below that sets the value or the
// range); data[1] scratch; data[2] the arrow
// step (1 unless scrollBarSetStep changed it). The scrollbar fires when,
// after forwarding the pointer to its children, the track's value differs
// from data[0].
#pragma once
#include <cstdint>
#include "gadgets/gui.h"

Gadget* createScrollBar(Gui* gui, int32_t x, int32_t y, int32_t length, int32_t min, int32_t max,
                        int32_t value, int32_t page, int32_t vertical);
// A new Hidden scrollbar of length x 15 (15 x length when vertical is non-zero);
// the track gets min, max, value and page as createScrollTrack does. Its own
// draw routine draws nothing: the children draw themselves as the state
// operations walk them. Null when memory runs out (whatever was made is freed).

int32_t scrollBarGetValue(Gadget* sb);
// The track's value.

void scrollBarSetValue(Gadget* sb, int32_t v);
// scrollTrackSetValue on the track, then redraws the track; does not fire.
// data[0] takes the (clamped) value, so the user's next action fires exactly
// when it changes the value.

void scrollBarSetRange(Gadget* sb, int32_t min, int32_t max);
// scrollTrackSetRange with the page kept, then redraws the track; data[0]
// takes the (clamped) value.

void scrollBarSetup(Gadget* sb, int32_t min, int32_t max, int32_t value, int32_t page);
// scrollTrackSetRange(min, max, page; page <= 0 keeps it), then
// scrollTrackSetValue(value), then redraws the track. data[0] takes the
// (clamped) value, so the caller and the bar agree afterwards and the next
// change of the value fires.

void scrollBarSetStep(Gadget* sb, int32_t step);
// How far one arrow click (and each auto-repeat step) moves the value; below
// 1 counts as 1. The trough still moves a page, the thumb follows the pointer.
