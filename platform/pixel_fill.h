// Filling runs of pixels, shared by image creation and filled boxes
// (internal to platform/).
#pragma once
#include <cstdint>

// Pixel runs of a fill at least this large are written around the caches.
constexpr int64_t kStreamedFillPixels = int64_t{1} << 20;

void fillPixels(uint32_t* first, int64_t count, uint32_t colour, bool aroundCaches);
// Sets count pixels from first to colour. aroundCaches: part of a fill far
// larger than the caches (a new glyph sheet of many megabytes), which is then
// written with streaming stores that neither read the old contents first nor
// push everything else out of the caches.
