// The maker's real-window walk, headless, for run_maker.sh.
//
//   realwindow_maker_steps FRAMEDIR
//       runs runMaker on the scripted backend in the current folder through
//       the same steps the script drives with xdotool (open DejaVuSans, render,
//       save, export with Latin Extended-A typed into the options; a keypad edit, render, the wheel and a trough press, a double click into
//       the saved folder and a name beyond ASCII typed and saved) and writes
//       the screen after each step as FRAMEDIR/frame-N.ppm.
//   realwindow_maker_steps --compare SHOT.ppm FRAME.ppm
//       exit 0 when the two agree in every RGB pixel, else 1 with the first
//       differences.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "maker/maker_window.h"
#include "platform/backend_script.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "tests/realwindow/ppm.h"

namespace {

const char* kFontDir = "/usr/share/fonts/truetype/dejavu";

void writeScreen(const std::string& path) {
    const Image* s = screen();
    ppm::write(path, s->width, s->height, ppm::rgbOf(s));
}

int compare(const char* shotPath, const char* framePath) {
    int32_t sw = 0, sh = 0, fw = 0, fh = 0;
    std::vector<unsigned char> shot = ppm::read(shotPath, sw, sh), frame = ppm::read(framePath, fw, fh);
    if (shot.empty() || frame.empty()) return 2;
    if (sw != fw || sh != fh) {
        std::printf("screenshot is %dx%d, frame is %dx%d\n", sw, sh, fw, fh);
        return 1;
    }
    int64_t wrong = 0;
    for (size_t i = 0; i < shot.size(); i += 3) {
        if (shot[i] == frame[i] && shot[i + 1] == frame[i + 1] && shot[i + 2] == frame[i + 2]) continue;
        const size_t p = i / 3;
        if (wrong++ < 5)
            std::printf("pixel (%zu, %zu): %02X%02X%02X, expected %02X%02X%02X\n", p % sw, p / sw,
                        shot[i], shot[i + 1], shot[i + 2], frame[i], frame[i + 1], frame[i + 2]);
    }
    if (wrong) { std::printf("%lld pixels differ\n", static_cast<long long>(wrong)); return 1; }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--compare") return compare(argv[2], argv[3]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FRAMEDIR | --compare SHOT.ppm FRAME.ppm\n", argv[0]);
        return 2;
    }
    const std::string frames = argv[1];
    int32_t taken = 0;
    ScriptBackend b;
    auto frame = [&] {
        b.wait(200).call([&] { writeScreen(frames + "/frame-" + std::to_string(taken++) + ".ppm"); });
    };
    // The same steps, positions and keys as run_maker.sh.
    frame();                                  // 0: the first screen
    b.click(525, 32);                         // "Open Font"
    frame();                                  // 1: the open dialog
    b.click(160, 33).key(kKeyEnd).type(std::string(300, '\b')).type(kFontDir).type("\r");
    frame();                                  // 2: the font folder listed
    b.click(170, 250).type("DejaVuSans.ttf\r");
    frame();                                  // 3: the font open
    b.click(300, 265);                        // "Render"
    frame();                                  // 4: the rendered preview
    b.click(300, 515);                        // "Save Bitmap Font"
    frame();                                  // 5: the save dialog
    b.click(450, 483);                        // "Save BMP" with the default name
    frame();                                  // 6: saved
    b.click(525, 515);                        // "Export..."
    frame();                                  // 7: the export options, Characters selected
    b.type("32-126,0x104-0x17F");              // typed over the selected text
    frame();                                  // 8: the characters counted and previewed
    b.type("\r");                             // Enter: "Export..."
    frame();                                  // 9: the "Export Font" dialog
    b.click(170, 480).key(kKeyEnd).type(std::string(30, '\b')).type("Polish.fnt\r");
    frame();                                  // 10: exported
    // The keypad's Right and Delete (NumLock off) in "Font Height": 30 -> 3 -> 36.
    b.click(180, 70).key(kKeyRight).key(kKeyDelete).type("6");
    frame();                                  // 11: the field edited
    b.click(300, 265);                        // "Render"
    frame();                                  // 12: the 36 point preview
    b.move(300, 400).wheel(1, true).wheel(1, true);
    frame();                                  // 13: two notches across with Shift
    // The trough before the thumb, one page back from 64: the view goes to
    // the start with the thumb, though the bar stood there before the wheel.
    bool wrong = false;
    b.click(37, 457).wait(50).call([&] {
        const MakerWindow* w = currentMakerWindow();
        if (w == nullptr || w->viewX != 0) {
            std::printf("the trough press after the wheel left the view at x %d\n", w ? w->viewX : -1);
            wrong = true;
        }
    });
    frame();                                  // 14: back at the start
    b.click(300, 515);                        // "Save Bitmap Font"
    frame();                                  // 15: the save dialog in the run folder
    b.click(200, 295).click(200, 295);        // a double click on "<DIR> DejaVuSans"
    frame();                                  // 16: entered once, nothing picked
    b.click(170, 480).key(kKeyEnd).type(std::string(30, '\b'));
    b.typeText("Czcionka-\xC5\x82\xC5\xBC.bmp");  // l stroke, z dot above
    frame();                                  // 17: the name typed, "??" for the two
    b.type("\r");
    frame();                                  // 18: saved under DejaVuSans/
    // A double click on "h.ttf", no font, in row 7 of the open dialog, under
    // where the error box's OK comes: the box waits for a click of its own.
    b.click(525, 32);                         // "Open Font"
    b.click(160, 33).key(kKeyEnd).type(std::string(300, '\b')).type(currentDirectory() + "/bad").type("\r");
    b.wait(600).click(380, 177).click(380, 177);
    frame();                                  // 19: "Font not opened: h.ttf: not a font"
    b.click(380, 174);                        // its OK
    frame();                                  // 20: the options greyed
    const int32_t status = runMaker(b);
    if (status != 0 || taken != 21 || wrong) {
        std::printf("the headless maker ended with status %d after %d frames\n", status, taken);
        return 2;
    }
    return 0;
}
