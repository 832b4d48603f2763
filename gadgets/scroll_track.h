// The scroll track (slider): a sunken trough with a draggable thumb standing
// for an integer value. A press on the thumb grabs it, a press beside it moves
// the value by one page (no repeat while held).
//
// L is the track's length along its axis (width when horizontal, height when
// vertical); the other side is 15 pixels. data words:
//   [0] min   [1] max   [2] thumbPos (offset of the thumb's first pixel, 1 =
//   just inside the border)   [3] grabOffset   [4] dragging   [5] vertical
//   [6] thumbLen   [7] page   [8] span = max - page + 1 - min (<= 0: all fits)
//   [14] value before the current drag step   [15] value, always within
//   [min, min + max(span, 0)].
// value is 1 while the thumb is held (drawn pressed, without shadow).
#pragma once
#include <cstdint>
#include "gadgets/gui.h"

Gadget* createScrollTrack(Gui* gui, int32_t x, int32_t y, int32_t length, int32_t min, int32_t max,
                          int32_t value, int32_t page, int32_t vertical);
// A new Hidden track of length x 15 (or 15 x length when vertical is non-zero).
// max below min becomes min; value is clamped into the range; the thumb is
// (length - 2) * page / (max - min + 1) pixels long, rounded to nearest with
// ties to even, at least 6 (shorter ones become 8) and at most length - 2.
// Press answers 1 (fires); a thumb drag answers 1 at every step that changes
// the value. Null when memory runs out.

int32_t scrollTrackGetValue(Gadget* track);
// The current value (data[15]).

void scrollTrackSetValue(Gadget* track, int32_t v);
// Stores v clamped to at most min + span, then to at least min, and moves the
// thumb to the value's position. Does not redraw.

void scrollTrackSetRange(Gadget* track, int32_t min, int32_t max, int32_t page);
// New range (and page, when page > 0; otherwise the stored page is kept):
// recomputes span, thumb length, the clamped value and the thumb position
// for the track's current length. Does not redraw.
