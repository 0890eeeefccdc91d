// The one random source: L'Ecuyer's three-component combined Tausworthe
// generator (taus88), seeded with fixed values so that a run of frames
// always makes the same decisions.
//
// The conversions below are the only ones callers may use; each draw is a
// fresh call of randomU32, so an extra or missing call shifts every later
// decision.
#pragma once

#include <cstdint>

namespace glimmerdot {

struct Random {
    uint32_t s1 = 390451501u;
    uint32_t s2 = 613566701u;
    uint32_t s3 = 858993401u;
};

// One step of each component (q, s, r = k - s, mask = ~0 << (32 - k)):
//   b = ((x << q) ^ x) >> r;  x = ((x & mask) << s) ^ b
inline uint32_t randomU32(Random& g) {
    uint32_t b = ((g.s1 << 13) ^ g.s1) >> 19;
    g.s1 = ((g.s1 & 4294967294u) << 12) ^ b;
    b = ((g.s2 << 2) ^ g.s2) >> 25;
    g.s2 = ((g.s2 & 4294967288u) << 4) ^ b;
    b = ((g.s3 << 3) ^ g.s3) >> 11;
    g.s3 = ((g.s3 & 4294967280u) << 17) ^ b;
    return g.s1 ^ g.s2 ^ g.s3;
}

constexpr double randomMax = 4294967295.0;  // 2^32 - 1

// u = r / (2^32 - 1), in [0, 1]; 1.0 only for r = 2^32 - 1.
inline double unitValue(uint32_t r) { return r * (1.0 / randomMax); }

// r * (c / (2^32 - 1)) + a: a value in [a, a + c]. The multiplier is
// computed in double first, as written.
inline double scaledUnit(uint32_t r, double c, double a) { return r * (c / randomMax) + a; }

// trunc(u * n): 0 .. n - 1, and n for the largest value only.
inline int32_t smallInteger(uint32_t r, int32_t n) {
    return static_cast<int32_t>(unitValue(r) * n);
}

}  // namespace glimmerdot
