// The mosaic's loops with SSE2: the 4 x 4 blocks in registers and the
// 16-bit column sums of a band (see canvas/Mosaic.cpp).
#include "canvas/x86/X86Loops.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace glimmerdot::sse2 {

namespace {

constexpr uint32_t spareByte = 0xFF000000u;

}  // namespace

// The common 4 x 4 blocks of a full band, each in registers: four rows of
// four pixels summed in 16-bit lanes (at most 16 * 255), the mean a shift
// by 4 (the area is 16). Returns the first column not done.
int64_t mosaicQuads(uint32_t* row0, size_t stride, int64_t w) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i spare = _mm_set1_epi32(int32_t(spareByte));
    __m128i* rows[4];
    for (int k = 0; k < 4; ++k) {
        rows[k] = reinterpret_cast<__m128i*>(row0 + size_t(k) * stride);
    }
    int64_t x0 = 0;
    for (int64_t q = 0; x0 + 4 <= w; ++q, x0 += 4) {
        __m128i p[4];
        __m128i low = zero;
        __m128i high = zero;
        for (int k = 0; k < 4; ++k) {
            p[k] = _mm_loadu_si128(rows[k] + q);
            low = _mm_add_epi16(low, _mm_unpacklo_epi8(p[k], zero));
            high = _mm_add_epi16(high, _mm_unpackhi_epi8(p[k], zero));
        }
        // Lanes of pixels 0 + 2 and 1 + 3, then all four, in the low half.
        __m128i sum = _mm_add_epi16(low, high);
        sum = _mm_add_epi16(sum, _mm_unpackhi_epi64(sum, sum));
        const __m128i mean = _mm_packus_epi16(_mm_srli_epi16(sum, 4), zero);
        const __m128i value = _mm_andnot_si128(spare, _mm_shuffle_epi32(mean, 0));
        for (int k = 0; k < 4; ++k) {
            _mm_storeu_si128(rows[k] + q, _mm_or_si128(_mm_and_si128(p[k], spare), value));
        }
    }
    return x0;
}

// Entries [begin, end) of 16-bit column sums: set to the bytes of the
// first row of a band (add false) or added to. Returns the first entry not
// done.
size_t mosaicAccumulate(uint16_t* sums, const uint8_t* p, size_t begin, size_t end, bool add) {
    size_t e = begin;
    const __m128i zero = _mm_setzero_si128();
    for (; e + 16 <= end; e += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + e));
        __m128i* s = reinterpret_cast<__m128i*>(sums + e);
        __m128i low = _mm_unpacklo_epi8(bytes, zero);
        __m128i high = _mm_unpackhi_epi8(bytes, zero);
        if (add) {
            low = _mm_add_epi16(low, _mm_loadu_si128(s));
            high = _mm_add_epi16(high, _mm_loadu_si128(s + 1));
        }
        _mm_storeu_si128(s, low);
        _mm_storeu_si128(s + 1, high);
    }
    return e;
}

}  // namespace glimmerdot::sse2

#endif
