// The real window: SDL2, fixed size, streaming texture.
#pragma once
#include <memory>
#include <string>
#include "platform/backend.h"

std::unique_ptr<Backend> makeSdlBackend(std::string* openError = nullptr);
// A new, not yet opened SDL2 window backend. open() makes a fixed-size window
// showing frames through a streaming ARGB8888 texture (the alpha byte is not
// shown). Input is queued by SDL events and handed out at most one change per
// button per pollPointer, wheel notches with them; typed text arrives as code
// page 437 bytes, the keypad with NumLock off as the main block's special
// keys, the window's close request as 255 107. seconds() is a steady clock
// from the backend's creation.
// waitForInput blocks on the X connection (on other video drivers, in SDL's
// own wait) and handles exposure and the window system's upkeep meanwhile.
// When open() fails, *openError (if given; it must outlive the backend) is set
// to the reason, one line; a successful open() empties it.
