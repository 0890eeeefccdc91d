// The 256-bit loops are chosen at run time where the CPU has AVX2; the
// build itself targets SSE2 only (the 32-bit Windows build stays there).
// GLIMMERDOT_SSE2_ONLY leaves them out, to check the SSE2 loops on their
// own. Where GLIMMERDOT_AVX2 is defined, functions marked
// GLIMMERDOT_TARGET_AVX2 may use <immintrin.h> and run once haveAvx2()
// has said yes. Likewise GLIMMERDOT_TARGET_AVX512 (AVX-512 F and BW) and
// haveAvx512().
#pragma once

#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(GLIMMERDOT_SSE2_ONLY)
#define GLIMMERDOT_AVX2 1
#define GLIMMERDOT_TARGET_AVX2 __attribute__((target("avx2")))
#define GLIMMERDOT_TARGET_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))
#include <immintrin.h>

#include <cstdint>

namespace glimmerdot {

inline bool haveAvx2() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}

inline bool haveAvx512() {
    static const bool have = [] {
        __builtin_cpu_init();
        return haveAvx2() && __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
    }();
    return have;
}

// The pixels lo[offsets[k]] for offsets 0 .. 15, from the sixteen pixels
// at lo: the permute takes the low three bits of each offset, and `high`
// (all ones where an offset is 8 or more) picks the second eight.
GLIMMERDOT_TARGET_AVX2 inline __m256i pick16(const uint32_t* lo, __m256i offsets, __m256i high) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo + 8));
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(first, offsets), _mm256_permutevar8x32_epi32(second, offsets),
                              high);
}

}  // namespace glimmerdot
#endif
