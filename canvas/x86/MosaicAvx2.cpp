// The mosaic's loops with AVX2: the column sums of a whole band in
// registers and the store of the block values (see canvas/Mosaic.cpp).
#include "canvas/x86/X86Loops.h"

#if defined(GLIMMERDOT_AVX2)

namespace glimmerdot::avx2 {

namespace {

constexpr uint32_t spareByte = 0xFF000000u;

}  // namespace

// The 16-bit column sums of entries [begin, end) of rows 0 .. bh - 1 from
// `first`, 32 entries at a time down the whole band in registers. Returns
// the first entry not done.
GLIMMERDOT_TARGET_AVX2 size_t mosaicBandSums(uint16_t* sums, const uint8_t* first, size_t stride, int64_t bh,
                                           size_t begin, size_t end) {
    size_t e = begin;
    // 64 entries, a cache line of each row, per walk down the band while
    // they last.
    for (; e + 64 <= end; e += 64) {
        __m256i sum[4] = {};
        const uint8_t* p = first + e;
        for (int64_t y = 0; y < bh; ++y, p += stride) {
            for (int k = 0; k < 4; ++k) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
                sum[k] = _mm256_add_epi16(sum[k], _mm256_cvtepu8_epi16(bytes));
            }
        }
        __m256i* s = reinterpret_cast<__m256i*>(sums + e);
        for (int k = 0; k < 4; ++k) {
            _mm256_storeu_si256(s + k, sum[k]);
        }
    }
    for (; e + 32 <= end; e += 32) {
        __m256i low = _mm256_setzero_si256();
        __m256i high = _mm256_setzero_si256();
        const uint8_t* p = first + e;
        for (int64_t y = 0; y < bh; ++y, p += stride) {
            low = _mm256_add_epi16(low, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
            high =
                _mm256_add_epi16(high, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))));
        }
        __m256i* s = reinterpret_cast<__m256i*>(sums + e);
        _mm256_storeu_si256(s, low);
        _mm256_storeu_si256(s + 1, high);
    }
    return e;
}

// Pixels [begin, end) of a row take the colour of `values` and keep their
// spare byte. Returns the first pixel not done.
GLIMMERDOT_TARGET_AVX2 int64_t mosaicStore(uint32_t* row, const uint32_t* values, int64_t begin, int64_t end) {
    const __m256i spare = _mm256_set1_epi32(int32_t(spareByte));
    int64_t x = begin;
    for (; x + 8 <= end; x += 8) {
        __m256i* r = reinterpret_cast<__m256i*>(row + x);
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + x));
        _mm256_storeu_si256(r, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(r), spare), v));
    }
    return x;
}

}  // namespace glimmerdot::avx2

#endif
