// The zoom's merge and border fade with NEON, four pixels at a time, as
// the SSE2 loops.
#include "canvas/arm/NeonLoops.h"

#if defined(__aarch64__)
#include <arm_neon.h>

namespace glimmerdot::neon {

// The four sources are fetched into the lanes one by one; their spare
// bytes are masked to 0, so the maximum keeps the destination's.
int32_t zoomMerge(uint32_t* d, const uint32_t* s, const int32_t* columns, int32_t begin, int32_t end,
                  const ColumnGroups&) {
    const uint32x4_t colour = vdupq_n_u32(0x00FFFFFFu);
    int32_t x = begin;
    for (; x + 4 <= end; x += 4) {
        uint32x4_t source = vdupq_n_u32(s[columns[x]]);
        source = vsetq_lane_u32(s[columns[x + 1]], source, 1);
        source = vsetq_lane_u32(s[columns[x + 2]], source, 2);
        source = vsetq_lane_u32(s[columns[x + 3]], source, 3);
        uint8_t* p = reinterpret_cast<uint8_t*>(d + x);
        vst1q_u8(p, vmaxq_u8(vld1q_u8(p), vreinterpretq_u8_u32(vandq_u32(source, colour))));
    }
    return x;
}

int64_t fadeSpan(uint32_t* p, int64_t n, uint8_t fade) {
    const uint8x16_t amount = vreinterpretq_u8_u32(vdupq_n_u32(fade * 0x010101u));
    int64_t x = 0;
    for (; x + 4 <= n; x += 4) {
        uint8_t* q = reinterpret_cast<uint8_t*>(p + x);
        vst1q_u8(q, vqsubq_u8(vld1q_u8(q), amount));
    }
    return x;
}

}  // namespace glimmerdot::neon

#endif
