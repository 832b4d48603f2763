// The demo's frame as the headless run draws it, for the real-window test.
//
//   realwindow_demo_frame SCREENSHOT.ppm [FRAME.ppm]
//
// runs runDemo on the scripted backend in the current folder, takes the
// screen while it waits for its key, optionally writes it as FRAME.ppm, and
// compares its RGB with the screenshot: exit 0 when every pixel matches.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "platform/backend_script.h"
#include "platform/image.h"
#include "platform/screen.h"

namespace {

bool readToken(FILE* f, std::string& out) {
    out.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '#') {
            while ((c = std::fgetc(f)) != EOF && c != '\n') {}
        } else if (!std::isspace(c)) {
            break;
        }
    }
    while (c != EOF && !std::isspace(c)) {
        out.push_back(static_cast<char>(c));
        c = std::fgetc(f);
    }
    return !out.empty();  // the single whitespace after maxval is consumed here
}

// RGB bytes of an 8-bit P6 file, or empty with a message.
std::vector<unsigned char> readPpm(const char* path, int32_t& width, int32_t& height) {
    FILE* f = std::fopen(path, "rb");
    if (!f) { std::printf("cannot open %s\n", path); return {}; }
    std::string magic, w, h, maxval;
    std::vector<unsigned char> rgb;
    if (readToken(f, magic) && magic == "P6" && readToken(f, w) && readToken(f, h) &&
        readToken(f, maxval) && maxval == "255") {
        width = std::atoi(w.c_str());
        height = std::atoi(h.c_str());
        if (width > 0 && height > 0 && width <= 4096 && height <= 4096) {
            rgb.resize(static_cast<size_t>(width) * height * 3);
            if (std::fread(rgb.data(), 1, rgb.size(), f) != rgb.size()) rgb.clear();
        }
    }
    std::fclose(f);
    if (rgb.empty()) std::printf("%s is not a whole 8-bit P6 file\n", path);
    return rgb;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s SCREENSHOT.ppm [FRAME.ppm]\n", argv[0]);
        return 2;
    }
    std::vector<unsigned char> frame;  // RGB of the headless screen
    ScriptBackend backend;
    backend.setCloseWhenDry(false);
    backend.wait(100).call([&] {
        const Image* s = screen();
        for (int32_t y = 0; y < kDemoHeight; ++y)
            for (int32_t x = 0; x < kDemoWidth; ++x) {
                const uint32_t p = *pixelAddress(s, x, y);
                frame.push_back(static_cast<unsigned char>(p >> 16));
                frame.push_back(static_cast<unsigned char>(p >> 8));
                frame.push_back(static_cast<unsigned char>(p));
            }
    });
    backend.wait(100).type("q");
    if (runDemo(&backend) != 0 || frame.size() != size_t(kDemoWidth) * kDemoHeight * 3) {
        std::printf("the headless demo did not draw its frame\n");
        return 2;
    }
    if (argc == 3) {
        FILE* out = std::fopen(argv[2], "wb");
        if (out) {
            std::fprintf(out, "P6\n%d %d\n255\n", kDemoWidth, kDemoHeight);
            std::fwrite(frame.data(), 1, frame.size(), out);
            std::fclose(out);
        }
    }

    int32_t width = 0, height = 0;
    std::vector<unsigned char> shot = readPpm(argv[1], width, height);
    if (shot.empty()) return 2;
    if (width != kDemoWidth || height != kDemoHeight) {
        std::printf("screenshot is %dx%d, window is %dx%d\n", width, height, kDemoWidth, kDemoHeight);
        return 1;
    }
    int64_t wrong = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = (static_cast<size_t>(y) * width + x) * 3;
            if (shot[i] == frame[i] && shot[i + 1] == frame[i + 1] && shot[i + 2] == frame[i + 2]) continue;
            if (wrong++ < 5)
                std::printf("pixel (%d, %d): %02X%02X%02X, expected %02X%02X%02X\n", x, y, shot[i],
                            shot[i + 1], shot[i + 2], frame[i], frame[i + 1], frame[i + 2]);
        }
    if (wrong) { std::printf("%lld pixels differ\n", static_cast<long long>(wrong)); return 1; }
    return 0;
}
