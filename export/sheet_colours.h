// Turning a row of glyph coverage into sheet colours, the last step of
// rendering a glyph sheet.
#pragma once
#include <cstdint>

// The vector units colourRow can work with, narrowest first.
enum class VectorUnit { Scalar, Sse2, Avx2 };

// The widest unit this machine runs, found once.
VectorUnit widestVectorUnit();

void colourRow(uint32_t* dest, const uint8_t* coverage, int64_t count, const uint32_t* colourOf,
               bool aroundCaches);
// Sets dest[i] = colourOf[coverage[i]] for i < count; colourOf has 256
// entries. aroundCaches: the row belongs to a sheet far larger than the
// caches and is written with streaming stores, which neither read the old
// contents first nor push everything else out of the caches; call
// endStreaming after the last row. Uses the widest vector unit of the
// machine.

void colourRowWith(VectorUnit unit, uint32_t* dest, const uint8_t* coverage, int64_t count,
                   const uint32_t* colourOf, bool aroundCaches);
// The same with the given unit, or the widest one the machine runs if that
// is narrower.

void fillColourRun(uint32_t* dest, int64_t count, uint32_t colour, bool aroundCaches);
// Sets count pixels from dest to colour with the widest aligned stores the
// machine has; aroundCaches as for colourRow. Nothing for a count below 1.

// Orders the streaming stores made so far before every later store.
void endStreaming();
