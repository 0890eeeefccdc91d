// The canvas's own loops with AVX2, eight pixels at a time: the tint and
// the copy to the host.
#include "canvas/x86/X86Loops.h"

#if defined(GLIMMERDOT_AVX2)

namespace glimmerdot::avx2 {

// As the SSE2 tint, eight pixels at a time; the last four go through it.
GLIMMERDOT_TARGET_AVX2 size_t tintSpan(uint32_t* w, size_t n, uint32_t keep) {
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256i chosen = _mm256_set1_epi32(int32_t(keep));
    const __m256i spare = _mm256_set1_epi32(int32_t(0xFF000000u));
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* p = reinterpret_cast<__m256i*>(w + i);
        const __m256i v = _mm256_loadu_si256(p);
        __m256i m = _mm256_max_epu8(v, _mm256_srli_epi32(v, 8));
        m = _mm256_and_si256(_mm256_max_epu8(m, _mm256_srli_epi32(v, 16)), low);
        const __m256i spread =
            _mm256_or_si256(m, _mm256_or_si256(_mm256_slli_epi32(m, 8), _mm256_slli_epi32(m, 16)));
        _mm256_storeu_si256(p, _mm256_or_si256(_mm256_and_si256(v, spare), _mm256_and_si256(spread, chosen)));
    }
    return i + sse2::tintSpan(w + i, n - i, keep);
}

// Bytes 2, 1, 0 of each word move to 0, 1, 2 and the spare byte becomes 0.
GLIMMERDOT_TARGET_AVX2 size_t hostOrderSpan(const uint32_t* src, uint32_t* dst, size_t n) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -128, 6, 5, 4, -128, 10, 9, 8, -128, 14, 13, 12, -128,  //
                                           2, 1, 0, -128, 6, 5, 4, -128, 10, 9, 8, -128, 14, 13, 12, -128);
    size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_shuffle_epi8(v, order));
    }
    return x;
}

}  // namespace glimmerdot::avx2

#endif
