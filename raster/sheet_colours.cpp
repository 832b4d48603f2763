// Colouring rows of glyph coverage into sheet pixels with the widest vector
// unit the machine has.
//
// Sections: groups of sixteen pixels (SSE2, AVX2, AVX-512); choosing the
// unit (widestVectorUnit, SheetPalette); whole rows (colourRow,
// colourRowWith); runs of one colour (fillColourRun, endStreaming).
#include "raster/sheet_colours.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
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
    if constexpr (Streaming) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(dest), v);
    } else {
        _mm_store_si128(reinterpret_cast<__m128i*>(dest), v);
    }
}

// A group of sixteen coverage values: all 0, all 255, or mixed.
enum class Group { Blank, Solid, Mixed };

Group groupOf(const uint8_t* src) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_setzero_si128())) == 0xFFFF) return Group::Blank;
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8(-1))) == 0xFFFF) return Group::Solid;
    return Group::Mixed;
}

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
        for (int k = 0; k < 16; k += 4) {
            store128<Streaming>(dest + i + k,
                                _mm_setr_epi32(static_cast<int>(colourOf[s[k]]), static_cast<int>(colourOf[s[k + 1]]),
                                               static_cast<int>(colourOf[s[k + 2]]),
                                               static_cast<int>(colourOf[s[k + 3]])));
        }
    }
    return i;
}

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
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi"))
        return VectorUnit::Avx512;
    if (__builtin_cpu_supports("avx2")) return VectorUnit::Avx2;
    return VectorUnit::Sse2;
#else
    return VectorUnit::Scalar;
#endif
}

}  // namespace

VectorUnit widestVectorUnit() {
    static const VectorUnit widest = findWidestUnit();
    return widest;
}

SheetPalette::SheetPalette(const uint32_t* colours) {
    for (int v = 0; v < 256; ++v) {
        colourOf[v] = colours[v];
        for (int k = 0; k < 4; ++k) channel[k][v] = static_cast<uint8_t>(colours[v] >> (8 * k));
    }
}

void colourRow(uint32_t* dest, const uint8_t* coverage, int64_t count, const SheetPalette& palette,
               bool aroundCaches) {
    colourRowWith(widestVectorUnit(), dest, coverage, count, palette, aroundCaches);
}

#ifdef SHEET_COLOURS_X86
namespace {
__m128i fourColours(const uint8_t* s, const uint32_t* colourOf) {
    return _mm_setr_epi32(static_cast<int>(colourOf[s[0]]), static_cast<int>(colourOf[s[1]]),
                          static_cast<int>(colourOf[s[2]]), static_cast<int>(colourOf[s[3]]));
}

template <bool Streaming>
__attribute__((target("avx2"))) int64_t colourEightAvx2(uint32_t* dest, const uint8_t* src, const uint32_t* colourOf) {
    store256<Streaming>(dest, eightColours(src, colourOf));
    return 8;
}

#define SHEET_COLOURS_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// One byte of the colours of 64 coverage values: two permutes over the
// table's halves, chosen by each value's top bit.
inline SHEET_COLOURS_AVX512 __attribute__((always_inline)) __m512i channelOf(const __m512i* table, __m512i coverage,
                                                                             __mmask64 upper) {
    const __m512i low = _mm512_permutex2var_epi8(table[0], coverage, table[1]);
    const __m512i high = _mm512_permutex2var_epi8(table[2], coverage, table[3]);
    return _mm512_mask_blend_epi8(upper, low, high);
}

struct UnpackOrder {
    alignas(64) uint8_t bytes[64];
    constexpr UnpackOrder() : bytes() {
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                for (int i = 0; i < 4; ++i) bytes[16 * j + 4 * k + i] = static_cast<uint8_t>(16 * k + 4 * j + i);
    }
};
constexpr UnpackOrder kUnpackOrder;

// Groups of 64 pixels from a 64-byte aligned dest: the four bytes of their
// colours are looked up apart and interleaved into pixels. The interleaving
// works within 16-byte lanes, so the coverage is first reordered to come out
// in place: vector k, lane j of the result takes pixels 16k + 4j .. + 3,
// which the unpacks draw from coverage bytes 16j + 4k .. + 3.
template <bool Streaming>
SHEET_COLOURS_AVX512 int64_t colourGroupsAvx512(uint32_t* dest, const uint8_t* src, int64_t count,
                                                const SheetPalette& palette) {
    __m512i table[4][4];
    for (int k = 0; k < 4; ++k)
        for (int q = 0; q < 4; ++q) table[k][q] = _mm512_load_si512(palette.channel[k] + 64 * q);
    const __m512i reorder = _mm512_load_si512(kUnpackOrder.bytes);
    int64_t i = 0;
    for (; i + 64 <= count; i += 64) {
        // Two sources that are the same (the one-source permute leaves a
        // register undefined, which the compiler warns about).
        const __m512i loaded = _mm512_loadu_si512(src + i);
        const __m512i coverage = _mm512_permutex2var_epi8(loaded, reorder, loaded);
        const __mmask64 upper = _mm512_movepi8_mask(coverage);
        const __m512i c0 = channelOf(table[0], coverage, upper), c1 = channelOf(table[1], coverage, upper);
        const __m512i c2 = channelOf(table[2], coverage, upper), c3 = channelOf(table[3], coverage, upper);
        const __m512i low01 = _mm512_unpacklo_epi8(c0, c1), high01 = _mm512_unpackhi_epi8(c0, c1);
        const __m512i low23 = _mm512_unpacklo_epi8(c2, c3), high23 = _mm512_unpackhi_epi8(c2, c3);
        const __m512i pixels[4] = {_mm512_unpacklo_epi16(low01, low23), _mm512_unpackhi_epi16(low01, low23),
                                   _mm512_unpacklo_epi16(high01, high23), _mm512_unpackhi_epi16(high01, high23)};
        for (int k = 0; k < 4; ++k) {
            if constexpr (Streaming) {
                _mm512_stream_si512(reinterpret_cast<__m512i*>(dest + i + 16 * k), pixels[k]);
            } else {
                _mm512_store_si512(reinterpret_cast<__m512i*>(dest + i + 16 * k), pixels[k]);
            }
        }
    }
    return i;
}

// The vector part of a row: from a 16-byte aligned dest, vectors of four to
// reach the unit's alignment, whole groups, then a vector of eight and one
// of four while they fit. Answers how many pixels it did.
template <bool Streaming>
int64_t colourVectors(VectorUnit unit, uint32_t* dest, const uint8_t* src, int64_t count, const SheetPalette& palette) {
    const uint32_t* colourOf = palette.colourOf;
    int64_t i = 0;
    if (unit == VectorUnit::Avx512) {
        // Vectors of four up to a 64-byte boundary, whole groups of 64, and
        // the rest as the AVX2 unit does it.
        for (; count - i >= 4 && (reinterpret_cast<uintptr_t>(dest + i) & 63) != 0; i += 4)
            store128<Streaming>(dest + i, fourColours(src + i, colourOf));
        if ((reinterpret_cast<uintptr_t>(dest + i) & 63) == 0)
            i += colourGroupsAvx512<Streaming>(dest + i, src + i, count - i, palette);
        unit = VectorUnit::Avx2;
    }
    if (unit == VectorUnit::Avx2) {
        if ((reinterpret_cast<uintptr_t>(dest + i) & 31) != 0 && count - i >= 4) {
            store128<Streaming>(dest + i, fourColours(src + i, colourOf));
            i += 4;
        }
        if ((reinterpret_cast<uintptr_t>(dest + i) & 31) != 0) return i;
        i += colourGroupsAvx2<Streaming>(dest + i, src + i, count - i, colourOf);
        if (count - i >= 8) i += colourEightAvx2<Streaming>(dest + i, src + i, colourOf);
    } else {
        i += colourGroupsSse2<Streaming>(dest, src, count, colourOf);
    }
    for (; count - i >= 4; i += 4) store128<Streaming>(dest + i, fourColours(src + i, colourOf));
    return i;
}
}  // namespace
#endif

void colourRowWith(VectorUnit unit, uint32_t* dest, const uint8_t* coverage, int64_t count,
                   const SheetPalette& palette, bool aroundCaches) {
    const uint32_t* colourOf = palette.colourOf;
    if (static_cast<int>(unit) > static_cast<int>(widestVectorUnit())) unit = widestVectorUnit();
    int64_t i = 0;
#ifdef SHEET_COLOURS_X86
    if (unit != VectorUnit::Scalar) {
        // The pixels before the first 16-byte boundary one by one, the
        // vectors, then the last few pixels one by one below.
        for (; i < count && (reinterpret_cast<uintptr_t>(dest + i) & 15) != 0; ++i)
            storeOne(dest + i, colourOf[coverage[i]], aroundCaches);
        i += aroundCaches ? colourVectors<true>(unit, dest + i, coverage + i, count - i, palette)
                          : colourVectors<false>(unit, dest + i, coverage + i, count - i, palette);
    }
#endif
    for (; i < count; ++i) storeOne(dest + i, colourOf[coverage[i]], aroundCaches);
}

#ifdef SHEET_COLOURS_X86
namespace {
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
    for (; i < count && (reinterpret_cast<uintptr_t>(dest + i) & 15) != 0; ++i) storeOne(dest + i, colour, aroundCaches);
    const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
    if (unit == VectorUnit::Avx2) {
        if ((reinterpret_cast<uintptr_t>(dest + i) & 31) != 0 && count - i >= 4) {
            aroundCaches ? store128<true>(dest + i, four) : store128<false>(dest + i, four);
            i += 4;
        }
        if ((reinterpret_cast<uintptr_t>(dest + i) & 31) == 0)
            i += aroundCaches ? fillAvx2<true>(dest + i, count - i, colour) : fillAvx2<false>(dest + i, count - i, colour);
    }
    for (; count - i >= 4; i += 4) aroundCaches ? store128<true>(dest + i, four) : store128<false>(dest + i, four);
#endif
    for (; i < count; ++i) storeOne(dest + i, colour, aroundCaches);
}

void endStreaming() {
#ifdef SHEET_COLOURS_X86
    _mm_sfence();
#endif
}
