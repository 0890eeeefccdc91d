// The canvas's own loops with SSE2, four pixels at a time: the fill and
// blit in every blend mode and the monochrome tint.
#include "canvas/x86/X86Loops.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "canvas/Canvas.h"

namespace glimmerdot::sse2 {

namespace {

// Four pixels at a time through op; returns how many pixels it did.
template <class Op>
size_t fillVectors(uint32_t* w, size_t pixels, Op op) {
    const size_t blocks = pixels / 4;
    for (size_t k = 0; k < blocks; ++k) {
        __m128i* p = reinterpret_cast<__m128i*>(w + 4 * k);
        _mm_storeu_si128(p, op(_mm_loadu_si128(p)));
    }
    return blocks * 4;
}

// Four destination and four source pixels at a time through op, the
// destination's spare bytes put back afterwards.
template <class Op>
size_t blitVectors(uint32_t* d, const uint32_t* s, size_t n, Op op) {
    const __m128i spare = _mm_set1_epi32(int32_t(0xFF000000u));
    size_t c = 0;
    for (; c + 4 <= n; c += 4) {
        __m128i* dp = reinterpret_cast<__m128i*>(d + c);
        const __m128i dv = _mm_loadu_si128(dp);
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + c));
        _mm_storeu_si128(dp, _mm_or_si128(_mm_andnot_si128(spare, op(dv, sv)), _mm_and_si128(spare, dv)));
    }
    return c;
}

}  // namespace

// The colour vector holds 0 in every spare byte, which each operation
// leaves unchanged (And and Copy use masks).
size_t blendSpan(uint32_t mode, uint32_t* w, size_t n, uint32_t c) {
    const __m128i colour = _mm_set1_epi32(int32_t(c));
    const __m128i spare = _mm_set1_epi32(int32_t(0xFF000000u));
    switch (mode) {
    case Add: return fillVectors(w, n, [&](__m128i d) { return _mm_adds_epu8(d, colour); });
    case Copy: return fillVectors(w, n, [&](__m128i d) { return _mm_or_si128(_mm_and_si128(d, spare), colour); });
    case Xor: return fillVectors(w, n, [&](__m128i d) { return _mm_xor_si128(d, colour); });
    case And: return fillVectors(w, n, [&](__m128i d) { return _mm_and_si128(d, _mm_or_si128(colour, spare)); });
    case Or: return fillVectors(w, n, [&](__m128i d) { return _mm_or_si128(d, colour); });
    case Invert: return fillVectors(w, n, [&](__m128i d) { return _mm_xor_si128(d, _mm_set1_epi32(0x00FFFFFF)); });
    case Subtract: return fillVectors(w, n, [&](__m128i d) { return _mm_subs_epu8(d, colour); });
    case Max: return fillVectors(w, n, [&](__m128i d) { return _mm_max_epu8(d, colour); });
    default: return n;  // every byte unchanged
    }
}

size_t blitSpan(uint32_t mode, uint32_t* d, const uint32_t* s, size_t n) {
    switch (mode) {
    case Add: return blitVectors(d, s, n, [](__m128i a, __m128i b) { return _mm_adds_epu8(a, b); });
    case Copy: return blitVectors(d, s, n, [](__m128i, __m128i b) { return b; });
    case Xor: return blitVectors(d, s, n, [](__m128i a, __m128i b) { return _mm_xor_si128(a, b); });
    case And: return blitVectors(d, s, n, [](__m128i a, __m128i b) { return _mm_and_si128(a, b); });
    case Or: return blitVectors(d, s, n, [](__m128i a, __m128i b) { return _mm_or_si128(a, b); });
    case Invert: return blitVectors(d, s, n, [](__m128i a, __m128i) { return _mm_xor_si128(a, _mm_set1_epi32(-1)); });
    case Subtract: return blitVectors(d, s, n, [](__m128i a, __m128i b) { return _mm_subs_epu8(a, b); });
    case Max: return blitVectors(d, s, n, [](__m128i a, __m128i b) { return _mm_max_epu8(a, b); });
    default: return n;
    }
}

// The largest colour byte ends up in byte 0 of each word (the higher bytes
// of the shifted words are don't-cares), is isolated and spread over bytes
// 0 to 2.
size_t tintSpan(uint32_t* w, size_t n, uint32_t keep) {
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i chosen = _mm_set1_epi32(int32_t(keep));
    const __m128i spare = _mm_set1_epi32(int32_t(0xFF000000u));
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(w + i);
        const __m128i v = _mm_loadu_si128(p);
        __m128i m = _mm_max_epu8(v, _mm_srli_epi32(v, 8));
        m = _mm_and_si128(_mm_max_epu8(m, _mm_srli_epi32(v, 16)), low);
        const __m128i spread = _mm_or_si128(m, _mm_or_si128(_mm_slli_epi32(m, 8), _mm_slli_epi32(m, 16)));
        _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(v, spare), _mm_and_si128(spread, chosen)));
    }
    return i;
}

}  // namespace glimmerdot::sse2

#endif
