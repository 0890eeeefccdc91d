// The box blur with NEON: groups of four pixels (quads), in bands of rows,
// as described in canvas/Blur.cpp, in the shape of the SSE2 loop.
#include "canvas/arm/NeonLoops.h"

#if defined(__aarch64__)
#include <arm_neon.h>

#include "canvas/BlurGroups.h"

namespace glimmerdot::neon {

namespace {

using namespace blurring;

// --- Quads with NEON -----------------------------------------------------

struct QuadSums {
    uint16x8_t even;
    uint16x8_t odd;
};

#define GLIMMERDOT_QUAD_INLINE __attribute__((always_inline)) inline

GLIMMERDOT_QUAD_INLINE uint16x8_t loadQuad(const uint8_t* row, int32_t x) {
    return vreinterpretq_u16_u8(vld1q_u8(row + 4 * ptrdiff_t(x)));
}

GLIMMERDOT_QUAD_INLINE void storeQuad(uint8_t* row, int32_t x, uint16x8_t v) {
    vst1q_u8(row + 4 * ptrdiff_t(x), vreinterpretq_u8_u16(v));
}

// The odd bytes by shift-and-accumulate; the even bytes are the 16-bit
// lanes' sum less 256 times the odd one (the lanes wrap, the difference,
// at most 3 * 255, does not).
GLIMMERDOT_QUAD_INLINE QuadSums quadSums(uint16x8_t left, uint16x8_t middle, uint16x8_t right) {
    const uint16x8_t odd = vsraq_n_u16(vsraq_n_u16(vshrq_n_u16(left, 8), middle, 8), right, 8);
    const uint16x8_t all = vaddq_u16(vaddq_u16(left, middle), right);
    return {vmlsq_n_u16(all, odd, 256), odd};
}

GLIMMERDOT_QUAD_INLINE QuadSums add(QuadSums a, QuadSums b) {
    return {vaddq_u16(a.even, b.even), vaddq_u16(a.odd, b.odd)};
}

// Quad q's sums: block q / 2, half q % 2.
GLIMMERDOT_QUAD_INLINE uint16_t* quadEntries(uint16_t* slot, int32_t q) {
    return slot + blockEntries * (size_t(q) / 2) + 8 * (size_t(q) % 2);
}

GLIMMERDOT_QUAD_INLINE QuadSums loadQuadSums(const uint16_t* entries) {
    return {vld1q_u16(entries), vld1q_u16(entries + 16)};
}

GLIMMERDOT_QUAD_INLINE void storeQuadSums(uint16_t* entries, QuadSums s) {
    vst1q_u16(entries, s.even);
    vst1q_u16(entries + 16, s.odd);
}

// floor(s / 9) = (s * 7282) >> 16 as the doubling multiply-high with half
// the multiplier: (2 * s * 3641) >> 16, exact as 7282 is even, and no lane
// saturates (s <= 2295). The odd means go into the high bytes by shift and
// insert; the spare bytes are then taken from `kept`.
GLIMMERDOT_QUAD_INLINE uint16x8_t quadMean(QuadSums s, uint16x8_t kept) {
    constexpr int16_t halfMultiplier = int16_t(divisor9Multiplier / 2);
    static_assert(divisor9Multiplier % 2 == 0);
    const uint8x16_t spare = vreinterpretq_u8_u32(vdupq_n_u32(spareByte));
    const uint16x8_t even = vreinterpretq_u16_s16(vqdmulhq_n_s16(vreinterpretq_s16_u16(s.even), halfMultiplier));
    const uint16x8_t odd = vreinterpretq_u16_s16(vqdmulhq_n_s16(vreinterpretq_s16_u16(s.odd), halfMultiplier));
    const uint16x8_t mean = vsliq_n_u16(even, odd, 8);
    return vreinterpretq_u16_u8(vbslq_u8(spare, vreinterpretq_u8_u16(kept), vreinterpretq_u8_u16(mean)));
}

// As octetBand, four pixels wide.
template <int K, bool Tiled>
GLIMMERDOT_QUAD_INLINE void quadBand(uint8_t* top, size_t stride, int32_t x, int32_t nextLeft, uint16_t* entries0,
                                     uint16_t* entries1, uint16x8_t* left, uint16x8_t* out,
                                     [[maybe_unused]] int32_t width) {
    GLIMMERDOT_CHECK(x + 4 < width, "index < screen.width");
    QuadSums older = loadQuadSums(entries0);
    QuadSums old = loadQuadSums(entries1);
    QuadSums shared = older;
    uint16x8_t kept = loadQuad(top, x);
#pragma GCC unroll 16
    for (int k = 1; k <= K; ++k) {
        uint8_t* row = top + size_t(k) * stride;
        const uint16x8_t middle = loadQuad(row, x);
        const QuadSums sums = quadSums(Tiled && k < K ? left[k] : loadQuad(row, x - 1), middle, loadQuad(row, x + 1));
        QuadSums nine;
        if (k % 2 == 1) {
            shared = add(old, sums);
            nine = add(older, shared);
        } else {
            nine = add(shared, sums);
        }
        const uint16x8_t mean = quadMean(nine, kept);
        if (Tiled) {
            if (k < K) {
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
    storeQuadSums(entries0, older);
    storeQuadSums(entries1, old);
}

// As octetPass, four pixels wide.
template <int K>
void quadPass(uint8_t* top, size_t stride, Tiling t, uint16_t* slot0, uint16_t* slot1, int32_t width) {
    uint16x8_t head[K] = {};
    uint16x8_t tail[K] = {};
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
    uint16x8_t left[K];
    for (int k = 1; k < K; ++k) {
        left[k] = t.count > 0 ? loadQuad(top + size_t(k) * stride, t.first - 1) : vdupq_n_u16(0);
    }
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
        const int32_t x = q < t.count ? t.first + 4 * q : (q == t.count && t.head != 0 ? t.head : t.tail);
        GLIMMERDOT_CHECK(x + 4 < width, "index < screen.width");
        storeQuadSums(quadEntries(slot, q), quadSums(loadQuad(row, x - 1), loadQuad(row, x), loadQuad(row, x + 1)));
    }
}

// Bands of four rows, as with SSE2, the last rows in bands of two and one.
void blurByQuads(uint8_t* pixels, size_t stride, int32_t width, int32_t height, uint16_t* slot0, uint16_t* slot1,
                 const RowsAhead& ahead) {
    const Tiling t = tile(pixels, width, 4, 16);
    prepareRows(ahead, 0, 2);
    quadRowSums(slot0, pixels, t, width);
    quadRowSums(slot1, pixels + stride, t, width);
    int32_t o = 1;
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
    if (width < 6) {
        return false;
    }
    blurByQuads(pixels, stride, width, height, slot0, slot1, ahead);
    return true;
}

}  // namespace glimmerdot::neon

#endif
