// The scatter's exchanges with NEON lane inserts and extracts, four or two
// at once where the table phase allows (see canvas/Scatter.cpp), in the
// shape of the AVX2 loop.
#include "canvas/arm/NeonLoops.h"

#if defined(__aarch64__)
#include <arm_neon.h>

namespace glimmerdot::neon {

// Exchanges pixels [i, end) of p, whose partners all lie inside the block,
// pixel i being at table phase `phase`, four or two at a time where the
// phase allows.
// step holds n + 3 entries (the first three again at the end), so that a
// group read from any phase needs no wrap; n is at least 4, so that one
// step back brings a phase below n again. Returns where it stopped (end
// less at most three pixels), with `phase` the phase there.
int64_t scatterGroups(uint32_t* p, const int64_t* step, const uint8_t* grouped, size_t n, size_t& phase, int64_t i,
                      int64_t end) {
    size_t k = phase;
    while (end - i >= 4) {
        const int64_t* s = step + k;
        uint32_t* q = p + i;
        if (grouped[k] & scatterFourAtOnce) {
            const int64_t t0 = s[0];
            const int64_t t1 = 1 + s[1];
            const int64_t t2 = 2 + s[2];
            const int64_t t3 = 3 + s[3];
            const uint32x4_t own = vld1q_u32(q);
            uint32x4_t partners = vdupq_n_u32(q[t0]);
            partners = vsetq_lane_u32(q[t1], partners, 1);
            partners = vsetq_lane_u32(q[t2], partners, 2);
            partners = vsetq_lane_u32(q[t3], partners, 3);
            vst1q_u32(q, partners);
            q[t0] = vgetq_lane_u32(own, 0);
            q[t1] = vgetq_lane_u32(own, 1);
            q[t2] = vgetq_lane_u32(own, 2);
            q[t3] = vgetq_lane_u32(own, 3);
            i += 4;
            k += 4;
        } else if (grouped[k] & scatterTwoAtOnce) {
            const int64_t t0 = s[0];
            const int64_t t1 = 1 + s[1];
            const uint32x2_t own = vld1_u32(q);
            vst1_u32(q, vset_lane_u32(q[t1], vdup_n_u32(q[t0]), 1));
            q[t0] = vget_lane_u32(own, 0);
            q[t1] = vget_lane_u32(own, 1);
            i += 2;
            k += 2;
        } else {
            const uint32_t a = q[0];
            q[0] = q[s[0]];
            q[s[0]] = a;
            i += 1;
            k += 1;
        }
        if (k >= n) {
            k -= n;
        }
    }
    phase = k;
    return i;
}

}  // namespace glimmerdot::neon

#endif
