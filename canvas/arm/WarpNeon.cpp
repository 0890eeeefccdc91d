// The warp's bilinear sampling with NEON, four destination pixels at a
// time, in the shape of the SSE2 loop (see canvas/Warp.cpp for the
// arithmetic).
#include "canvas/arm/NeonLoops.h"

#if defined(__aarch64__)
#include <arm_neon.h>

namespace glimmerdot::neon {

int32_t warpSpan(uint32_t* d, const uint32_t* a, const uint32_t* b, uint32_t fy, const int32_t* base,
                 const uint16_t* weight, int32_t, int32_t begin, int32_t end) {
    // The source pixels of the four taps are gathered into one vector each
    // and split into the even bytes (red, blue) and the odd bytes (green,
    // spare) as 16-bit lanes, two lanes per pixel, matching the weights'
    // layout.
    const uint16x8_t evenBytes = vdupq_n_u16(0x00FF);
    const uint8x16_t colourBytes = vreinterpretq_u8_u32(vdupq_n_u32(0x00FFFFFFu));
    const uint16x8_t vfy = vdupq_n_u16(uint16_t(fy));
    const uint16x8_t vtop = vdupq_n_u16(uint16_t(256 - fy));
    // Pixels x0 and x0 + 1 of two taps: [left 0, right 0, left 1, right 1].
    auto pairs = [](const uint32_t* row, int32_t x0, int32_t x1) {
        return vcombine_u32(vld1_u32(row + x0), vld1_u32(row + x1));
    };
    // c00 p00 + c10 p10 + c01 p01 + c11 p11 in 16-bit lanes (below 2^16).
    auto blend = [](uint16x8_t p00, uint16x8_t p10, uint16x8_t p01, uint16x8_t p11, uint16x8_t c00, uint16x8_t c10,
                    uint16x8_t c01, uint16x8_t c11) {
        return vmlaq_u16(vmlaq_u16(vmlaq_u16(vmulq_u16(p00, c00), p10, c10), p01, c01), p11, c11);
    };
    int32_t x = begin;
    for (; x + 4 <= end; x += 4) {
        const uint32x4_t a01 = pairs(a, base[x], base[x + 1]);
        const uint32x4_t a23 = pairs(a, base[x + 2], base[x + 3]);
        const uint32x4_t b01 = pairs(b, base[x], base[x + 1]);
        const uint32x4_t b23 = pairs(b, base[x + 2], base[x + 3]);
        const uint16x8_t p00 = vreinterpretq_u16_u32(vuzp1q_u32(a01, a23));
        const uint16x8_t p10 = vreinterpretq_u16_u32(vuzp2q_u32(a01, a23));
        const uint16x8_t p01 = vreinterpretq_u16_u32(vuzp1q_u32(b01, b23));
        const uint16x8_t p11 = vreinterpretq_u16_u32(vuzp2q_u32(b01, b23));
        const uint16x8_t fx = vld1q_u16(weight + 2 * size_t(x));
        const uint16x8_t c11 = vshrq_n_u16(vmulq_u16(fx, vfy), 8);
        const uint16x8_t c10 = vsubq_u16(fx, c11);
        const uint16x8_t c01 = vsubq_u16(vfy, c11);
        const uint16x8_t c00 = vsubq_u16(vtop, c10);
        const uint16x8_t even = blend(vandq_u16(p00, evenBytes), vandq_u16(p10, evenBytes), vandq_u16(p01, evenBytes),
                                      vandq_u16(p11, evenBytes), c00, c10, c01, c11);
        const uint16x8_t odd = blend(vshrq_n_u16(p00, 8), vshrq_n_u16(p10, 8), vshrq_n_u16(p01, 8),
                                     vshrq_n_u16(p11, 8), c00, c10, c01, c11);
        // (odd >> 8) << 8 | even >> 8: the odd sum's high byte stays, the
        // even sum's high byte is shifted in below it.
        const uint8x16_t sample = vreinterpretq_u8_u16(vsriq_n_u16(odd, even, 8));
        uint8_t* p = reinterpret_cast<uint8_t*>(d + x);
        vst1q_u8(p, vbslq_u8(colourBytes, sample, vld1q_u8(p)));
    }
    return x;
}

}  // namespace glimmerdot::neon

#endif
