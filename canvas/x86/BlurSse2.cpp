// The box blur with SSE2: groups of four pixels (quads), in bands of rows,
// as described in canvas/Blur.cpp.
#include "canvas/x86/X86Loops.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "canvas/BlurGroups.h"

namespace glimmerdot::sse2 {

namespace {

using namespace blurring;

// --- Quads with SSE2 -----------------------------------------------------

struct QuadSums {
    // Bytes 0 and 2 of each pixel, widened to 16-bit lanes.
    __m128i even;
    // Bytes 1 and 3 of each pixel; byte 3 is the spare one, so every second lane is summed but
    // never used.
    __m128i odd;
};

#if defined(__GNUC__)
#define GLIMMERDOT_QUAD_INLINE __attribute__((always_inline)) inline
#else
#define GLIMMERDOT_QUAD_INLINE __forceinline
#endif

// Unaligned, because the neighbours are read from x - 1 and x + 1.
GLIMMERDOT_QUAD_INLINE __m128i loadQuad(const uint8_t* row, int32_t x) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * ptrdiff_t(x)));
}

GLIMMERDOT_QUAD_INLINE void storeQuad(uint8_t* row, int32_t x, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * ptrdiff_t(x)), v);
}

// Adds each pixel to its left and right neighbours. A lane reaches at most 3 * 255 = 765, and
// three rows of that 2295, so 16 bits never overflow.
GLIMMERDOT_QUAD_INLINE QuadSums quadSums(__m128i left, __m128i middle, __m128i right) {
    const __m128i evenBytes = _mm_set1_epi16(0x00FF);
    return {_mm_add_epi16(_mm_add_epi16(_mm_and_si128(left, evenBytes), _mm_and_si128(middle, evenBytes)),
                          _mm_and_si128(right, evenBytes)),
            _mm_add_epi16(_mm_add_epi16(_mm_srli_epi16(left, 8), _mm_srli_epi16(middle, 8)),
                          _mm_srli_epi16(right, 8))};
}

GLIMMERDOT_QUAD_INLINE QuadSums add(QuadSums a, QuadSums b) {
    return {_mm_add_epi16(a.even, b.even), _mm_add_epi16(a.odd, b.odd)};
}

// Quad q's sums: block q / 2, half q % 2.
GLIMMERDOT_QUAD_INLINE uint16_t* quadEntries(uint16_t* slot, int32_t q) {
    return slot + blockEntries * (size_t(q) / 2) + 8 * (size_t(q) % 2);
}

// The odd half lies 16 entries after the even one, as the block's other quad has its even lanes in
// between. These are aligned accesses, so entries must sit on a 16-byte boundary.
GLIMMERDOT_QUAD_INLINE QuadSums loadQuadSums(const uint16_t* entries) {
    const __m128i* p = reinterpret_cast<const __m128i*>(entries);
    return {_mm_load_si128(p), _mm_load_si128(p + 2)};
}

GLIMMERDOT_QUAD_INLINE void storeQuadSums(uint16_t* entries, QuadSums s) {
    __m128i* p = reinterpret_cast<__m128i*>(entries);
    _mm_store_si128(p, s.even);
    _mm_store_si128(p + 2, s.odd);
}

// The spare lanes of the odd sums are multiplied by 0, so the mean's
// spare byte comes out 0 and the kept one only needs to be or-ed in.
GLIMMERDOT_QUAD_INLINE __m128i quadMean(QuadSums s, __m128i kept) {
    const __m128i multiplier = _mm_set1_epi16(int16_t(divisor9Multiplier));
    const __m128i oddMultiplier = _mm_set1_epi32(int32_t(divisor9Multiplier));
    const __m128i spare = _mm_set1_epi32(int32_t(spareByte));
    // The high half of each product is the mean, at most 255, so the odd means can move up 8 bits
    // beside the even ones.
    const __m128i mean =
        _mm_or_si128(_mm_mulhi_epu16(s.even, multiplier), _mm_slli_epi16(_mm_mulhi_epu16(s.odd, oddMultiplier), 8));
    return _mm_or_si128(mean, _mm_and_si128(kept, spare));
}

// As octetBand, four pixels wide.
template <int K, bool Tiled>
GLIMMERDOT_QUAD_INLINE void quadBand(uint8_t* top, size_t stride, int32_t x, int32_t nextLeft, uint16_t* entries0,
                                     uint16_t* entries1, __m128i* left, __m128i* out,
                                     [[maybe_unused]] int32_t width) {
    // The right neighbours are pixels x + 1 to x + 4.
    GLIMMERDOT_CHECK(x + 4 < width, "index < screen.width");
    // On entry entries0 holds the sums of the row above top and entries1 those of top itself.
    QuadSums older = loadQuadSums(entries0);
    QuadSums old = loadQuadSums(entries1);
    QuadSums shared = older;
    __m128i kept = loadQuad(top, x);
#if defined(__GNUC__)
#pragma GCC unroll 16
#endif
    for (int k = 1; k <= K; ++k) {
        uint8_t* row = top + size_t(k) * stride;
        const __m128i middle = loadQuad(row, x);
        // Rows 1 to K - 1 of the band are also written, so pixel x - 1 there is already blurred by
        // the previous quad; left[k] was loaded before that. Row K is only read.
        const QuadSums sums = quadSums(Tiled && k < K ? left[k] : loadQuad(row, x - 1), middle, loadQuad(row, x + 1));
        QuadSums nine;
        // With row sums S0, S1, ..., k = 1 forms S1 + S2 and adds S0; k = 2 reuses S1 + S2 and
        // adds S3. Two rows thus take three additions instead of four.
        if (k % 2 == 1) {
            shared = add(old, sums);
            nine = add(older, shared);
        } else {
            nine = add(shared, sums);
        }
        const __m128i mean = quadMean(nine, kept);
        if (Tiled) {
            if (k < K) {
                // Must come before the next k stores its mean into this row.
                left[k] = loadQuad(row, nextLeft);
            }
            storeQuad(row - stride, x, mean);
        } else {
            out[k - 1] = mean;
        }
        kept = middle;
        older = old;
        old = sums;
    }
    // The last two rows' sums are what the next band expects, its top being K rows further down.
    storeQuadSums(entries0, older);
    storeQuadSums(entries1, old);
}

// As octetPass, four pixels wide.
template <int K>
void quadPass(uint8_t* top, size_t stride, Tiling t, uint16_t* slot0, uint16_t* slot1, int32_t width) {
    // Head and tail may share pixels with the tiled quads, so their means are computed from
    // unblurred rows and held here until the tiled quads are done.
    __m128i head[K] = {};
    __m128i tail[K] = {};
    // Head and tail sums follow the tiled quads' in the slots, the same order as in quadRowSums.
    int32_t group = t.count;
    if (t.head != 0) {
        quadBand<K, false>(top, stride, t.head, 0, quadEntries(slot0, group), quadEntries(slot1, group), nullptr,
                           head, width);
        ++group;
    }
    if (t.tail != 0) {
        quadBand<K, false>(top, stride, t.tail, 0, quadEntries(slot0, group), quadEntries(slot1, group), nullptr,
                           tail, width);
    }
    __m128i left[K];
    for (int k = 1; k < K; ++k) {
        left[k] = t.count > 0 ? loadQuad(top + size_t(k) * stride, t.first - 1) : _mm_setzero_si128();
    }
    // The last quad has no successor, and loading from x + 3 could run past the row, so it reloads
    // x - 1 instead.
    const int32_t lastX = t.first + 4 * (t.count - 1);
    for (int32_t q = 0; q < t.count; ++q) {
        const int32_t x = t.first + 4 * q;
        quadBand<K, true>(top, stride, x, x < lastX ? x + 3 : x - 1, quadEntries(slot0, q), quadEntries(slot1, q),
                          left, nullptr, width);
    }
    for (int k = 0; k < K; ++k) {
        if (t.head != 0) {
            storeQuad(top + size_t(k) * stride, t.head, head[k]);
        }
        if (t.tail != 0) {
            storeQuad(top + size_t(k) * stride, t.tail, tail[k]);
        }
    }
}

// As octetRowSums, four pixels wide.
void quadRowSums(uint16_t* slot, const uint8_t* row, Tiling t, [[maybe_unused]] int32_t width) {
    const int32_t groups = groupsOf(t);
    for (int32_t q = 0; q < groups; ++q) {
        // With count 2 and both ends present, q = 2 is the head and q = 3 the tail; without a
        // head, q = 2 is the tail.
        const int32_t x = q < t.count ? t.first + 4 * q : (q == t.count && t.head != 0 ? t.head : t.tail);
        GLIMMERDOT_CHECK(x + 4 < width, "index < screen.width");
        storeQuadSums(quadEntries(slot, q), quadSums(loadQuad(row, x - 1), loadQuad(row, x), loadQuad(row, x + 1)));
    }
}

// Bands of four rows, as the octets (also best with the eight vector
// registers of 32-bit x86), the last rows in bands of two and one.
void blurByQuads(uint8_t* pixels, size_t stride, int32_t width, int32_t height, uint16_t* slot0, uint16_t* slot1,
                 const RowsAhead& ahead) {
    const Tiling t = tile(pixels, width, 4, 16);
    prepareRows(ahead, 0, 2);
    quadRowSums(slot0, pixels, t, width);
    quadRowSums(slot1, pixels + stride, t, width);
    int32_t o = 1;
    // A band writes rows o to o + 3 and reads down to o + 4, at most height - 1. Height 9 gives
    // rows 1 to 4 here, 5 and 6 by two, and 7 alone.
    for (; o + 3 <= height - 2; o += 4) {
        prepareRows(ahead, o + 1, 4);
        quadPass<4>(pixels + size_t(o) * stride, stride, t, slot0, slot1, width);
    }
    if (o + 1 <= height - 2) {
        prepareRows(ahead, o + 1, 2);
        quadPass<2>(pixels + size_t(o) * stride, stride, t, slot0, slot1, width);
        o += 2;
    }
    if (o <= height - 2) {
        prepareRows(ahead, o + 1, 1);
        quadPass<1>(pixels + size_t(o) * stride, stride, t, slot0, slot1, width);
    }
}

}  // namespace

bool blur(uint8_t* pixels, size_t stride, int32_t width, int32_t height, uint16_t* slot0, uint16_t* slot1,
          const RowsAhead& ahead) {
    // One quad with a neighbour on each side spans six pixels. On false, nothing has been written.
    if (width < 6) {
        return false;
    }
    blurByQuads(pixels, stride, width, height, slot0, slot1, ahead);
    return true;
}

}  // namespace glimmerdot::sse2

#endif
