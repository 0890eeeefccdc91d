// The warp's bilinear sampling with AVX2, eight destination pixels at a
// time; the row's tail goes through the SSE2 loop.
#include "canvas/x86/X86Loops.h"

#if defined(GLIMMERDOT_AVX2)

namespace glimmerdot::avx2 {

namespace {

constexpr uint32_t spareByte = 0xFF000000u;

GLIMMERDOT_TARGET_AVX2 inline __m256i load8(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

GLIMMERDOT_TARGET_AVX2 inline __m256i gather8(const uint32_t* row, __m256i columns) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), columns, 4);
}

GLIMMERDOT_TARGET_AVX2 inline __m256i blend8(__m256i p00, __m256i p10, __m256i p01, __m256i p11, __m256i c00,
                                             __m256i c10, __m256i c01, __m256i c11) {
    const __m256i s = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(p00, c00), _mm256_mullo_epi16(p10, c10)),
                                       _mm256_add_epi16(_mm256_mullo_epi16(p01, c01), _mm256_mullo_epi16(p11, c11)));
    return _mm256_srli_epi16(s, 8);
}

// Eight destination pixels at a time, as in canvas/Warp.cpp. When the
// eight base columns lie within b0 .. b0 + 7 of the first one, b0 (always
// so when magnifying, where neighbouring base columns differ by 0 or 1,
// except at the centre), the four source vectors are loads of eight
// pixels from b0 and b0 + 1 rearranged by the base offsets. Within
// b0 .. b0 + 14 (shrinking moderately) the sixteen pixels from b0 are
// picked from likewise, in two halves. Otherwise the pixels are gathered.
// Returns the first column not done.
GLIMMERDOT_TARGET_AVX2 int32_t sampleSpans(uint32_t* d, const uint32_t* a, const uint32_t* b, uint32_t fy,
                                           const int32_t* base, const uint16_t* weight, int64_t width, int32_t begin,
                                           int32_t end) {
    const __m256i evenBytes = _mm256_set1_epi16(0x00FF);
    const __m256i spare = _mm256_set1_epi32(int32_t(spareByte));
    const __m256i vfy = _mm256_set1_epi16(int16_t(fy));
    const __m256i vtop = _mm256_set1_epi16(int16_t(256 - fy));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i seven = _mm256_set1_epi32(7);
    const __m256i fourteen = _mm256_set1_epi32(14);
    int32_t x = begin;
    for (; x + 8 <= end; x += 8) {
        const __m256i columns = load8(reinterpret_cast<const uint32_t*>(base + x));
        const int32_t b0 = base[x];
        const __m256i offsets = _mm256_sub_epi32(columns, _mm256_set1_epi32(b0));
        // Unsigned, so offsets below 0 fail as well; the loads read up to
        // pixel b0 + 8, which must be inside the row.
        const bool near = _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(offsets, seven), seven)) == -1;
        const bool close =
            _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(offsets, fourteen), fourteen)) == -1;
        __m256i p00;
        __m256i p10;
        __m256i p01;
        __m256i p11;
        if (near && b0 + 8 < width) {
            p00 = _mm256_permutevar8x32_epi32(load8(a + b0), offsets);
            p10 = _mm256_permutevar8x32_epi32(load8(a + b0 + 1), offsets);
            p01 = _mm256_permutevar8x32_epi32(load8(b + b0), offsets);
            p11 = _mm256_permutevar8x32_epi32(load8(b + b0 + 1), offsets);
        } else if (close && b0 + 15 < width) {
            const __m256i right = _mm256_add_epi32(offsets, one);
            const __m256i leftHigh = _mm256_cmpgt_epi32(offsets, seven);
            const __m256i rightHigh = _mm256_cmpgt_epi32(right, seven);
            p00 = pick16(a + b0, offsets, leftHigh);
            p10 = pick16(a + b0, right, rightHigh);
            p01 = pick16(b + b0, offsets, leftHigh);
            p11 = pick16(b + b0, right, rightHigh);
        } else {
            p00 = gather8(a, columns);
            p10 = gather8(a + 1, columns);
            p01 = gather8(b, columns);
            p11 = gather8(b + 1, columns);
        }
        const __m256i fx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + 2 * size_t(x)));
        const __m256i c11 = _mm256_srli_epi16(_mm256_mullo_epi16(fx, vfy), 8);
        const __m256i c10 = _mm256_sub_epi16(fx, c11);
        const __m256i c01 = _mm256_sub_epi16(vfy, c11);
        const __m256i c00 = _mm256_sub_epi16(vtop, c10);
        const __m256i even =
            blend8(_mm256_and_si256(p00, evenBytes), _mm256_and_si256(p10, evenBytes), _mm256_and_si256(p01, evenBytes),
                   _mm256_and_si256(p11, evenBytes), c00, c10, c01, c11);
        const __m256i odd = blend8(_mm256_srli_epi16(p00, 8), _mm256_srli_epi16(p10, 8), _mm256_srli_epi16(p01, 8),
                                   _mm256_srli_epi16(p11, 8), c00, c10, c01, c11);
        const __m256i sample = _mm256_or_si256(even, _mm256_slli_epi16(odd, 8));
        __m256i* p = reinterpret_cast<__m256i*>(d + x);
        _mm256_storeu_si256(
            p, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(p), spare), _mm256_andnot_si256(spare, sample)));
    }
    return x;
}

}  // namespace

int32_t warpSpan(uint32_t* d, const uint32_t* a, const uint32_t* b, uint32_t fy, const int32_t* base,
                 const uint16_t* weight, int32_t width, int32_t begin, int32_t end) {
    const int32_t x = sampleSpans(d, a, b, fy, base, weight, width, begin, end);
    return sse2::warpSpan(d, a, b, fy, base, weight, width, x, end);
}

}  // namespace glimmerdot::avx2

#endif
