// Drawing primitives over the theme. Each one draws under a single screen
// lock so that it reaches the window as one frame.
#include "gadgets/primitives.h"

#include <cmath>
#include <cstdint>

#include "gadgets/theme.h"
#include "platform/draw.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

// Holds the screen lock for one primitive; target() is null without a screen.
struct ScreenDraw {
    // The image is fetched once, and both constructor and destructor test this copy, so each lock
    // is matched by one unlock, on early returns too.
    Image* image;
    ScreenDraw() : image(screen()) {
        if (image != nullptr) lockScreen();
    }
    ~ScreenDraw() {
        if (image != nullptr) unlockScreen();
    }
    // A copy would unlock a second time for a single lock.
    ScreenDraw(const ScreenDraw&) = delete;
    ScreenDraw& operator=(const ScreenDraw&) = delete;
};

// End points are offsets from the origin given to drawSegments, so one table draws its shape
// anywhere.
struct Segment {
    int32_t x1, y1, x2, y2;
    uint32_t colour;
};

// Segments are drawn in table order, so where two share a pixel the later one shows.
void drawSegments(Image* target, int32_t x, int32_t y, const Segment* segments, int count) {
    for (int i = 0; i < count; ++i) {
        const Segment& s = segments[i];
        drawLine(target, x + s.x1, y + s.y1, x + s.x2, y + s.y2, s.colour);
    }
}

// The frame's six strokes, shared by drawFrame and the faces that end with it.
void frameOn(Image* t, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t topLeft,
             uint32_t bottomRight) {
    // The two corners where the colours meet get a mix of both. The top and left strokes stop one
    // pixel short to leave room: with w = 10 the top covers x to x + 8 and the corner is x + 9.
    uint32_t corner = mixColours(topLeft, bottomRight);
    drawLine(t, x, y, x + w - 2, y, topLeft);
    setPixel(t, x + w - 1, y, corner);
    drawLine(t, x + w - 1, y + 1, x + w - 1, y + h - 1, bottomRight);
    drawLine(t, x + w - 1, y + h - 1, x + 1, y + h - 1, bottomRight);
    setPixel(t, x, y + h - 1, corner);
    drawLine(t, x, y + h - 2, x, y, topLeft);
}

}  // namespace

void fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) {
    ScreenDraw d;
    if (d.image == nullptr) return;
    // Rectangle corners are inclusive, hence the - 1: a width of 4 at x = 10 covers columns 10 to
    // 13.
    drawFilledRectangle(d.image, x, y, x + w - 1, y + h - 1, c);
}

void drawFrame(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t topLeft,
               uint32_t bottomRight) {
    ScreenDraw d;
    if (d.image == nullptr) return;
    frameOn(d.image, x, y, w, h, topLeft, bottomRight);
}

void drawButtonBorder(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sunken) {
    ScreenDraw d;
    if (d.image == nullptr) return;
    // Unless sunken, both colours are equal and the border is a plain outline; sunken gives the
    // right and bottom edges a positive shade.
    uint32_t topLeft = shadeColour(windowColour, -contrast);
    uint32_t bottomRight =
        sunken != 0 ? shadeColour(windowColour, contrastFraction(2)) : topLeft;
    frameOn(d.image, x, y, w, h, topLeft, bottomRight);
}

void drawButtonFace(int32_t x, int32_t y, int32_t w, int32_t h, int32_t pressed) {
    ScreenDraw d;
    if (d.image == nullptr) return;
    // The pressed state changes the base colour, the share of rows that get a gradient, and the
    // edges. Both pressed edges use negative shades, so the raised highlight disappears.
    uint32_t base, light, dark;
    float fraction;
    if (pressed == 0) {
        base = faceColour;
        fraction = 0.5f;
        light = shadeColour(base, contrastFraction(2));
        dark = shadeColour(base, -contrastFraction(2));
    } else {
        base = pressedFaceColour;
        fraction = 0.45f;
        light = shadeColour(base, -contrastFraction(4));
        dark = shadeColour(base, -contrastFraction(2));
    }
    // The single-precision fraction sits just below 0.45, so a product in
    // extended precision stays below the half: 30 rows give 13, 10 give 4.
    int32_t n = static_cast<int32_t>(
        std::nearbyint(static_cast<long double>(h - 2) * static_cast<long double>(fraction)));
    // A low face can round to no gradient rows at all: h = 3 unpressed gives 0.5, which rounds to
    // 0 in the default rounding mode. The test also keeps the step from dividing by zero.
    if (n > 0) {
        // Single-precision steps and floor decide which row gets which shade.
        float step = static_cast<float>((contrast / 6.0) / n);
        float t = 0.0f;
        // The shade grows downwards from 0 and stays near contrast / 6 at most. With contrast 60
        // and n = 5 the step is 2 and the rows get 0, 2, 4, 6 and 8.
        for (int32_t i = 0; i < n; ++i) {
            drawLine(d.image, x + 1, y + 1 + i, x + w - 2, y + 1 + i,
                     shadeColour(base, static_cast<int32_t>(std::floor(t))));
            t = t + step;
        }
    }
    // The plain base starts right under the gradient rows y + 1 to y + n, or at y + 1 when there
    // are none.
    drawFilledRectangle(d.image, x + 1, y + (n > 0 ? n : 0) + 1, x + w - 2, y + h - 2, base);
    // The fills stay one pixel inside the box, so the frame has the outermost pixels to itself.
    frameOn(d.image, x, y, w, h, light, dark);
}

void drawPanel(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) {
    ScreenDraw d;
    if (d.image == nullptr) return;
    // The top left edge gets the negative shade and the bottom right the positive one, the reverse
    // of an unpressed button face, so the panel looks set in.
    drawFilledRectangle(d.image, x + 1, y + 1, x + w - 2, y + h - 2, c);
    frameOn(d.image, x, y, w, h, shadeColour(c, -contrastFraction(8)),
            shadeColour(c, contrastFraction(8)));
}

void drawBevel(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c, int32_t sunken) {
    ScreenDraw d;
    if (d.image == nullptr) return;
    // Both edge shades come from c rather than the window colour; sunken merely swaps them. The
    // interior is left as it was, so the caller fills it.
    uint32_t light = shadeColour(c, contrastFraction(2));
    uint32_t dark = shadeColour(c, -contrastFraction(2));
    uint32_t topLeft = sunken == 0 ? light : dark;
    uint32_t bottomRight = sunken == 0 ? dark : light;
    Image* t = d.image;
    drawLine(t, x, y, x + w - 2, y, topLeft);
    // Unlike frameOn, the two corners where light and dark meet take plain c instead of a mix.
    setPixel(t, x + w - 1, y, c);
    drawLine(t, x + w - 1, y + 1, x + w - 1, y + h - 1, bottomRight);
    drawLine(t, x + w - 2, y + h - 1, x + 1, y + h - 1, bottomRight);
    setPixel(t, x, y + h - 1, c);
    drawLine(t, x, y + h - 2, x, y, topLeft);
}

void drawGroupFrame(int32_t x, int32_t y, int32_t w, int32_t h, const std::string& title) {
    ScreenDraw d;
    if (d.image == nullptr) return;
    Image* t = d.image;
    // The light rectangle lies one pixel right of and below the dark one and is drawn first, so
    // the dark one wins where they cross and the pair reads as an engraved line. Together they
    // fill exactly w x h.
    drawRectangle(t, x + 1, y + 1, x + w - 1, y + h - 1, shadeColour(windowColour, contrast));
    drawRectangle(t, x, y, x + w - 2, y + h - 2, shadeColour(windowColour, -contrast));
    // The fill begins inside both lines. It covers anything already drawn there, so the frame has
    // to be drawn before its contents.
    drawFilledRectangle(t, x + 2, y + 2, x + w - 3, y + h - 3, windowColour);
    if (!title.empty()) {
        int32_t half = cellHeight / 2;
        // The width is computed in 64 bits and capped, so a very long title cannot wrap. Four
        // characters at x = 10 give 10 + 8 + 32 = 50.
        int64_t right = static_cast<int64_t>(x) + 8 + 8 * static_cast<int64_t>(title.size());
        if (right > INT32_MAX) right = INT32_MAX;
        // The title sits astride the top edge and reaches half a cell above y. This band clears
        // the frame line behind it first, or the line would run through the letters.
        drawFilledRectangle(t, x + 8, y - half, static_cast<int32_t>(right), y + half,
                            windowColour);
        drawText(t, x + 8, y - half, title, textColour);
    }
}

void drawShadow(int32_t x, int32_t y, int32_t w, int32_t h, int32_t pressed) {
    // Pressed only means that no shadow is drawn; one already on the screen is not erased here.
    if (pressed != 0) return;
    ScreenDraw d;
    if (d.image == nullptr) return;
    uint32_t c = shadeColour(windowColour, -contrast);
    // The shadow lies just outside the box, in column x + w and row y + h, so it takes one pixel
    // more each way than w x h.
    drawLine(d.image, x + w, y, x + w, y + h, c);
    drawLine(d.image, x + w, y + h, x, y + h, c);
}

void drawSeparator(int32_t x, int32_t y, int32_t length, int32_t vertical) {
    // Without this test a length of 0 would put the end point before the start.
    if (length <= 0) return;
    ScreenDraw d;
    if (d.image == nullptr) return;
    uint32_t dark = shadeColour(windowColour, -contrast);
    uint32_t light = shadeColour(windowColour, contrastFraction(2));
    // The separator is two pixels thick: the dark line lies at the given position, the light one
    // below it or, when vertical, to its right.
    if (vertical == 0) {
        drawLine(d.image, x, y, x + length - 1, y, dark);
        drawLine(d.image, x, y + 1, x + length - 1, y + 1, light);
    } else {
        drawLine(d.image, x, y, x, y + length - 1, dark);
        drawLine(d.image, x + 1, y, x + 1, y + length - 1, light);
    }
}

void drawShadedBar(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) {
    if (h <= 0) return;
    ScreenDraw d;
    if (d.image == nullptr) return;
    drawLine(d.image, x, y, x + w - 1, y, shadeColour(c, contrastFraction(2)));
    // Only rows between the first and the last are graded, and with h = 2 there are none and the
    // divisor below would be zero. With h = 1 the last line is drawn over the first.
    if (h > 2) {
        // Single precision and floor, as for the button face.
        float m = static_cast<float>(contrast / 4.0);
        float fall = static_cast<float>((contrast / 2.0) / (h - 2));
        // The shade falls from contrast / 4 towards its negative. With contrast 40 and h = 12 it
        // starts at 10 and drops by 2 a row, so the ten rows run from 10 to -8. The floor takes
        // negative fractions down, so -0.5 becomes -1.
        for (int32_t i = 1; i <= h - 2; ++i) {
            drawLine(d.image, x, y + i, x + w - 1, y + i,
                     shadeColour(c, static_cast<int32_t>(std::floor(m))));
            m = m - fall;
        }
    }
    drawLine(d.image, x, y + h - 1, x + w - 1, y + h - 1, shadeColour(c, -contrastFraction(2)));
}

void drawTriangle(int32_t x, int32_t y, int32_t n, int32_t direction, uint32_t c) {
    if (direction < 0 || direction > 3) return;
    ScreenDraw d;
    if (d.image == nullptr) return;
    // Line i is 2 x (n - i) + 1 pixels long, so n = 3 gives lines of 7, 5, 3 and 1. The shape is n
    // + 1 pixels deep and 2n + 1 across; a negative n draws nothing.
    for (int32_t i = 0; i <= n; ++i) {
        // The longest line is the base and the last one the tip. Direction 0 points left, 1 right,
        // 2 up and 3 down.
        switch (direction) {
            case 0: drawLine(d.image, x + n - i, y + i, x + n - i, y + 2 * n - i, c); break;
            case 1: drawLine(d.image, x + i, y + i, x + i, y + 2 * n - i, c); break;
            case 2: drawLine(d.image, x + i, y + n - i, x + 2 * n - i, y + n - i, c); break;
            default: drawLine(d.image, x + i, y + i, x + 2 * n - i, y + i, c); break;
        }
    }
}

void drawCheckMark(int32_t x, int32_t y, uint32_t c) {
    ScreenDraw d;
    if (d.image == nullptr) return;
    // Two parallel strokes for each arm make the mark two pixels thick; it fits in 8 x 8 pixels.
    const Segment tick[] = {
        {1, 4, 4, 7, c}, {0, 4, 3, 7, c}, {4, 7, 7, 0, c}, {3, 7, 6, 0, c}};
    drawSegments(d.image, x, y, tick, 4);
}

void drawRoundOutline(int32_t x, int32_t y) {
    ScreenDraw d;
    if (d.image == nullptr) return;
    uint32_t d1 = shadeColour(windowColour, -contrast);
    uint32_t d2 = shadeColour(windowColour, -contrastFraction(2));
    uint32_t l1 = shadeColour(windowColour, contrastFraction(8));
    uint32_t l2 = shadeColour(windowColour, contrastFraction(2));
    // The strokes run clockwise from the top inside a 12 x 12 square. Negative shades lie along
    // the top and left and positive ones along the right and bottom, so the ring looks sunken. Its
    // middle is not filled.
    const Segment ring[] = {
        {4, 0, 7, 0, d1},     {8, 1, 9, 1, d2},   {10, 2, 10, 3, l1}, {11, 4, 11, 7, l2},
        {10, 8, 10, 9, l2},   {9, 10, 8, 10, l2}, {7, 11, 4, 11, l2}, {3, 10, 2, 10, l1},
        {1, 9, 1, 8, d2},     {0, 7, 0, 4, d1},   {1, 3, 1, 2, d1},   {2, 1, 3, 1, d1}};
    drawSegments(d.image, x, y, ring, 12);
}

void drawRoundKnob(int32_t x, int32_t y) {
    ScreenDraw d;
    if (d.image == nullptr) return;
    Image* t = d.image;
    uint32_t p = pressedFaceColour;
    uint32_t f = faceColour;
    uint32_t pl = shadeColour(p, contrastFraction(2));
    uint32_t pd = shadeColour(p, -contrastFraction(2));
    // The knob's rim comes first, in an 8 x 8 square whose four corner pixels stay untouched to
    // keep it round. Drawn 2 pixels inside the 12-pixel ring, it leaves the same gap on each side.
    drawLine(t, x + 2, y, x + 5, y, pl);
    setPixel(t, x + 6, y + 1, f);
    drawLine(t, x + 7, y + 2, x + 7, y + 5, pd);
    setPixel(t, x + 6, y + 6, pd);
    drawLine(t, x + 5, y + 7, x + 2, y + 7, pd);
    setPixel(t, x + 1, y + 6, f);
    drawLine(t, x, y + 5, x, y + 2, pl);
    setPixel(t, x + 1, y + 1, pl);
    // These rows fill the inside of the rim. The second and third carry a positive shade as a
    // highlight; the others are plain p.
    drawLine(t, x + 2, y + 1, x + 5, y + 1, p);
    drawLine(t, x + 1, y + 2, x + 6, y + 2, shadeColour(p, contrastFraction(12)));
    drawLine(t, x + 1, y + 3, x + 6, y + 3, shadeColour(p, contrastFraction(6)));
    drawFilledRectangle(t, x + 1, y + 4, x + 6, y + 5, p);
    drawLine(t, x + 2, y + 6, x + 5, y + 6, p);
}

void drawMagnifier(int32_t x, int32_t y, int32_t plus) {
    ScreenDraw d;
    if (d.image == nullptr) return;
    Image* t = d.image;
    const uint32_t k = 0;
    // The lens is a 9 x 9 outline with no pixel of its own at the lower right, (7, 7); the
    // handle's middle stroke starts there and closes it.
    drawLine(t, x + 2, y, x + 6, y, k);
    setPixel(t, x + 7, y + 1, k);
    drawLine(t, x + 8, y + 2, x + 8, y + 6, k);
    drawLine(t, x + 6, y + 8, x + 2, y + 8, k);
    setPixel(t, x + 1, y + 7, k);
    drawLine(t, x, y + 6, x, y + 2, k);
    setPixel(t, x + 1, y + 1, k);
    // Three diagonal strokes side by side give the handle its thickness and bring the whole sign
    // to 11 x 11 pixels.
    drawLine(t, x + 8, y + 7, x + 10, y + 9, k);
    drawLine(t, x + 7, y + 7, x + 10, y + 10, k);
    drawLine(t, x + 7, y + 8, x + 9, y + 10, k);
    // The bar is drawn in both cases, so plus only adds the upright that turns a minus into a
    // plus.
    drawLine(t, x + 2, y + 4, x + 6, y + 4, k);
    if (plus != 0) drawLine(t, x + 4, y + 2, x + 4, y + 6, k);
}

namespace {

// The two tables are paired by position: entry i of one stands for entry i of the other. A new
// pair must go at the same index in both, and the 7 in mapBytes must grow with them.
const unsigned char kLatin1[7] = {228, 246, 252, 196, 214, 220, 223};
const unsigned char kCodePage[7] = {132, 148, 129, 142, 153, 154, 225};

std::string mapBytes(const std::string& s, const unsigned char* from, const unsigned char* to) {
    std::string out = s;
    for (char& ch : out) {
        // Where char is signed, a byte such as 228 reads as -28 and would never equal a table
        // entry, so it is compared as unsigned.
        unsigned char b = static_cast<unsigned char>(ch);
        // Bytes in neither position of the from table pass through unchanged. Each byte is
        // replaced by one byte, so the length stays the same and widths counted at 8 pixels a
        // character still hold.
        for (int i = 0; i < 7; ++i) {
            if (b == from[i]) {
                ch = static_cast<char>(to[i]);
                break;
            }
        }
    }
    return out;
}

}  // namespace

// The two directions use the same tables swapped. A round trip restores the text unless it already
// held a byte of kCodePage: a 132 passes through here unchanged but comes back as 228.
std::string toFontCodePage(const std::string& s) { return mapBytes(s, kLatin1, kCodePage); }

std::string fromFontCodePage(const std::string& s) { return mapBytes(s, kCodePage, kLatin1); }
