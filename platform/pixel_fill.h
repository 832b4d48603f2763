// Filling runs of pixels, shared by image creation and filled boxes
// (internal to platform/).
#pragma once
#include <cstdint>

void fillPixels(uint32_t* first, int64_t count, uint32_t colour);
// Sets count pixels from first to colour.
