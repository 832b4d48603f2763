// bitmapfont-maker on the real window. Reads no arguments.
#include "maker/maker_window.h"
#include "platform/backend_sdl.h"

int main() {
    auto backend = makeSdlBackend();
    return runMaker(*backend);
}
