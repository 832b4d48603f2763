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
#include "tests/realwindow/ppm.h"

namespace {

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s SCREENSHOT.ppm [FRAME.ppm]\n", argv[0]);
        return 2;
    }
    std::vector<unsigned char> frame;  // RGB of the headless screen
    ScriptBackend backend;
    backend.setCloseWhenDry(false);
    backend.wait(100).call([&] { frame = ppm::rgbOf(screen()); });
    backend.wait(100).type("q");
    if (runDemo(&backend) != 0 || frame.size() != size_t(kDemoWidth) * kDemoHeight * 3) {
        std::printf("the headless demo did not draw its frame\n");
        return 2;
    }
    if (argc == 3) ppm::write(argv[2], kDemoWidth, kDemoHeight, frame);

    int32_t width = 0, height = 0;
    std::vector<unsigned char> shot = ppm::read(argv[1], width, height);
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
