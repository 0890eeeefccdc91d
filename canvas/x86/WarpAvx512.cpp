// The warp's bilinear sampling with AVX-512, sixteen destination pixels at
// a time; the row's tail goes through the AVX2 loop.
//
// GCC 12's AVX-512 intrinsics start many results from a self-initialised
// "undefined" vector, which -Wmaybe-uninitialized reports wherever they are
// inlined; the warning is off for this file, before the headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "canvas/x86/X86Loops.h"

#if defined(GLIMMERDOT_AVX2)

namespace glimmerdot::avx512 {

namespace {

constexpr uint32_t spareByte = 0xFF000000u;

GLIMMERDOT_TARGET_AVX512 inline __m512i load16(const void* p) { return _mm512_loadu_si512(p); }

GLIMMERDOT_TARGET_AVX512 inline __m512i blend16(__m512i p00, __m512i p10, __m512i p01, __m512i p11, __m512i c00,
                                                __m512i c10, __m512i c01, __m512i c11) {
    const __m512i s = _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(p00, c00), _mm512_mullo_epi16(p10, c10)),
                                       _mm512_add_epi16(_mm512_mullo_epi16(p01, c01), _mm512_mullo_epi16(p11, c11)));
    return _mm512_srli_epi16(s, 8);
}

// Sixteen destination pixels at a time, as in canvas/Warp.cpp and the AVX2
// loop: where the sixteen base columns lie within b0 .. b0 + 15 of the
// first one, b0, the four source vectors are loads of sixteen pixels from
// b0 and b0 + 1 rearranged by the base offsets; within b0 .. b0 + 30 the
// thirty-two pixels from b0 are picked from with a two-register permute;
// otherwise the pixels are gathered. Returns the first column not done.
GLIMMERDOT_TARGET_AVX512 int32_t sampleSpans(uint32_t* d, const uint32_t* a, const uint32_t* b, uint32_t fy,
                                             const int32_t* base, const uint16_t* weight, int64_t width, int32_t begin,
                                             int32_t end) {
    const __m512i evenBytes = _mm512_set1_epi16(0x00FF);
    const __m512i spare = _mm512_set1_epi32(int32_t(spareByte));
    const __m512i vfy = _mm512_set1_epi16(int16_t(fy));
    const __m512i vtop = _mm512_set1_epi16(int16_t(256 - fy));
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i fifteen = _mm512_set1_epi32(15);
    const __m512i thirty = _mm512_set1_epi32(30);
    int32_t x = begin;
    for (; x + 16 <= end; x += 16) {
        const __m512i columns = load16(base + x);
        const int32_t b0 = base[x];
        const __m512i offsets = _mm512_sub_epi32(columns, _mm512_set1_epi32(b0));
        // Unsigned, so offsets below 0 fail as well; the loads read up to
        // pixel b0 + 16 (b0 + 31), which must be inside the row.
        const bool near = _mm512_cmpgt_epu32_mask(offsets, fifteen) == 0;
        const bool close = _mm512_cmpgt_epu32_mask(offsets, thirty) == 0;
        __m512i p00;
        __m512i p10;
        __m512i p01;
        __m512i p11;
        if (near && b0 + 16 < width) {
            p00 = _mm512_permutexvar_epi32(offsets, load16(a + b0));
            p10 = _mm512_permutexvar_epi32(offsets, load16(a + b0 + 1));
            p01 = _mm512_permutexvar_epi32(offsets, load16(b + b0));
            p11 = _mm512_permutexvar_epi32(offsets, load16(b + b0 + 1));
        } else if (close && b0 + 31 < width) {
            const __m512i right = _mm512_add_epi32(offsets, one);
            p00 = _mm512_permutex2var_epi32(load16(a + b0), offsets, load16(a + b0 + 16));
            p10 = _mm512_permutex2var_epi32(load16(a + b0), right, load16(a + b0 + 16));
            p01 = _mm512_permutex2var_epi32(load16(b + b0), offsets, load16(b + b0 + 16));
            p11 = _mm512_permutex2var_epi32(load16(b + b0), right, load16(b + b0 + 16));
        } else {
            p00 = _mm512_i32gather_epi32(columns, a, 4);
            p10 = _mm512_i32gather_epi32(columns, a + 1, 4);
            p01 = _mm512_i32gather_epi32(columns, b, 4);
            p11 = _mm512_i32gather_epi32(columns, b + 1, 4);
        }
        const __m512i fx = load16(weight + 2 * size_t(x));
        const __m512i c11 = _mm512_srli_epi16(_mm512_mullo_epi16(fx, vfy), 8);
        const __m512i c10 = _mm512_sub_epi16(fx, c11);
        const __m512i c01 = _mm512_sub_epi16(vfy, c11);
        const __m512i c00 = _mm512_sub_epi16(vtop, c10);
        const __m512i even =
            blend16(_mm512_and_si512(p00, evenBytes), _mm512_and_si512(p10, evenBytes), _mm512_and_si512(p01, evenBytes),
                    _mm512_and_si512(p11, evenBytes), c00, c10, c01, c11);
        const __m512i odd = blend16(_mm512_srli_epi16(p00, 8), _mm512_srli_epi16(p10, 8), _mm512_srli_epi16(p01, 8),
                                    _mm512_srli_epi16(p11, 8), c00, c10, c01, c11);
        const __m512i sample = _mm512_or_si512(even, _mm512_slli_epi16(odd, 8));
        uint32_t* p = d + x;
        _mm512_storeu_si512(p, _mm512_or_si512(_mm512_and_si512(load16(p), spare), _mm512_andnot_si512(spare, sample)));
    }
    return x;
}

}  // namespace

int32_t warpSpan(uint32_t* d, const uint32_t* a, const uint32_t* b, uint32_t fy, const int32_t* base,
                 const uint16_t* weight, int32_t width, int32_t begin, int32_t end) {
    const int32_t x = sampleSpans(d, a, b, fy, base, weight, width, begin, end);
    return avx2::warpSpan(d, a, b, fy, base, weight, width, x, end);
}

}  // namespace glimmerdot::avx512

#endif
