// The 256-bit loops are chosen at run time where the CPU has AVX2; the
// build itself targets SSE2 only (the 32-bit Windows build stays there).
// GLIMMERDOT_SSE2_ONLY leaves them out, to check the SSE2 loops on their
// own. Where GLIMMERDOT_AVX2 is defined, functions marked
// GLIMMERDOT_TARGET_AVX2 may use <immintrin.h> and run once haveAvx2()
// has said yes.
#pragma once

#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(GLIMMERDOT_SSE2_ONLY)
#define GLIMMERDOT_AVX2 1
#define GLIMMERDOT_TARGET_AVX2 __attribute__((target("avx2")))
#include <immintrin.h>

namespace glimmerdot {

inline bool haveAvx2() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}

}  // namespace glimmerdot
#endif
