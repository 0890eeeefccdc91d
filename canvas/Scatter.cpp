// The scatter: every pixel exchanged with a random neighbour.
//
// Pixel i takes dx from table entry 2i mod n and dy from entry 2i + 1 mod
// n, so its offset depends only on i mod n: the linear offsets
// dy * W + dx are computed once per call for one period of n pixels. The
// partner test 0 <= t < W * H can only fail within the radius's reach of
// either end of the block, so the middle runs without it (an exchange of a
// pixel with itself changes nothing, so t = i needs no test either).
#include "canvas/Scatter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace glimmerdot {

namespace {

constexpr double randomMaximum = 4294967295.0;  // 2^32 - 1
constexpr int32_t tableCapacity = 512;

inline void exchange(uint32_t* p, int64_t i, int64_t t) {
    const uint32_t a = p[i];
    p[i] = p[t];
    p[t] = a;
}

}  // namespace

int32_t scatterTableLength(uint32_t u) {
    // 256 + floor(256 u / (2^32 - 1)), computed as written: u times the
    // negative constant, truncated toward zero, subtracted from 256.
    return 256 - int32_t(double(u) * (-256.0 / randomMaximum));
}

int32_t scatterOffset(uint32_t v, int32_t radius) {
    // -r + floor(v (2r + 1) / (2^32 - 1)), in the same form as the length.
    const double r = double(radius);
    const double t = std::trunc(double(v) * (2.0 * r + 1.0) * (-1.0 / randomMaximum));
    return int32_t(std::clamp(-r - t, -2147483648.0, 2147483647.0));
}

void scatterPixels(Canvas& canvas, const int32_t* offsets, int32_t count) {
    const int64_t size = int64_t(canvas.width) * int64_t(canvas.height);
    if (size == 0 || count <= 0) {
        return;
    }
    const int64_t width = canvas.width;
    const size_t n = size_t(count);
    std::vector<int64_t> step(n);
    int64_t lowest = 0;
    int64_t highest = 0;
    for (size_t k = 0; k < n; ++k) {
        step[k] = int64_t(offsets[(2 * k + 1) % n]) * width + offsets[(2 * k) % n];
        lowest = std::min(lowest, step[k]);
        highest = std::max(highest, step[k]);
    }
    uint32_t* p = canvas.words();
    // Pixels [safeBegin, safeEnd) have every partner inside the block.
    const int64_t safeBegin = std::min(size, -lowest);
    const int64_t safeEnd = std::max(safeBegin, size - highest);
    int64_t i = 0;
    size_t k = 0;
    for (; i < safeBegin; ++i) {
        const int64_t t = i + step[k];
        if (t >= 0 && t < size) {
            exchange(p, i, t);
        }
        k = k + 1 == n ? 0 : k + 1;
    }
    while (i < safeEnd) {
        // One run up to the end of the period, without the wrap test.
        const int64_t run = std::min<int64_t>(int64_t(n - k), safeEnd - i);
        const int64_t* s = step.data() + k;
        uint32_t* q = p + i;
        for (int64_t m = 0; m < run; ++m) {
            const uint32_t a = q[m];
            q[m] = q[m + s[m]];
            q[m + s[m]] = a;
        }
        i += run;
        k += size_t(run);
        if (k == n) {
            k = 0;
        }
    }
    for (; i < size; ++i) {
        const int64_t t = i + step[k];
        if (t >= 0 && t < size) {
            exchange(p, i, t);
        }
        k = k + 1 == n ? 0 : k + 1;
    }
}

void scatter(Canvas& canvas, Scatter& record, Random& random) {
    const int32_t n = std::min(scatterTableLength(randomU32(random)), tableCapacity);
    for (int32_t k = 0; k < n; ++k) {
        record.offsetTable[k] = scatterOffset(randomU32(random), record.radius);
    }
    scatterPixels(canvas, record.offsetTable, n);
}

}  // namespace glimmerdot
