// A small program on the SDL2 window backend for the real-window test.
//
//   realwindow_probe LOG          opens the window, draws the pattern, logs every
//                                 pointer change and key to LOG, draws a box at
//                                 each left click, ends on the close button;
//                                 between polls it waits for input
//   realwindow_probe --check PPM [X Y]
//                                 compares a screenshot with the pattern (and the
//                                 box at X, Y); exit 0 when every pixel matches
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend_sdl.h"
#include "platform/image.h"
#include "tests/realwindow/ppm.h"

namespace {

constexpr int32_t kWidth = 160, kHeight = 120, kBox = 8;
constexpr uint32_t kBoxColour = 0x00FF8040u;  // alpha 0: the window must ignore alpha

// Every pixel differs from its neighbours in each channel, and the alpha byte
// varies, so a shifted, scaled, blended or channel-swapped image shows.
uint32_t patternPixel(int32_t x, int32_t y) {
    uint32_t r = static_cast<uint32_t>(x) & 255, g = static_cast<uint32_t>(y * 2) & 255,
             b = static_cast<uint32_t>(x ^ (y * 3)) & 255, a = static_cast<uint32_t>(x * 7 + y) & 255;
    return a << 24 | r << 16 | g << 8 | b;
}

bool inBox(int32_t x, int32_t y, int32_t boxX, int32_t boxY) {
    return boxX >= 0 && x >= boxX && x < boxX + kBox && y >= boxY && y < boxY + kBox;
}

uint32_t expectedRgb(int32_t x, int32_t y, int32_t boxX, int32_t boxY) {
    return (inBox(x, y, boxX, boxY) ? kBoxColour : patternPixel(x, y)) & 0xFFFFFFu;
}

int check(const char* path, int32_t boxX, int32_t boxY) {
    int32_t width = 0, height = 0;
    const std::vector<unsigned char> rgb = ppm::read(path, width, height);
    if (rgb.empty()) return 2;
    if (width != kWidth || height != kHeight) {
        std::printf("screenshot is %dx%d, window is %dx%d\n", width, height, kWidth, kHeight);
        return 1;
    }
    int64_t wrong = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            uint32_t seen = static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
            uint32_t want = expectedRgb(x, y, boxX, boxY);
            if (seen != want && wrong++ < 5)
                std::printf("pixel (%d, %d): %06X, expected %06X\n", x, y, seen, want);
        }
    if (wrong) { std::printf("%lld pixels differ\n", static_cast<long long>(wrong)); return 1; }
    return 0;
}

void paint(Image& frame, int32_t boxX, int32_t boxY) {
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            *pixelAddress(&frame, x, y) = inBox(x, y, boxX, boxY) ? kBoxColour : patternPixel(x, y);
}

int run(const char* logPath) {
    FILE* log = std::fopen(logPath, "w");
    if (!log) return 2;
    auto backend = makeSdlBackend();
    if (!backend->open(kWidth, kHeight, "realwindow probe")) {
        std::fprintf(log, "open failed\n");
        std::fclose(log);
        return 2;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    Image frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.pitch = kWidth * 4;
    frame.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    paint(frame, -1, -1);
    backend->present(frame);
    std::fprintf(log, "ready\n");
    std::fflush(log);

    int32_t lastX = -2, lastY = -2, lastButtons = -1;
    double end = backend->seconds() + 60;  // never outlive a broken driver
    while (backend->seconds() < end) {
        int32_t x, y, buttons;
        backend->pollPointer(x, y, buttons);
        if (x != lastX || y != lastY || buttons != lastButtons) {
            std::fprintf(log, "pointer %d %d %d\n", x, y, buttons);
            if ((buttons & 1) && !(lastButtons & 1) && x >= 0) {
                paint(frame, x, y);
                backend->present(frame);
            }
            lastX = x;
            lastY = y;
            lastButtons = buttons;
        }
        int32_t across, down;
        backend->pollWheel(across, down);
        if (across != 0 || down != 0) std::fprintf(log, "wheel %d %d\n", across, down);
        std::string key = backend->pollKey();
        if (!key.empty()) {
            std::fprintf(log, "key");
            for (unsigned char c : key) std::fprintf(log, " %u", c);
            std::fprintf(log, "\n");
            if (key == std::string("\xFF\x6B", 2)) {
                std::fprintf(log, "close\n");
                std::fclose(log);
                backend->close();
                return 0;
            }
        }
        std::fflush(log);
        // Blocks until input comes, as the toolkit's idle loop does: every
        // change below must still be seen, and at once.
        backend->waitForInput(1000);
    }
    std::fprintf(log, "timeout\n");
    std::fclose(log);
    backend->close();
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--check") == 0) {
        int32_t boxX = argc >= 5 ? std::atoi(argv[3]) : -1;
        int32_t boxY = argc >= 5 ? std::atoi(argv[4]) : -1;
        return check(argv[2], boxX, boxY);
    }
    if (argc == 2) return run(argv[1]);
    std::fprintf(stderr, "usage: %s LOG | --check PPM [X Y]\n", argv[0]);
    return 2;
}
