// Turning a row of glyph coverage into sheet colours, the last step of
// rendering a glyph sheet.
#pragma once
#include <cstdint>

// The vector units colourRow can work with, narrowest first. Avx512 needs
// the byte permutes of AVX-512 VBMI besides F and BW.
enum class VectorUnit { Scalar, Sse2, Avx2, Avx512 };

VectorUnit widestVectorUnit();
// The widest unit this machine runs, found once.

// The colours of the 256 coverage values of one sheet as colourRow reads
// them: the table itself and each of its four bytes apart, so that the
// widest unit looks up 64 pixels' colours with a few byte permutes. Made once
// per sheet.
struct SheetPalette {
    explicit SheetPalette(const uint32_t* colours);  // 256 entries
    uint32_t colourOf[256];
    alignas(64) uint8_t channel[4][256];  // channel[k][v]: byte k (from the lowest) of colourOf[v]
};

void colourRow(uint32_t* dest, const uint8_t* coverage, int64_t count, const SheetPalette& palette,
               bool aroundCaches);
// Sets dest[i] = palette.colourOf[coverage[i]] for i < count. aroundCaches:
// the row belongs to a sheet far larger than the caches and is written with
// streaming stores, which neither read the old contents first nor push
// everything else out of the caches; call
// endStreaming after the last row. Uses the widest vector unit of the
// machine.

void colourRowWith(VectorUnit unit, uint32_t* dest, const uint8_t* coverage, int64_t count,
                   const SheetPalette& palette, bool aroundCaches);
// The same with the given unit, or the widest one the machine runs if that
// is narrower.

void fillColourRun(uint32_t* dest, int64_t count, uint32_t colour, bool aroundCaches);
// Sets count pixels from dest to colour with the widest aligned stores the
// machine has; aroundCaches as for colourRow. Nothing for a count below 1.

void endStreaming();
// Orders the streaming stores made so far before every later store.
