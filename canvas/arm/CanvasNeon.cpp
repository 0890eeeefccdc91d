// The canvas's own loops with NEON, four pixels at a time: the fill and
// blit in every blend mode, the monochrome tint and the copy to the host.
#include "canvas/arm/NeonLoops.h"

#if defined(__aarch64__)
#include <arm_neon.h>

#include "canvas/Canvas.h"

namespace glimmerdot::neon {

namespace {

template <class Op>
size_t fillVectors(uint32_t* w, size_t pixels, Op op) {
    const size_t blocks = pixels / 4;
    for (size_t k = 0; k < blocks; ++k) {
        uint8_t* p = reinterpret_cast<uint8_t*>(w + 4 * k);
        vst1q_u8(p, op(vld1q_u8(p)));
    }
    return blocks * 4;
}

// The blended bytes where the mask is set, the destination's spare bytes
// elsewhere: one bit select.
template <class Op>
size_t blitVectors(uint32_t* d, const uint32_t* s, size_t n, Op op) {
    const uint8x16_t colour = vreinterpretq_u8_u32(vdupq_n_u32(0x00FFFFFFu));
    size_t c = 0;
    for (; c + 4 <= n; c += 4) {
        uint8_t* dp = reinterpret_cast<uint8_t*>(d + c);
        const uint8x16_t dv = vld1q_u8(dp);
        const uint8x16_t sv = vld1q_u8(reinterpret_cast<const uint8_t*>(s + c));
        vst1q_u8(dp, vbslq_u8(colour, op(dv, sv), dv));
    }
    return c;
}

}  // namespace

// As with SSE2: the colour vector holds 0 in every spare byte, which each
// operation leaves unchanged (Copy selects, And masks with ones there).
size_t blendSpan(uint32_t mode, uint32_t* w, size_t n, uint32_t c) {
    const uint8x16_t colour = vreinterpretq_u8_u32(vdupq_n_u32(c));
    const uint8x16_t colourBytes = vreinterpretq_u8_u32(vdupq_n_u32(0x00FFFFFFu));
    switch (mode) {
    case Add: return fillVectors(w, n, [&](uint8x16_t d) { return vqaddq_u8(d, colour); });
    case Copy: return fillVectors(w, n, [&](uint8x16_t d) { return vbslq_u8(colourBytes, colour, d); });
    case Xor: return fillVectors(w, n, [&](uint8x16_t d) { return veorq_u8(d, colour); });
    case And: return fillVectors(w, n, [&](uint8x16_t d) { return vandq_u8(d, vornq_u8(colour, colourBytes)); });
    case Or: return fillVectors(w, n, [&](uint8x16_t d) { return vorrq_u8(d, colour); });
    case Invert: return fillVectors(w, n, [&](uint8x16_t d) { return veorq_u8(d, colourBytes); });
    case Subtract: return fillVectors(w, n, [&](uint8x16_t d) { return vqsubq_u8(d, colour); });
    case Max: return fillVectors(w, n, [&](uint8x16_t d) { return vmaxq_u8(d, colour); });
    default: return n;  // every byte unchanged
    }
}

size_t blitSpan(uint32_t mode, uint32_t* d, const uint32_t* s, size_t n) {
    switch (mode) {
    case Add: return blitVectors(d, s, n, [](uint8x16_t a, uint8x16_t b) { return vqaddq_u8(a, b); });
    case Copy: return blitVectors(d, s, n, [](uint8x16_t, uint8x16_t b) { return b; });
    case Xor: return blitVectors(d, s, n, [](uint8x16_t a, uint8x16_t b) { return veorq_u8(a, b); });
    case And: return blitVectors(d, s, n, [](uint8x16_t a, uint8x16_t b) { return vandq_u8(a, b); });
    case Or: return blitVectors(d, s, n, [](uint8x16_t a, uint8x16_t b) { return vorrq_u8(a, b); });
    case Invert: return blitVectors(d, s, n, [](uint8x16_t a, uint8x16_t) { return vmvnq_u8(a); });
    case Subtract: return blitVectors(d, s, n, [](uint8x16_t a, uint8x16_t b) { return vqsubq_u8(a, b); });
    case Max: return blitVectors(d, s, n, [](uint8x16_t a, uint8x16_t b) { return vmaxq_u8(a, b); });
    default: return n;
    }
}

// The largest colour byte of each word into byte 0 by two shifted
// maxima, then spread over bytes 0 to 2 by one byte shuffle; the chosen
// bytes are kept and the spare byte selected back in.
size_t tintSpan(uint32_t* w, size_t n, uint32_t keep) {
    const uint8x16_t chosen = vreinterpretq_u8_u32(vdupq_n_u32(keep));
    const uint8x16_t colourBytes = vreinterpretq_u8_u32(vdupq_n_u32(0x00FFFFFFu));
    const uint8_t spreadOrder[16] = {0, 0, 0, 0xFF, 4, 4, 4, 0xFF, 8, 8, 8, 0xFF, 12, 12, 12, 0xFF};
    const uint8x16_t spread = vld1q_u8(spreadOrder);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint8_t* p = reinterpret_cast<uint8_t*>(w + i);
        const uint32x4_t v = vld1q_u32(w + i);
        const uint8x16_t m = vmaxq_u8(vmaxq_u8(vreinterpretq_u8_u32(v), vreinterpretq_u8_u32(vshrq_n_u32(v, 8))),
                                      vreinterpretq_u8_u32(vshrq_n_u32(v, 16)));
        vst1q_u8(p, vbslq_u8(colourBytes, vandq_u8(vqtbl1q_u8(m, spread), chosen), vreinterpretq_u8_u32(v)));
    }
    return i;
}

// Bytes 2, 1, 0 of each word move to 0, 1, 2 and the spare byte becomes 0
// (a table index past 15 gives 0).
size_t hostOrderSpan(const uint32_t* src, uint32_t* dst, size_t n) {
    const uint8_t orderBytes[16] = {2, 1, 0, 0xFF, 6, 5, 4, 0xFF, 10, 9, 8, 0xFF, 14, 13, 12, 0xFF};
    const uint8x16_t order = vld1q_u8(orderBytes);
    size_t x = 0;
    for (; x + 4 <= n; x += 4) {
        const uint8x16_t v = vld1q_u8(reinterpret_cast<const uint8_t*>(src + x));
        vst1q_u8(reinterpret_cast<uint8_t*>(dst + x), vqtbl1q_u8(v, order));
    }
    return x;
}

}  // namespace glimmerdot::neon

#endif
