// The scatter: every pixel exchanged with a random neighbour.
//
// Pixel i takes dx from table entry 2i mod n and dy from entry 2i + 1 mod
// n, so its offset depends only on i mod n: the linear offsets
// dy * W + dx are computed once per call for one period of n pixels. The
// partner test 0 <= t < W * H can only fail within the radius's reach of
// either end of the block, so the middle runs without it (an exchange of a
// pixel with itself changes nothing, so t = i needs no test either).
//
// Four at a time. Four consecutive exchanges whose partners lie outside
// the four pixels (or are the pixel itself) and are all different touch
// eight distinct places, each once, so they can be done at once: the four
// pixels are read as one vector and their partners one by one, the
// partners' values are written over the four as one vector, and the four
// old values go out to the partners. That saves three loads and three
// stores in eight. Whether a group qualifies depends only on the phase of
// its first pixel in the table, so it is decided once per call and phase.
// Groups whose first pixels may have been written as a partner by one of
// the three pixels before them are left out as well: the vector read
// would have to wait for that store to complete. Where four do not
// qualify, two are tried the same way, and failing that one pixel is
// exchanged on its own; the next group starts after them.
//
// The pass in row bands, and with the pending fills, is in
// canvas/ScatterBands.cpp; it runs the kernel here on every band.
#include "canvas/Scatter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "canvas/PixelLoops.h"
#include "canvas/ScatterSteps.h"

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

namespace {

// Whether the `count` exchanges of pixels i .. i + count - 1, where pixel
// i is at table phase k, can be done at once (see the top of the file).
// The table has at least 4 entries, and step repeats the first three after
// them.
bool atOnce(const std::vector<int64_t>& step, size_t n, size_t k, int64_t count) {
    int64_t t[4];
    for (int64_t m = 0; m < count; ++m) {
        t[m] = m + step[k + size_t(m)];
        if (t[m] != m && t[m] >= 0 && t[m] < count) {
            return false;
        }
        for (int64_t j = 0; j < m; ++j) {
            if (t[j] == t[m] && t[m] != m) {
                return false;
            }
        }
    }
    for (size_t m = 1; m <= 3; ++m) {
        const int64_t before = step[(k + n - m) % n] - int64_t(m);
        if (before >= 0 && before < count) {
            return false;
        }
    }
    return true;
}

}  // namespace

ScatterSteps scatterSteps(const int32_t* offsets, int32_t count, int64_t width) {
    ScatterSteps s;
    s.n = size_t(count);
    const size_t n = s.n;
    s.step.resize(n + 3);
    for (size_t k = 0; k < n; ++k) {
        s.step[k] = int64_t(offsets[(2 * k + 1) % n]) * width + offsets[(2 * k) % n];
        s.lowest = std::min(s.lowest, s.step[k]);
        s.highest = std::max(s.highest, s.step[k]);
    }
    for (size_t k = n; k < n + 3; ++k) {
        s.step[k] = s.step[k % n];
    }
    s.groups = n >= 4 ? pixelLoops().scatterGroups : nullptr;
    if (s.groups != nullptr) {
        s.grouped.resize(n);
        for (size_t phase = 0; phase < n; ++phase) {
            const uint8_t four = atOnce(s.step, n, phase, 4) ? scatterFourAtOnce : 0;
            const uint8_t two = atOnce(s.step, n, phase, 2) ? scatterTwoAtOnce : 0;
            s.grouped[phase] = four | two;
        }
    }
    return s;
}

void exchangePixels(uint32_t* p, int64_t origin, int64_t size, const ScatterSteps& steps, size_t& phase, int64_t i,
                    int64_t end) {
    const size_t n = steps.n;
    const int64_t* step = steps.step.data();
    size_t k = phase;
    // Pixels [safeBegin, safeEnd) have every partner inside the block.
    const int64_t safeBegin = std::min(size, -steps.lowest);
    const int64_t safeEnd = std::max(safeBegin, size - steps.highest);
    for (const int64_t stop = std::min(end, safeBegin); i < stop; ++i) {
        const int64_t t = i + step[k];
        if (t >= 0 && t < size) {
            exchange(p, i - origin, t - origin);
        }
        k = k + 1 == n ? 0 : k + 1;
    }
    const int64_t middleEnd = std::min(end, safeEnd);
    if (steps.groups != nullptr && middleEnd - i >= 4) {
        i = origin + steps.groups(p, step, steps.grouped.data(), n, k, i - origin, middleEnd - origin);
    }
    while (i < middleEnd) {
        // One run up to the end of the period, without the wrap test.
        const int64_t run = std::min<int64_t>(int64_t(n - k), middleEnd - i);
        const int64_t* s = step + k;
        uint32_t* q = p + (i - origin);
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
    for (; i < end; ++i) {
        const int64_t t = i + step[k];
        if (t >= 0 && t < size) {
            exchange(p, i - origin, t - origin);
        }
        k = k + 1 == n ? 0 : k + 1;
    }
    phase = k;
}

namespace {

// The table drawn: its length, then the offsets.
int32_t drawTable(Scatter& record, Random& random) {
    const int32_t n = std::min(scatterTableLength(randomU32(random)), tableCapacity);
    for (int32_t k = 0; k < n; ++k) {
        record.offsetTable[k] = scatterOffset(randomU32(random), record.radius);
    }
    return n;
}

}  // namespace

void scatter(Canvas& canvas, Scatter& record, Random& random, const Bands& bands) {
    const int32_t n = drawTable(record, random);
    scatterPixels(canvas, record.offsetTable, n, nullptr, bands, record.bands);
}

void scatter(Canvas& canvas, Scatter& record, Random& random, FillChain& pending, const Bands& bands) {
    const int32_t n = drawTable(record, random);
    scatterPixels(canvas, record.offsetTable, n, &pending, bands, record.bands);
}

}  // namespace glimmerdot
