// The zoom's merge with AVX2: groups of eight destination columns whose
// sources lie within sixteen columns are fetched with two loads and a
// permute (ColumnGroups); the row's tail goes through the SSE2 merge.
#include "canvas/x86/X86Loops.h"

#if defined(GLIMMERDOT_AVX2)

#include "canvas/Zoom.h"

namespace glimmerdot::avx2 {

namespace {

// The groups of one row; returns the first column not done.
GLIMMERDOT_TARGET_AVX2 int32_t mergeGroups(uint32_t* d, const uint32_t* s, const int32_t* columns,
                                           const ColumnGroups& g) {
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i seven = _mm256_set1_epi32(7);
    int32_t x = g.begin;
    for (size_t n = 0; n < g.base.size(); ++n, x += 8) {
        if (g.base[n] < 0) {
            for (int32_t k = x; k < x + 8; ++k) {
                d[k] = zoomMergePixel(d[k], s[columns[k]]);
            }
            continue;
        }
        const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.index.data() + 8 * n));
        const __m256i source = pick16(s + g.base[n], index, _mm256_cmpgt_epi32(index, seven));
        __m256i* p = reinterpret_cast<__m256i*>(d + x);
        _mm256_storeu_si256(p, _mm256_max_epu8(_mm256_loadu_si256(p), _mm256_and_si256(source, colour)));
    }
    return x;
}

}  // namespace

int32_t zoomMerge(uint32_t* d, const uint32_t* s, const int32_t* columns, int32_t begin, int32_t end,
                  const ColumnGroups& groups) {
    int32_t x = begin;
    if (!groups.base.empty()) {
        x = mergeGroups(d, s, columns, groups);
    }
    return sse2::zoomMerge(d, s, columns, x, end, groups);
}

}  // namespace glimmerdot::avx2

#endif
