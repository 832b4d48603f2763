#include "maker/sheet_colours.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Most of a sheet is background or solid ink, so sixteen pixels are looked at
// together and a uniform group is written as four vectors of one colour.
// Streaming stores need a 16-byte aligned destination; dest is aligned here.
#ifdef __SSE2__
template <bool Streaming>
void store(uint32_t* dest, __m128i v) {
    if constexpr (Streaming) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(dest), v);
    } else {
        _mm_store_si128(reinterpret_cast<__m128i*>(dest), v);
    }
}

template <bool Streaming>
int64_t colourGroups(uint32_t* dest, const uint8_t* src, int64_t count, const uint32_t* colourOf) {
    const __m128i none = _mm_setzero_si128(), full = _mm_set1_epi8(-1);
    const __m128i background = _mm_set1_epi32(static_cast<int>(colourOf[0]));
    const __m128i pen = _mm_set1_epi32(static_cast<int>(colourOf[255]));
    int64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, none)) == 0xFFFF) {
            for (int k = 0; k < 16; k += 4) store<Streaming>(dest + i + k, background);
        } else if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, full)) == 0xFFFF) {
            for (int k = 0; k < 16; k += 4) store<Streaming>(dest + i + k, pen);
        } else {
            const uint8_t* s = src + i;
            for (int k = 0; k < 16; k += 4) {
                store<Streaming>(dest + i + k,
                                 _mm_setr_epi32(static_cast<int>(colourOf[s[k]]), static_cast<int>(colourOf[s[k + 1]]),
                                                static_cast<int>(colourOf[s[k + 2]]),
                                                static_cast<int>(colourOf[s[k + 3]])));
            }
        }
    }
    return i;
}
#endif

}  // namespace

void colourRow(uint32_t* dest, const uint8_t* coverage, int64_t count, const uint32_t* colourOf,
               bool aroundCaches) {
    int64_t i = 0;
#ifdef __SSE2__
    // Up to three pixels before the first 16-byte boundary, and the rest
    // after the last whole group, one by one.
    for (; i < count && (reinterpret_cast<uintptr_t>(dest + i) & 15) != 0; ++i) {
        if (aroundCaches) {
            _mm_stream_si32(reinterpret_cast<int*>(dest + i), static_cast<int>(colourOf[coverage[i]]));
        } else {
            dest[i] = colourOf[coverage[i]];
        }
    }
    i += aroundCaches ? colourGroups<true>(dest + i, coverage + i, count - i, colourOf)
                      : colourGroups<false>(dest + i, coverage + i, count - i, colourOf);
    if (aroundCaches) {
        for (; i < count; ++i)
            _mm_stream_si32(reinterpret_cast<int*>(dest + i), static_cast<int>(colourOf[coverage[i]]));
        _mm_sfence();
        return;
    }
#else
    (void)aroundCaches;
#endif
    for (; i < count; ++i) dest[i] = colourOf[coverage[i]];
}
