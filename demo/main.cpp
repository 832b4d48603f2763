// bitmapfont-demo on the real window. Reads no arguments: the fonts are found
// relative to the current directory.
#include "demo/demo.h"
#include "platform/backend_sdl.h"

int main() {
    auto backend = makeSdlBackend();
    return runDemo(backend.get(), "bitmapfont-demo");
}
