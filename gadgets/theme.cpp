// Theme values, their initialisation and the colour arithmetic.
#include "gadgets/theme.h"

#include <cmath>

#include "platform/screen.h"

// While this is 0, contrastFraction returns 0 for every k, so shades derived through it equal
// their base colour.
int32_t contrast = 0;
int32_t themeLocked = 0;
int32_t disabledAlpha = 0;
int32_t cellHeight = 0;

// These starting values are repeated in initTheme. With themeLocked set and no colours assigned,
// these are the ones that stay, so change a default in both places.
uint32_t windowColour = 0xC8C8C8;
uint32_t faceColour = 0xCFCFFF;
uint32_t pressedFaceColour = 0xB7C0E0;
uint32_t buttonTextColour = 0x000000;
uint32_t optionTextColour = 0x000000;
uint32_t arrowColour = 0x000000;
uint32_t textColour = 0x000000;
uint32_t fieldTextColour = 0x000000;
uint32_t fieldBackgroundColour = 0xF4F4F4;
uint32_t caretColour = 0x337FFF;

void initTheme(int32_t clear) {
    // Worked out even when themeLocked is set: the lock covers the colours, not the row height.
    cellHeight = textCellHeight();
    if (themeLocked == 0) {
        windowColour = 0xC8C8C8;
        faceColour = 0xCFCFFF;
        pressedFaceColour = 0xB7C0E0;
        buttonTextColour = 0x000000;
        optionTextColour = 0x000000;
        arrowColour = 0x000000;
        textColour = 0x000000;
        fieldTextColour = 0x000000;
        fieldBackgroundColour = 0xF4F4F4;
        caretColour = 0x337FFF;
    }
    // Comes after the colour defaults, because the clear uses textColour and windowColour as they
    // stand now.
    if (clear != 0 && screen() != nullptr) {
        setColours(textColour, windowColour);
        clearScreen();
    }
}

int32_t textCellHeight() {
    const Image* s = screen();
    int32_t rows = textGridRows();
    if (s == nullptr || rows <= 0 || s->height <= 0) return 0;
    // Both values are positive here, so the casts lose nothing. The division truncates: 480 / 34
    // gives 14, hence a cell of 14.
    uint32_t r = static_cast<uint32_t>(s->height) / static_cast<uint32_t>(rows);
    if (r < 8) return 0;
    if (r <= 13) return 8;
    if (r <= 15) return 14;
    return 16;
}

int32_t contrastFraction(int32_t k) {
    // The division below is done in double, so k = 0 would give an infinity or NaN, whose
    // conversion to int32_t is undefined.
    if (k == 0) return 0;
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(contrast) / k));
}

namespace {

uint32_t channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

uint32_t fromChannels(uint32_t r, uint32_t g, uint32_t b) {
    // Each channel must already be 0..255, or its upper bits would spill into the next one.
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

uint32_t shadeChannel(uint32_t v, int32_t delta) {
    // 64 bits: delta may be anywhere in the int32 range.
    int64_t s = static_cast<int64_t>(v) + delta;
    // 20 - 50 gives -30 and becomes 0; 200 + 100 gives 300 and becomes 255.
    if (s < 0) s = 0;
    if (s > 255) s = 255;
    return static_cast<uint32_t>(s);
}

uint32_t roundedMean(uint32_t sum, uint32_t count) {
    return static_cast<uint32_t>(std::nearbyint(static_cast<double>(sum) / count));
}

}  // namespace

uint32_t shadeColour(uint32_t c, int32_t delta) {
    return fromChannels(shadeChannel(channel(c, 16), delta), shadeChannel(channel(c, 8), delta),
                        shadeChannel(channel(c, 0), delta));
}

uint32_t mixColours(uint32_t a, uint32_t b) {
    return fromChannels(roundedMean(channel(a, 16) + channel(b, 16), 2),
                        roundedMean(channel(a, 8) + channel(b, 8), 2),
                        roundedMean(channel(a, 0) + channel(b, 0), 2));
}

uint32_t mixColours3(uint32_t a, uint32_t b, uint32_t c) {
    // Averages the three in one step to weigh them equally; nesting mixColours would give the last
    // colour half the weight.
    return fromChannels(roundedMean(channel(a, 16) + channel(b, 16) + channel(c, 16), 3),
                        roundedMean(channel(a, 8) + channel(b, 8) + channel(c, 8), 3),
                        roundedMean(channel(a, 0) + channel(b, 0) + channel(c, 0), 3));
}
