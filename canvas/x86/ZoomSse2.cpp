// The zoom's merge and border fade with SSE2, four pixels at a time.
#include "canvas/x86/X86Loops.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace glimmerdot::sse2 {

// The four sources are fetched one by one; their spare bytes are masked to
// 0, so the maximum keeps the destination's.
int32_t zoomMerge(uint32_t* d, const uint32_t* s, const int32_t* columns, int32_t begin, int32_t end,
                  const ColumnGroups&) {
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    int32_t x = begin;
    for (; x + 4 <= end; x += 4) {
        const __m128i source = _mm_set_epi32(int32_t(s[columns[x + 3]]), int32_t(s[columns[x + 2]]),
                                             int32_t(s[columns[x + 1]]), int32_t(s[columns[x]]));
        __m128i* p = reinterpret_cast<__m128i*>(d + x);
        _mm_storeu_si128(p, _mm_max_epu8(_mm_loadu_si128(p), _mm_and_si128(source, colour)));
    }
    return x;
}

int64_t fadeSpan(uint32_t* p, int64_t n, uint8_t fade) {
    const __m128i amount = _mm_set1_epi32(int32_t(fade * 0x010101u));
    int64_t x = 0;
    for (; x + 4 <= n; x += 4) {
        __m128i* q = reinterpret_cast<__m128i*>(p + x);
        _mm_storeu_si128(q, _mm_subs_epu8(_mm_loadu_si128(q), amount));
    }
    return x;
}

}  // namespace glimmerdot::sse2

#endif
