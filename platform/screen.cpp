#include "platform/screen.h"

#include "platform/screen_internal.h"

namespace {
// Frames are handed to the window at most this often while drawing goes on.
constexpr double kPresentInterval = 0.008;

struct ScreenState {
    Image* image = nullptr;
    Backend* backend = nullptr;
    int32_t columns = 0;
    int32_t rows = 0;
    uint32_t foreground = 0xFFFFFFu;
    uint32_t background = 0;
    int32_t lockDepth = 0;
    bool dirty = false;
    double lastPresent = 0;
    int32_t uncheckedUnlocks = 0;
};

// Reading the clock costs as much as a few pixel writes, so a frame that is
// already dirty looks at it only every this many unlocks.
constexpr int32_t kUnlocksPerClockRead = 64;

ScreenState g;

void present() {
    g.backend->present(*g.image);
    g.dirty = false;
    g.lastPresent = g.backend->seconds();
}
}  // namespace

Backend* screenBackend() { return g.image != nullptr ? g.backend : nullptr; }

bool openScreen(int32_t width, int32_t height, Backend* backend, const std::string& title) {
    if (g.image != nullptr) closeScreen();
    if (backend == nullptr || width < 1 || height < 1) return false;
    Image* image = createImage(width, height, 0);
    if (image == nullptr) return false;
    if (!backend->open(width, height, title)) {
        destroyImage(image);
        return false;
    }
    g = ScreenState{};
    g.image = image;
    g.backend = backend;
    g.columns = width / 8 > 0 ? width / 8 : 1;
    g.rows = height / 8 > 0 ? height / 8 : 1;
    // The first frame drawn is shown at once rather than after 8 ms.
    g.lastPresent = backend->seconds() - 1.0;
    return true;
}

void closeScreen() {
    if (g.image == nullptr) return;
    if (g.dirty) present();
    g.backend->close();
    destroyImage(g.image);
    g = ScreenState{};
}

Image* screen() { return g.image; }

void setTextGrid(int32_t columns, int32_t rows) {
    // A grid without cells would leave the cell height undefined.
    if (columns < 1 || rows < 1) return;
    g.columns = columns;
    g.rows = rows;
}

int32_t textGridColumns() { return g.columns; }
int32_t textGridRows() { return g.rows; }

int32_t builtinCellHeight() {
    if (g.image == nullptr || g.rows < 1) return 8;
    const int32_t r = g.image->height / g.rows;
    if (r >= 16) return 16;
    if (r >= 14) return 14;
    return 8;
}

void setColours(uint32_t foreground, uint32_t background) {
    g.foreground = foreground;
    g.background = background;
}

uint32_t foregroundColour() { return g.foreground; }
uint32_t backgroundColour() { return g.background; }

void clearScreen() {
    if (g.image == nullptr) return;
    lockScreen();
    for (int32_t y = 0; y < g.image->height; ++y) {
        uint32_t* row = pixelAddress(g.image, 0, y);
        for (int32_t x = 0; x < g.image->width; ++x) row[x] = g.background;
    }
    unlockScreen();
}

void lockScreen() {
    if (g.image == nullptr) return;
    ++g.lockDepth;
}

void unlockScreen() {
    if (g.image == nullptr || g.lockDepth == 0) return;
    if (--g.lockDepth > 0) return;
    const bool wasDirty = g.dirty;
    g.dirty = true;
    if (wasDirty && ++g.uncheckedUnlocks < kUnlocksPerClockRead) return;
    g.uncheckedUnlocks = 0;
    if (g.backend->seconds() - g.lastPresent >= kPresentInterval) present();
}

void flushScreen() {
    if (g.image != nullptr && g.dirty) present();
}
