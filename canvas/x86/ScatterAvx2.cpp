// The scatter's exchanges with AVX2 (SSE4.1's lane inserts and
// extracts), four or two at once where the table phase allows (see
// canvas/Scatter.cpp).
#include "canvas/x86/X86Loops.h"

#if defined(GLIMMERDOT_AVX2)

namespace glimmerdot::avx2 {

// Exchanges pixels [i, end) of p, whose partners all lie inside the block,
// pixel i being at table phase `phase`, four or two at a time where the
// phase allows.
// step holds n + 3 entries (the first three again at the end), so that a
// group read from any phase needs no wrap; n is at least 4, so that one
// step back brings a phase below n again. Returns where it stopped (end
// less at most three pixels), with `phase` the phase there.
GLIMMERDOT_TARGET_AVX2 int64_t scatterGroups(uint32_t* p, const int64_t* step, const uint8_t* grouped, size_t n,
                                             size_t& phase, int64_t i, int64_t end) {
    size_t k = phase;
    while (end - i >= 4) {
        const int64_t* s = step + k;
        uint32_t* q = p + i;
        if (grouped[k] & scatterFourAtOnce) {
            const int64_t t0 = s[0];
            const int64_t t1 = 1 + s[1];
            const int64_t t2 = 2 + s[2];
            const int64_t t3 = 3 + s[3];
            const __m128i own = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            __m128i partners = _mm_cvtsi32_si128(int(q[t0]));
            partners = _mm_insert_epi32(partners, int(q[t1]), 1);
            partners = _mm_insert_epi32(partners, int(q[t2]), 2);
            partners = _mm_insert_epi32(partners, int(q[t3]), 3);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q), partners);
            q[t0] = uint32_t(_mm_cvtsi128_si32(own));
            q[t1] = uint32_t(_mm_extract_epi32(own, 1));
            q[t2] = uint32_t(_mm_extract_epi32(own, 2));
            q[t3] = uint32_t(_mm_extract_epi32(own, 3));
            i += 4;
            k += 4;
        } else if (grouped[k] & scatterTwoAtOnce) {
            const int64_t t0 = s[0];
            const int64_t t1 = 1 + s[1];
            const __m128i own = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q));
            const __m128i partners = _mm_insert_epi32(_mm_cvtsi32_si128(int(q[t0])), int(q[t1]), 1);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(q), partners);
            q[t0] = uint32_t(_mm_cvtsi128_si32(own));
            q[t1] = uint32_t(_mm_extract_epi32(own, 1));
            i += 2;
            k += 2;
        } else {
            const uint32_t a = q[0];
            q[0] = q[s[0]];
            q[s[0]] = a;
            i += 1;
            k += 1;
        }
        if (k >= n) {
            k -= n;
        }
    }
    phase = k;
    return i;
}

}  // namespace glimmerdot::avx2

#endif
