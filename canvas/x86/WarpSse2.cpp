// The warp's bilinear sampling with SSE2, four destination pixels at a
// time (see canvas/Warp.cpp for the arithmetic).
#include "canvas/x86/X86Loops.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace glimmerdot::sse2 {

int32_t warpSpan(uint32_t* d, const uint32_t* a, const uint32_t* b, uint32_t fy, const int32_t* base,
                 const uint16_t* weight, int32_t, int32_t begin, int32_t end) {
    constexpr uint32_t spareByte = 0xFF000000u;
    int32_t x = begin;
    // The source pixels of the four taps are gathered into one vector
    // each and split into the even bytes (red, blue) and the odd bytes
    // (green, spare) as 16-bit lanes, two lanes per pixel, matching the
    // weights' layout.
    const __m128i evenBytes = _mm_set1_epi16(0x00FF);
    const __m128i spare = _mm_set1_epi32(int32_t(spareByte));
    const __m128i vfy = _mm_set1_epi16(int16_t(fy));
    const __m128i vtop = _mm_set1_epi16(int16_t(256 - fy));
    auto pair = [](const uint32_t* row, int32_t x0) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x0));  // pixels x0, x0 + 1
    };
    auto blend = [](__m128i p00, __m128i p10, __m128i p01, __m128i p11, __m128i c00, __m128i c10, __m128i c01,
                    __m128i c11) {
        const __m128i s = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(p00, c00), _mm_mullo_epi16(p10, c10)),
                                        _mm_add_epi16(_mm_mullo_epi16(p01, c01), _mm_mullo_epi16(p11, c11)));
        return _mm_srli_epi16(s, 8);
    };
    for (; x + 4 <= end; x += 4) {
        const int32_t x0 = base[x];
        const int32_t x1 = base[x + 1];
        const int32_t x2 = base[x + 2];
        const int32_t x3 = base[x + 3];
        // [left of 0, left of 1, right of 0, right of 1], then the left and
        // the right neighbours of all four pixels.
        const __m128i a01 = _mm_unpacklo_epi32(pair(a, x0), pair(a, x1));
        const __m128i a23 = _mm_unpacklo_epi32(pair(a, x2), pair(a, x3));
        const __m128i b01 = _mm_unpacklo_epi32(pair(b, x0), pair(b, x1));
        const __m128i b23 = _mm_unpacklo_epi32(pair(b, x2), pair(b, x3));
        const __m128i p00 = _mm_unpacklo_epi64(a01, a23);
        const __m128i p10 = _mm_unpackhi_epi64(a01, a23);
        const __m128i p01 = _mm_unpacklo_epi64(b01, b23);
        const __m128i p11 = _mm_unpackhi_epi64(b01, b23);
        const __m128i fx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight + 2 * size_t(x)));
        const __m128i c11 = _mm_srli_epi16(_mm_mullo_epi16(fx, vfy), 8);
        const __m128i c10 = _mm_sub_epi16(fx, c11);
        const __m128i c01 = _mm_sub_epi16(vfy, c11);
        const __m128i c00 = _mm_sub_epi16(vtop, c10);
        const __m128i even = blend(_mm_and_si128(p00, evenBytes), _mm_and_si128(p10, evenBytes),
                                   _mm_and_si128(p01, evenBytes), _mm_and_si128(p11, evenBytes), c00, c10, c01, c11);
        const __m128i odd = blend(_mm_srli_epi16(p00, 8), _mm_srli_epi16(p10, 8), _mm_srli_epi16(p01, 8),
                                  _mm_srli_epi16(p11, 8), c00, c10, c01, c11);
        const __m128i sample = _mm_or_si128(even, _mm_slli_epi16(odd, 8));
        __m128i* p = reinterpret_cast<__m128i*>(d + x);
        _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p), spare), _mm_andnot_si128(spare, sample)));
    }
    return x;
}

}  // namespace glimmerdot::sse2

#endif
