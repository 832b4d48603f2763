#include "platform/pixel_fill.h"

#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

void fillPixels(uint32_t* first, int64_t count, uint32_t colour, bool aroundCaches) {
    int64_t i = 0;
#ifdef __SSE2__
    if (aroundCaches) {
        for (; i < count && (reinterpret_cast<uintptr_t>(first + i) & 15) != 0; ++i) first[i] = colour;
        const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
        for (; i + 4 <= count; i += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(first + i), four);
        _mm_sfence();
    }
#else
    (void)aroundCaches;
#endif
    for (; i < count; ++i) first[i] = colour;
}
