// The real window: SDL2, fixed size, streaming texture.
#pragma once
#include <memory>
#include "platform/backend.h"

std::unique_ptr<Backend> makeSdlBackend();
