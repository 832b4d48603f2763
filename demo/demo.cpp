#include "demo/demo.h"

#include "fontlib/bitmap_font.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

void drawPattern() {
    Image* target = screen();
    // One lock around the whole pattern, so the window sees it in one frame.
    lockScreen();
    for (int32_t x = 0; x < kDemoWidth; ++x)
        for (int32_t y = 0; y < kDemoHeight; ++y) setPixel(target, x, y, demoPatternColour(x, y));
    unlockScreen();
}

// Where a font named relative to the current directory is read from: there
// when it is there, else from the share folder the programs were installed
// with (the program's folder/../share/bitmapfont); else as named, which then
// fails to load.
std::string findDemoFont(const std::string& relative) {
    if (fileReadable(relative)) return relative;
    const std::string folder = programFolder();
    if (folder.empty()) return relative;
    const std::string installed = folder + "/../share/bitmapfont/" + relative;
    return fileReadable(installed) ? installed : relative;
}

}  // namespace

int32_t runDemo(Backend* backend, const std::string& title) {
    // Without a window nothing can be shown and no key can end the wait.
    if (!openScreen(kDemoWidth, kDemoHeight, backend, title)) return 1;
    drawPattern();

    BitmapFont font;
    initFont(font);
    // The font operations cut ".bmp" from the name they are given, so each
    // call gets a fresh copy. A failed load leaves a font that draws nothing.
    std::string blendingName = findDemoFont(kDemoBlendingFont);
    loadFont(font, blendingName);

    font.penColour = kDemoSample1Pen;
    drawFontText(font, kDemoTextX, kDemoSample1Y, kDemoSampleText);

    font.penColour = kDemoSample2Pen;
    font.backgroundColour = kDemoSample2Box;
    font.drawBackground = 1;
    drawFontText(font, kDemoTextX, kDemoSample2Y, kDemoSampleText);

    // No library font (missing, or not style 1): the built-in font draws it.
    std::string libraryName = findDemoFont(kDemoLibraryFont);
    Image* libraryFont = loadLibraryFont(libraryName);
    drawLibraryFontText(screen(), kDemoTextX, kDemoSample3Y, kDemoSampleText, libraryFont,
                        FontTextMode::Transparent);
    destroyImage(libraryFont);

    waitForKey();
    destroyFont(font);
    closeScreen();
    return 0;
}
