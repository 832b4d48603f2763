// bitmapfont-demo on the real window. Reads no arguments: the fonts are found
// in the current directory, else in the share folder it was installed with.
#include <cstdio>
#include <string>

#include "demo/demo.h"
#include "platform/backend_sdl.h"

int main() {
    std::string openError;
    auto backend = makeSdlBackend(&openError);
    const int status = runDemo(backend.get(), "bitmapfont-demo");
    if (!openError.empty()) {
        std::fprintf(stderr, "bitmapfont-demo: cannot open a window: %s\n", openError.c_str());
        return 1;
    }
    return status;
}
