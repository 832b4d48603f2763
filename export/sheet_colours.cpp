/*
 * Turns rows of coverage bytes into 32-bit colours through a table, and fills runs with a single
 * colour. colourRow picks the widest vector unit and passes the row to colourRowWith, which goes
 * pixel by pixel to a 16-byte boundary, leaves the bulk to colourVectors and finishes the rest
 * singly. Each vector stage returns how many pixels it did, and the next one starts there.
 * fillColourRun takes the same path with a constant colour. Whether stores are streaming is a
 * template parameter in the vector code, so it isn't tested at each store. A caller that asked for
 * streaming has to finish with endStreaming.
 */
#include "export/sheet_colours.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// The SSE2 functions carry no target attribute and rely on the build having SSE2 enabled. The AVX2
// ones carry it, so they compile in any x86 build but may run only after the processor check.
#define SHEET_COLOURS_X86 1
#endif

namespace {

// Most of a sheet is background or solid ink, so sixteen pixels are looked at
// together and a uniform group is written as vectors of one colour. Wider
// stores keep fewer writes in flight for the same bytes, which is what a
// sheet far larger than the caches waits on. Every variant writes from a
// destination aligned to its vector width and returns how many pixels it did.
#ifdef SHEET_COLOURS_X86
template <bool Streaming>
void store128(uint32_t* dest, __m128i v) {
    // Both forms need dest on a 16-byte boundary and fault otherwise, which is why the callers
    // align first.
    if constexpr (Streaming) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(dest), v);
    } else {
        _mm_store_si128(reinterpret_cast<__m128i*>(dest), v);
    }
}

// A group of sixteen coverage values: all 0, all 255, or mixed.
enum class Group { Blank, Solid, Mixed };

Group groupOf(const uint8_t* src) {
    // An unaligned load, because the stages align dest and the coverage pointer falls where it
    // may.
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    // The comparison sets a matching byte to all ones and movemask gathers one bit from each, so
    // 0xFFFF means that all sixteen match.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_setzero_si128())) == 0xFFFF) return Group::Blank;
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8(-1))) == 0xFFFF) return Group::Solid;
    return Group::Mixed;
}

// Needs a 16-byte aligned dest. Does whole groups only: for a count of 40 it returns 32 and leaves
// 8 to the caller.
template <bool Streaming>
int64_t colourGroupsSse2(uint32_t* dest, const uint8_t* src, int64_t count, const uint32_t* colourOf) {
    const __m128i background = _mm_set1_epi32(static_cast<int>(colourOf[0]));
    const __m128i pen = _mm_set1_epi32(static_cast<int>(colourOf[255]));
    int64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const Group group = groupOf(src + i);
        if (group != Group::Mixed) {
            const __m128i v = group == Group::Blank ? background : pen;
            for (int k = 0; k < 16; k += 4) store128<Streaming>(dest + i + k, v);
            continue;
        }
        const uint8_t* s = src + i;
        // A mixed group is looked up pixel by pixel, as SSE2 has no table lookup for this; only
        // the stores are vectors.
        for (int k = 0; k < 16; k += 4) {
            store128<Streaming>(dest + i + k,
                                _mm_setr_epi32(static_cast<int>(colourOf[s[k]]), static_cast<int>(colourOf[s[k + 1]]),
                                               static_cast<int>(colourOf[s[k + 2]]),
                                               static_cast<int>(colourOf[s[k + 3]])));
        }
    }
    return i;
}

// Forced inline with the avx2 target, so it can only be called from functions that have that
// target too. dest must be 32-byte aligned.
template <bool Streaming>
inline __attribute__((always_inline, target("avx2"))) void store256(uint32_t* dest, __m256i v) {
    if constexpr (Streaming) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dest), v);
    } else {
        _mm256_store_si256(reinterpret_cast<__m256i*>(dest), v);
    }
}

inline __attribute__((always_inline, target("avx2"))) __m256i eightColours(const uint8_t* s, const uint32_t* colourOf) {
    return _mm256_setr_epi32(static_cast<int>(colourOf[s[0]]), static_cast<int>(colourOf[s[1]]),
                             static_cast<int>(colourOf[s[2]]), static_cast<int>(colourOf[s[3]]),
                             static_cast<int>(colourOf[s[4]]), static_cast<int>(colourOf[s[5]]),
                             static_cast<int>(colourOf[s[6]]), static_cast<int>(colourOf[s[7]]));
}

// The AVX2 form of the group loop, for a dest on a 32-byte boundary. The groups stay at sixteen
// pixels, now written as two vectors of eight.
template <bool Streaming>
__attribute__((target("avx2"))) int64_t colourGroupsAvx2(uint32_t* dest, const uint8_t* src, int64_t count,
                                                          const uint32_t* colourOf) {
    const __m256i background = _mm256_set1_epi32(static_cast<int>(colourOf[0]));
    const __m256i pen = _mm256_set1_epi32(static_cast<int>(colourOf[255]));
    int64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const Group group = groupOf(src + i);
        if (group != Group::Mixed) {
            const __m256i v = group == Group::Blank ? background : pen;
            store256<Streaming>(dest + i, v);
            store256<Streaming>(dest + i + 8, v);
            continue;
        }
        store256<Streaming>(dest + i, eightColours(src + i, colourOf));
        store256<Streaming>(dest + i + 8, eightColours(src + i + 8, colourOf));
    }
    return i;
}

// Used for the pixels at the ends of a row, so that these too go around the caches when the rest
// of the row does. It needs no vector alignment.
void storeOne(uint32_t* dest, uint32_t colour, bool streaming) {
    if (streaming) {
        _mm_stream_si32(reinterpret_cast<int*>(dest), static_cast<int>(colour));
    } else {
        *dest = colour;
    }
}
#else
void storeOne(uint32_t* dest, uint32_t colour, bool) { *dest = colour; }
#endif

VectorUnit findWidestUnit() {
#ifdef SHEET_COLOURS_X86
    // Fills in the data that __builtin_cpu_supports reads, so the answer also holds when asked
    // during static initialisation.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return VectorUnit::Avx2;
    return VectorUnit::Sse2;
#else
    return VectorUnit::Scalar;
#endif
}

}  // namespace

VectorUnit widestVectorUnit() {
    // A function-local static: the first call asks the processor, and threads arriving together
    // wait for that one answer.
    static const VectorUnit widest = findWidestUnit();
    return widest;
}

void colourRow(uint32_t* dest, const uint8_t* coverage, int64_t count, const uint32_t* colourOf,
               bool aroundCaches) {
    colourRowWith(widestVectorUnit(), dest, coverage, count, colourOf, aroundCaches);
}

#ifdef SHEET_COLOURS_X86
namespace {
__m128i fourColours(const uint8_t* s, const uint32_t* colourOf) {
    return _mm_setr_epi32(static_cast<int>(colourOf[s[0]]), static_cast<int>(colourOf[s[1]]),
                          static_cast<int>(colourOf[s[2]]), static_cast<int>(colourOf[s[3]]));
}

// A function of its own because colourVectors isn't compiled for AVX2 and so can't inline the
// 256-bit helpers.
template <bool Streaming>
__attribute__((target("avx2"))) int64_t colourEightAvx2(uint32_t* dest, const uint8_t* src, const uint32_t* colourOf) {
    store256<Streaming>(dest, eightColours(src, colourOf));
    return 8;
}

// The vector part of a row: from a 16-byte aligned dest, a vector of four to
// reach the unit's alignment, whole groups, then a vector of eight and one
// of four while they fit. Answers how many pixels it did.
template <bool Streaming>
int64_t colourVectors(VectorUnit unit, uint32_t* dest, const uint8_t* src, int64_t count, const uint32_t* colourOf) {
    int64_t i = 0;
    if (unit == VectorUnit::Avx2) {
        // dest is on a 16-byte boundary here, so it is either on a 32-byte one already or exactly
        // four pixels short of it.
        if ((reinterpret_cast<uintptr_t>(dest) & 31) != 0 && count >= 4) {
            store128<Streaming>(dest, fourColours(src, colourOf));
            i = 4;
        }
        // Still unaligned only when fewer than four pixels were there to begin with; the caller
        // does those singly.
        if ((reinterpret_cast<uintptr_t>(dest + i) & 31) != 0) return i;
        i += colourGroupsAvx2<Streaming>(dest + i, src + i, count - i, colourOf);
        // Fewer than sixteen pixels are left, so one vector of eight is enough. Starting 16 bytes
        // past a 32-byte boundary with a count of 31, the steps are 4, 16 and 8; 28 is returned
        // and 3 remain.
        if (count - i >= 8) i += colourEightAvx2<Streaming>(dest + i, src + i, colourOf);
    } else {
        i += colourGroupsSse2<Streaming>(dest, src, count, colourOf);
    }
    // After the SSE2 groups up to fifteen pixels can be left, so this may run three times; after
    // the AVX2 steps, once at most.
    for (; count - i >= 4; i += 4) store128<Streaming>(dest + i, fourColours(src + i, colourOf));
    return i;
}
}  // namespace
#endif

void colourRowWith(VectorUnit unit, uint32_t* dest, const uint8_t* coverage, int64_t count,
                   const uint32_t* colourOf, bool aroundCaches) {
    // Relies on the enum being ordered from narrow to wide. Asking for Avx2 on a machine without
    // it gives the widest unit there is instead of an illegal instruction.
    if (static_cast<int>(unit) > static_cast<int>(widestVectorUnit())) unit = widestVectorUnit();
    int64_t i = 0;
#ifdef SHEET_COLOURS_X86
    if (unit != VectorUnit::Scalar) {
        // The pixels before the first 16-byte boundary one by one, the
        // vectors, then the last few pixels one by one below.
        for (; i < count && (reinterpret_cast<uintptr_t>(dest + i) & 15) != 0; ++i)
            storeOne(dest + i, colourOf[coverage[i]], aroundCaches);
        // The loop above ended either on a 16-byte boundary or at count; in the second case
        // nothing is left and the vector part returns 0.
        i += aroundCaches ? colourVectors<true>(unit, dest + i, coverage + i, count - i, colourOf)
                          : colourVectors<false>(unit, dest + i, coverage + i, count - i, colourOf);
    }
#endif
    // At most three pixels after the vector part, or the whole row for the scalar unit.
    for (; i < count; ++i) storeOne(dest + i, colourOf[coverage[i]], aroundCaches);
}

#ifdef SHEET_COLOURS_X86
namespace {
// Needs a 32-byte aligned dest and leaves up to seven pixels to the caller.
template <bool Streaming>
__attribute__((target("avx2"))) int64_t fillAvx2(uint32_t* dest, int64_t count, uint32_t colour) {
    const __m256i v = _mm256_set1_epi32(static_cast<int>(colour));
    int64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        store256<Streaming>(dest + i, v);
        store256<Streaming>(dest + i + 8, v);
    }
    for (; i + 8 <= count; i += 8) store256<Streaming>(dest + i, v);
    return i;
}

}  // namespace
#endif

void fillColourRun(uint32_t* dest, int64_t count, uint32_t colour, bool aroundCaches) {
    int64_t i = 0;
#ifdef SHEET_COLOURS_X86
    const VectorUnit unit = widestVectorUnit();
    // For 30 pixels starting 4 bytes past a 32-byte boundary: three single ones here, a vector of
    // four, sixteen in fillAvx2, another four, and three single ones at the end.
    for (; i < count && (reinterpret_cast<uintptr_t>(dest + i) & 15) != 0; ++i) storeOne(dest + i, colour, aroundCaches);
    const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
    if (unit == VectorUnit::Avx2) {
        if ((reinterpret_cast<uintptr_t>(dest + i) & 31) != 0 && count - i >= 4) {
            aroundCaches ? store128<true>(dest + i, four) : store128<false>(dest + i, four);
            i += 4;
        }
        // Tested again because a run with fewer than four pixels left is not moved to the boundary
        // above, and the 256-bit stores would fault there.
        if ((reinterpret_cast<uintptr_t>(dest + i) & 31) == 0)
            i += aroundCaches ? fillAvx2<true>(dest + i, count - i, colour) : fillAvx2<false>(dest + i, count - i, colour);
    }
    // Does the bulk of the run on a machine without AVX2, and what fillAvx2 left otherwise.
    for (; count - i >= 4; i += 4) aroundCaches ? store128<true>(dest + i, four) : store128<false>(dest + i, four);
#endif
    for (; i < count; ++i) storeOne(dest + i, colour, aroundCaches);
}

void endStreaming() {
#ifdef SHEET_COLOURS_X86
    // Streaming stores are weakly ordered, so without the fence another thread could see a later
    // "done" flag before the pixels. It orders only the stores of the thread that runs it, so each
    // thread that streamed rows has to call it.
    _mm_sfence();
#endif
}
