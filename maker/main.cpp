// bitmapfont-maker on the real window. Reads no arguments.
#include <cstdio>
#include <string>

#include "maker/maker_window.h"
#include "platform/backend_sdl.h"

// Runs the maker on an SDL backend and exits with its status.
int main() {
    std::string openError;
    auto backend = makeSdlBackend(&openError);
    const int status = runMaker(*backend);
    // Looked at only after the run; any message here overrides status with 1.
    if (!openError.empty()) {
        std::fprintf(stderr, "bitmapfont-maker: cannot open a window: %s\n", openError.c_str());
        return 1;
    }
    return status;
}
