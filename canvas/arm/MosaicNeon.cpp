// The mosaic's loops with NEON (see canvas/Mosaic.cpp): the 4 x 4 blocks
// in registers and the 16-bit column sums of a band, as with SSE2; the
// column sums of a whole band down the rows in registers and the store of
// the block values, as with AVX2.
#include "canvas/arm/NeonLoops.h"

#if defined(__aarch64__)
#include <arm_neon.h>

namespace glimmerdot::neon {

namespace {

inline uint8x16_t colourMask() { return vreinterpretq_u8_u32(vdupq_n_u32(0x00FFFFFFu)); }

}  // namespace

// Four rows of four pixels summed in 16-bit lanes (at most 16 * 255), the
// mean a shift by 4 (the area is 16).
int64_t mosaicQuads(uint32_t* row0, size_t stride, int64_t w) {
    const uint8x16_t colour = colourMask();
    uint8_t* rows[4];
    for (int k = 0; k < 4; ++k) {
        rows[k] = reinterpret_cast<uint8_t*>(row0 + size_t(k) * stride);
    }
    int64_t x0 = 0;
    for (; x0 + 4 <= w; x0 += 4) {
        const size_t at = 4 * size_t(x0);
        uint8x16_t p[4];
        for (int k = 0; k < 4; ++k) {
            p[k] = vld1q_u8(rows[k] + at);
        }
        // Lanes of pixels 0 and 1, and of 2 and 3, over the four rows.
        uint16x8_t low = vaddl_u8(vget_low_u8(p[0]), vget_low_u8(p[1]));
        uint16x8_t high = vaddl_high_u8(p[0], p[1]);
        low = vaddw_u8(vaddw_u8(low, vget_low_u8(p[2])), vget_low_u8(p[3]));
        high = vaddw_high_u8(vaddw_high_u8(high, p[2]), p[3]);
        // Pixels 0 + 2 and 1 + 3, then all four.
        const uint16x8_t pairs = vaddq_u16(low, high);
        const uint16x4_t sum = vadd_u16(vget_low_u16(pairs), vget_high_u16(pairs));
        const uint8x8_t mean = vshrn_n_u16(vcombine_u16(sum, sum), 4);
        const uint8x16_t value = vreinterpretq_u8_u32(vdupq_lane_u32(vreinterpret_u32_u8(mean), 0));
        for (int k = 0; k < 4; ++k) {
            vst1q_u8(rows[k] + at, vbslq_u8(colour, value, p[k]));
        }
    }
    return x0;
}

size_t mosaicAccumulate(uint16_t* sums, const uint8_t* p, size_t begin, size_t end, bool add) {
    size_t e = begin;
    for (; e + 16 <= end; e += 16) {
        const uint8x16_t bytes = vld1q_u8(p + e);
        uint16x8_t low;
        uint16x8_t high;
        if (add) {
            low = vaddw_u8(vld1q_u16(sums + e), vget_low_u8(bytes));
            high = vaddw_high_u8(vld1q_u16(sums + e + 8), bytes);
        } else {
            low = vmovl_u8(vget_low_u8(bytes));
            high = vmovl_high_u8(bytes);
        }
        vst1q_u16(sums + e, low);
        vst1q_u16(sums + e + 8, high);
    }
    return e;
}

// 64 entries, a cache line of each row, per walk down the band, in eight
// accumulators.
size_t mosaicBandSums(uint16_t* sums, const uint8_t* first, size_t stride, int64_t bh, size_t begin, size_t end) {
    size_t e = begin;
    for (; e + 64 <= end; e += 64) {
        uint16x8_t sum[8];
        for (uint16x8_t& s : sum) {
            s = vdupq_n_u16(0);
        }
        const uint8_t* p = first + e;
        for (int64_t y = 0; y < bh; ++y, p += stride) {
            for (int k = 0; k < 4; ++k) {
                const uint8x16_t bytes = vld1q_u8(p + 16 * k);
                sum[2 * k] = vaddw_u8(sum[2 * k], vget_low_u8(bytes));
                sum[2 * k + 1] = vaddw_high_u8(sum[2 * k + 1], bytes);
            }
        }
        for (int k = 0; k < 8; ++k) {
            vst1q_u16(sums + e + 8 * size_t(k), sum[k]);
        }
    }
    return e;
}

int64_t mosaicStore(uint32_t* row, const uint32_t* values, int64_t begin, int64_t end) {
    const uint8x16_t colour = colourMask();
    int64_t x = begin;
    for (; x + 4 <= end; x += 4) {
        uint8_t* r = reinterpret_cast<uint8_t*>(row + x);
        vst1q_u8(r, vbslq_u8(colour, vld1q_u8(reinterpret_cast<const uint8_t*>(values + x)), vld1q_u8(r)));
    }
    return x;
}

}  // namespace glimmerdot::neon

#endif
