/*
 * Converts between an integer value and the pixel position of a thumb in a trough. Range, page and
 * track length fix the span and the thumb length first. After that the value leads for presses
 * beside the thumb and for calls from the program, and the thumb is placed to match; during a drag
 * the pointer leads and the value is worked out from the thumb. All of this state lives in the
 * gadget's data words, so each change of range or length has to go through setUp again.
 */
#include "gadgets/scroll_track.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "gadgets/gadget_state.h"
#include "gadgets/primitives.h"
#include "gadgets/theme.h"
#include "platform/screen.h"

namespace {

enum TrackWord : int32_t {
    MinWord = 0,
    MaxWord = 1,
    ThumbPosWord = 2,
    GrabOffsetWord = 3,
    DraggingWord = 4,
    VerticalWord = 5,
    ThumbLenWord = 6,
    PageWord = 7,
    SpanWord = 8,
    PreviousValueWord = 14,
    ValueWord = 15,
};

int32_t clamp32(int64_t v) {
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

// Real-valued results are rounded to nearest with ties to even.
int64_t roundEven(long double v) { return static_cast<int64_t>(std::nearbyintl(v)); }

int32_t trackLength(const Gadget* g) { return g->data[VerticalWord] ? g->height : g->width; }

// Value limits in 64 bits: min + span can pass the 32-bit range when page <= 0.
int64_t clampValue(const Gadget* g, int64_t v) {
    const int64_t min = g->data[MinWord];
    const int64_t span = g->data[SpanWord];
    // The upper limit is applied first so that a negative span, where min + span lies below min,
    // still ends at min.
    if (v > min + span) v = min + span;
    if (v < min) v = min;
    return v;
}

void positionThumb(Gadget* g) {
    const int64_t span = g->data[SpanWord];
    if (span <= 0) {
        g->data[ThumbPosWord] = 1;
        return;
    }
    // Travel is how many pixels the thumb can move between the two border pixels. Length 202 with
    // min 0, max 99 and page 20 gives a thumb of 40, a travel of 160 and a span of 80, so value 20
    // puts the thumb at 20 / 80 * 160 + 1 = 41.
    const int64_t travel = int64_t{trackLength(g)} - 2 - g->data[ThumbLenWord];
    const long double fraction =
        static_cast<long double>(int64_t{g->data[ValueWord]} - g->data[MinWord]) / span;
    g->data[ThumbPosWord] = clamp32(roundEven(fraction * travel + 1));
}

// Range, span, thumb length and the clamped value for the current length.
void setUp(Gadget* g, int32_t min, int32_t max, int32_t page, int64_t value) {
    if (max < min) max = min;
    const int64_t span = int64_t{max} - page + 1 - min;
    const int64_t inside = int64_t{trackLength(g)} - 2;
    const int64_t values = int64_t{max} - min + 1;
    int64_t thumbLen = roundEven(static_cast<long double>(inside * page) / values);
    // The cap comes after the minimum, so in a very short track the inside length wins.
    if (thumbLen < 6) thumbLen = 8;
    if (thumbLen > inside) thumbLen = inside;
    g->data[MinWord] = min;
    g->data[MaxWord] = max;
    g->data[PageWord] = page;
    g->data[SpanWord] = clamp32(span);
    g->data[ThumbLenWord] = clamp32(thumbLen);
    // clampValue reads min and span from the data words, and positionThumb reads the value and the
    // thumb length, so this order of storing matters.
    g->data[ValueWord] = clamp32(clampValue(g, value));
    positionThumb(g);
}

// Takes 64 bits so that a value plus or minus a page cannot overflow before it is clamped.
void setValue64(Gadget* g, int64_t v) {
    g->data[ValueWord] = clamp32(clampValue(g, v));
    positionThumb(g);
}

// The thumb follows the pointer pixel by pixel; the value follows the thumb.
void dragTo(Gadget* g, int64_t p) {
    const int64_t thumbLen = g->data[ThumbLenWord];
    const int64_t travel = int64_t{trackLength(g)} - 2 - thumbLen;
    if (p < 1) p = 1;
    if (p > travel) p = travel + 1;
    g->data[ThumbPosWord] = clamp32(p);
    const int64_t span = g->data[SpanWord];
    // A thumb filling the whole inside has no travel to map onto the span.
    if (span <= 0 || travel <= 0) {
        g->data[ValueWord] = g->data[MinWord];
    } else {
        // The inverse of positionThumb: with travel 160 and span 80 a thumb at 41 gives 40 * 80 /
        // 160 = 20 above min. Position 42 gives 20.5, which also rounds to 20; the thumb is not
        // snapped back to 41.
        const int64_t steps = (int64_t{g->data[ThumbPosWord]} - 1) * span;
        g->data[ValueWord] =
            clamp32(g->data[MinWord] + roundEven(static_cast<long double>(steps) / travel));
    }
    // Needed even when the value stays the same, since the thumb may have moved by a pixel.
    redrawGadget(g);
}

void drawTrack(Gadget* g) {
    lockScreen();
    if (g->state == Hidden) {
        restoreBackground(g);
    } else {
        drawButtonBorder(g->x, g->y, g->width, g->height, 1);
        fillBox(g->x + 1, g->y + 1, g->width - 2, g->height - 2,
                shadeColour(windowColour, -contrast / 6));
        const int32_t pos = g->data[ThumbPosWord];
        const int32_t len = g->data[ThumbLenWord];
        int32_t tx, ty, tw, th;
        if (g->data[VerticalWord]) {
            tx = g->x + 1;
            ty = g->y + pos;
            tw = g->width - 2;
            th = len;
        } else {
            tx = g->x + pos;
            ty = g->y + 1;
            tw = len;
            th = g->height - 2;
        }
        const int32_t held = g->value == 1 ? 1 : 0;
        drawButtonFace(tx, ty, tw, th, held);
        drawShadow(tx, ty, tw, th, g->value);
        if (g->state == Disabled) veilGadget(g);
    }
    unlockScreen();
}

int32_t trackEvent(Gadget* g, int32_t event) {
    const Gui* gui = g->gui;
    const int64_t d = g->data[VerticalWord] ? int64_t{gui->mouseY} - g->y
                                            : int64_t{gui->mouseX} - g->x;
    const int64_t pos = g->data[ThumbPosWord];
    switch (event) {
        case Press:
            if (d >= pos && d < pos + g->data[ThumbLenWord]) {
                // Keeps the grabbed pixel of the thumb under the pointer; without the offset the
                // thumb's first pixel would jump there on the first drag step.
                g->data[GrabOffsetWord] = clamp32(d - pos);
                g->data[DraggingWord] = 1;
                setGadgetValue(g, 1);
            } else {
                const int64_t page = g->data[PageWord];
                setValue64(g, int64_t{g->data[ValueWord]} + (d < pos ? -page : page));
                redrawGadget(g);
                g->data[DraggingWord] = 0;
            }
            // A grab answers 1 too, although the value has not moved; the scrollbar compares
            // values before it fires itself.
            return 1;
        case HoldInside:
        case HoldOutside: {
            if (!g->data[DraggingWord]) return 0;
            g->data[PreviousValueWord] = g->data[ValueWord];
            dragTo(g, d - g->data[GrabOffsetWord]);
            if (g->data[ValueWord] == g->data[PreviousValueWord]) return 0;
            setGadgetValue(g, 1);
            return 1;
        }
        case ReleaseInside:
        case ReleaseOutside:
            // Release answers 0 because the drag steps have already reported their changes.
            g->data[DraggingWord] = 0;
            setGadgetValue(g, 0);
            return 0;
        default:
            return 0;
    }
}

}  // namespace

Gadget* createScrollTrack(Gui* gui, int32_t x, int32_t y, int32_t length, int32_t min, int32_t max,
                          int32_t value, int32_t page, int32_t vertical) {
    Gadget* g = newGadget(gui);
    if (!g) return nullptr;
    g->x = x;
    g->y = y;
    g->data[VerticalWord] = vertical ? 1 : 0;
    g->width = vertical ? 15 : length;
    g->height = vertical ? length : 15;
    // setUp reads the length through trackLength, so orientation, width and height must be stored
    // before this call.
    setUp(g, min, max, page, value);
    g->drawRoutine = drawTrack;
    g->eventRoutine = trackEvent;
    g->refreshRoutine = noRoutine;
    return finishGadget(g);
}

int32_t scrollTrackGetValue(Gadget* track) { return track ? track->data[ValueWord] : 0; }

void scrollTrackSetValue(Gadget* track, int32_t v) {
    if (track) setValue64(track, v);
}

void scrollTrackSetRange(Gadget* track, int32_t min, int32_t max, int32_t page) {
    if (!track) return;
    if (page <= 0) page = track->data[PageWord];
    setUp(track, min, max, page, track->data[ValueWord]);
}
