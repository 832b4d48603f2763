// The toolkit's main loop on the SDL2 window, for run_hold.sh.
//
//   realwindow_hold_probe LOG
//       shows one arrow button at (50, 50), 16 x 15, and runs eventPass(gui,
//       1, 1) as the maker's main loop does until the close button. Logs, with
//       the seconds of the clock the arrow itself reads:
//         ready                      the arrow is drawn
//         pointer X Y                the pointer moved
//         left PHASE T               the left button's phase changed (0 up,
//                                    1 held, 2 released, 3 pressed)
//         fire T                     the arrow fired (its press and repeats)
//         key PREFIX CODE            a key came
//         close                      the close button ended the loop
#include <cstdio>
#include <memory>

#include "gadgets/arrow_button.h"
#include "gadgets/event_pass.h"
#include "gadgets/gadget_state.h"
#include "gadgets/gui.h"
#include "platform/backend_sdl.h"
#include "platform/clock.h"
#include "platform/screen.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LOG\n", argv[0]);
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "w");
    if (!log) return 2;
    std::unique_ptr<Backend> backend = makeSdlBackend();
    if (!openScreen(200, 120, backend.get(), "hold probe")) {
        std::fprintf(log, "no window\n");
        std::fclose(log);
        return 2;
    }
    Gui* gui = createGui();
    Gadget* arrow = createArrowButton(gui, 50, 50, ArrowRight);
    showGadget(arrow);
    flushScreen();
    std::fprintf(log, "ready\n");
    std::fflush(log);

    int32_t lastX = gui->mouseX, lastY = gui->mouseY, lastLeft = gui->leftButton;
    const double end = timerSeconds() + 60;  // never outlive a broken driver
    while (!gui->quitRequested && timerSeconds() < end) {
        eventPass(gui, 1, 1);
        const double t = timerSeconds();
        if (gui->mouseX != lastX || gui->mouseY != lastY)
            std::fprintf(log, "pointer %d %d\n", gui->mouseX, gui->mouseY);
        if (gui->leftButton != lastLeft) std::fprintf(log, "left %d %.4f\n", gui->leftButton, t);
        if (gui->firedGadget == arrow) std::fprintf(log, "fire %.4f\n", t);
        if (gui->keyCode >= 0) std::fprintf(log, "key %d %d\n", gui->keyPrefix, gui->keyCode);
        lastX = gui->mouseX;
        lastY = gui->mouseY;
        lastLeft = gui->leftButton;
        std::fflush(log);
    }
    const bool closed = gui->quitRequested != 0;
    std::fprintf(log, closed ? "close\n" : "timeout\n");
    std::fclose(log);
    destroyGui(gui);
    closeScreen();
    return closed ? 0 : 3;
}
