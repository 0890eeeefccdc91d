// The bilinear warp, in place, in integers.
//
// Positions are kept in 1/256 pixel: a displacement D (in 1/2^18 pixel)
// becomes d = D >> 10, and a sample at c + D or c - D lies at 256c + d or
// 256c - d; its base pixel is the position >> 8 and the weight of the next
// pixel the low 8 bits. The horizontal position of a column and the
// vertical position of a row are the same for the whole call, so both are
// computed once; per pixel there remain four weights and the blend
//   (c00 p00 + c10 p10 + c01 p01 + c11 p11) >> 8,
//   c11 = (fx fy) >> 8, c10 = fx - c11, c01 = fy - c11, c00 = 256 - c10 - fy.
// The weights sum to 256, so every product and the sum stay below 2^16
// and fit 16-bit lanes.
//
// In-place reads. The defining order replaces rows from the top and the
// bottom toward the centre row when magnifying, and from the centre rows
// outward when shrinking; samples lie toward the centre (magnifying) or
// away from it (shrinking) of their destination, so they only ever read
// rows not yet replaced, except the destination's own row. Within that
// row, the samples read only pixels not yet replaced, with one exception:
// when magnifying, the right half (processed after the left) samples from
// column hw - 1 onward, and column hw - 1 already holds its new value.
// So a row that samples itself reads a copy of its old values, in which
// column hw - 1 is refreshed between the two halves when magnifying. All
// sample positions stay inside the picture: the shrinking counts are
// chosen for that, and the magnifying step is at most one pixel per pixel
// of distance (see warp below).
//
// The same rows may therefore be written in any order, in bands at once,
// into a second block from the old picture: each row starts as its old
// values (for the spare bytes), samples the old rows, and a magnifying row
// that samples itself still reads its own new column hw - 1 in the right
// half.
#include "canvas/Warp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "canvas/PixelLoops.h"

namespace glimmerdot {

namespace {

constexpr int64_t onePixel = int64_t(1) << 18;  // step units per pixel
constexpr uint32_t spareByte = 0xFF000000u;

// One axis of a sample: base pixel and weight (0 .. 255) of the next one.
struct Tap {
    int32_t base = 0;
    uint32_t weight = 0;
};

// The sample of coordinate c displaced by +D (forward) or -D, D >= 0.
Tap tapAt(int64_t c, int64_t displacement, bool forward) {
    const int64_t d = displacement >> 10;
    const int64_t p = forward ? 256 * c + d : 256 * c - d;
    return Tap{int32_t(p >> 8), uint32_t(p & 255)};
}

// Per destination column: base column and weight, the weight repeated over
// the two 16-bit lanes that one pixel takes in each half of a split group.
struct ColumnTaps {
    std::vector<int32_t> base;
    std::vector<uint16_t> weight;

    explicit ColumnTaps(int32_t width) : base(size_t(width), 0), weight(2 * size_t(width), 0) {}

    void set(int32_t x, Tap t) {
        base[size_t(x)] = t.base;
        weight[2 * size_t(x)] = uint16_t(t.weight);
        weight[2 * size_t(x) + 1] = uint16_t(t.weight);
    }
};

uint32_t blendPixel(const uint32_t* a, const uint32_t* b, int32_t x0, uint32_t fx, uint32_t fy, uint32_t old) {
    const uint32_t c11 = (fx * fy) >> 8;
    const uint32_t c10 = fx - c11;
    const uint32_t c01 = fy - c11;
    const uint32_t c00 = 256 - c10 - fy;
    const uint32_t p00 = a[x0];
    const uint32_t p10 = a[x0 + 1];
    const uint32_t p01 = b[x0];
    const uint32_t p11 = b[x0 + 1];
    uint32_t out = old & spareByte;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t v = c00 * ((p00 >> shift) & 0xFFu) + c10 * ((p10 >> shift) & 0xFFu) +
                           c01 * ((p01 >> shift) & 0xFFu) + c11 * ((p11 >> shift) & 0xFFu);
        out |= (v >> 8) << shift;
    }
    return out;
}

// Samples destination pixels [begin, end) of a row from rows a (upper) and
// b (lower) with vertical weight fy.
void sampleSpan(uint32_t* d, const uint32_t* a, const uint32_t* b, uint32_t fy, const ColumnTaps& taps, int32_t begin,
                int32_t end) {
    const int32_t* base = taps.base.data();
    const uint16_t* weight = taps.weight.data();
    int32_t x = begin;
    if (const auto span = pixelLoops().warpSpan) {
        x = span(d, a, b, fy, base, weight, int32_t(taps.base.size()), begin, end);
    }
    for (; x < end; ++x) {
        d[x] = blendPixel(a, b, base[x], weight[2 * size_t(x)], fy, d[x]);
    }
}

void blackSpan(uint32_t* d, int64_t begin, int64_t end) {
    for (int64_t x = begin; x < end; ++x) {
        d[x] &= spareByte;
    }
}

// Rows a and b for a sample row tap; a row that samples itself gets a copy
// of its old values.
struct SourceRows {
    const uint32_t* a = nullptr;
    const uint32_t* b = nullptr;
    bool selfRead = false;
};

SourceRows sourceRows(Canvas& c, int32_t y, Tap t, std::vector<uint32_t>& copy) {
    SourceRows s{c.row(t.base), c.row(t.base + 1), false};
    if (t.base == y || t.base + 1 == y) {
        const uint32_t* row = c.row(y);
        copy.assign(row, row + c.width);
        s.a = t.base == y ? copy.data() : s.a;
        s.b = t.base + 1 == y ? copy.data() : s.b;
        s.selfRead = true;
    }
    return s;
}

// Row y of `to` from the old picture `from`, the sample rows of tap t;
// `split` is the column where the second half of a magnifying row starts
// (0 when shrinking), whose self-read sees the new value of the column
// before it.
void sampleRowInto(Canvas& to, const Canvas& from, int32_t y, Tap t, const ColumnTaps& taps, int32_t begin,
                   int32_t end, int32_t split, std::vector<uint32_t>& copy) {
    uint32_t* d = to.row(y);
    const uint32_t* old = from.row(y);
    std::memcpy(d, old, size_t(from.width) * sizeof(uint32_t));
    const uint32_t* a = from.row(t.base);
    const uint32_t* b = from.row(t.base + 1);
    if (split == 0 || (t.base != y && t.base + 1 != y)) {
        sampleSpan(d, a, b, t.weight, taps, begin, end);
        return;
    }
    copy.assign(old, old + from.width);
    a = t.base == y ? copy.data() : a;
    b = t.base + 1 == y ? copy.data() : b;
    sampleSpan(d, a, b, t.weight, taps, begin, split);
    copy[size_t(split - 1)] = d[split - 1];
    sampleSpan(d, a, b, t.weight, taps, split, end);
}

// Whether a pass runs in bands into a second block: more than one band
// and a spare canvas to write into, made the canvas's size.
bool intoSpare(Canvas& canvas, const Bands& bands, Canvas* spare) {
    if (spare == nullptr || bandCount(bands, canvas.height) == 1) {
        return false;
    }
    setSize(*spare, canvas.width, canvas.height);
    return true;
}

void magnify(Canvas& c, int64_t k, const Bands& bands, Canvas* spare) {
    const int32_t w = c.width;
    const int32_t h = c.height;
    const int64_t hw = w / 2;
    const int64_t hh = h / 2;
    // Left half toward column hw, right half toward column hw - 1.
    ColumnTaps taps(w);
    for (int64_t x = 0; x < hw; ++x) {
        taps.set(int32_t(x), tapAt(x, (hw - x) * k, true));
    }
    for (int64_t x = hw; x < w; ++x) {
        taps.set(int32_t(x), tapAt(x, (x - hw + 1) * k, false));
    }
    if (intoSpare(c, bands, spare)) {
        forEachBand(bands, h, [&](int32_t, int32_t first, int32_t end) {
            std::vector<uint32_t> rowCopy;
            for (int64_t y = first; y < end; ++y) {
                const Tap t = y < hh ? tapAt(y, (hh - y) * k, true) : tapAt(y, (y - hh) * k, false);
                sampleRowInto(*spare, c, int32_t(y), t, taps, 0, w, int32_t(hw), rowCopy);
            }
        });
        swapBlocks(c, *spare);
        return;
    }
    std::vector<uint32_t> copy;
    auto rowPass = [&](int32_t y, Tap t) {
        uint32_t* d = c.row(y);
        const SourceRows s = sourceRows(c, y, t, copy);
        if (!s.selfRead) {
            sampleSpan(d, s.a, s.b, t.weight, taps, 0, w);
            return;
        }
        sampleSpan(d, s.a, s.b, t.weight, taps, 0, int32_t(hw));
        copy[size_t(hw - 1)] = d[hw - 1];
        sampleSpan(d, s.a, s.b, t.weight, taps, int32_t(hw), w);
    };
    // Upper rows top down toward row hh, then lower rows bottom up.
    for (int64_t y = 0; y < hh; ++y) {
        rowPass(int32_t(y), tapAt(y, (hh - y) * k, true));
    }
    for (int64_t y = h - 1; y >= hh; --y) {
        rowPass(int32_t(y), tapAt(y, (y - hh) * k, false));
    }
}

void shrink(Canvas& c, int64_t a, const Bands& bands, Canvas* spare) {
    const int32_t w = c.width;
    const int32_t h = c.height;
    const int64_t hw = w / 2;
    const int64_t hh = h / 2;
    // How many rows and columns on each side keep their samples inside the
    // picture: n (2^18 + a) <= side 2^18. All in 64 bits, as side 2^18
    // passes 2^31 from 8192 pixels on.
    const int64_t dn = onePixel + a;
    const int64_t nUp = hh * onePixel / dn;
    const int64_t nDown = (h - hh) * onePixel / dn;
    const int64_t mLeft = hw * onePixel / dn;
    const int64_t mRight = (w - hw) * onePixel / dn;
    const int32_t begin = int32_t(hw - mLeft);
    const int32_t end = int32_t(hw + mRight);
    ColumnTaps taps(w);
    for (int64_t x = begin; x < hw; ++x) {
        taps.set(int32_t(x), tapAt(x, (hw - x) * a, false));
    }
    for (int64_t x = hw; x < end; ++x) {
        taps.set(int32_t(x), tapAt(x, (x - hw) * a, true));
    }
    if (intoSpare(c, bands, spare)) {
        // Sampled are rows hh - nUp .. hh - 1 and, where nDown >= 2, rows
        // hh .. hh + nDown - 2; the others become black.
        const int64_t firstSampled = hh - nUp;
        const int64_t lastSampled = nDown >= 2 ? hh + nDown - 2 : hh - 1;
        forEachBand(bands, h, [&](int32_t, int32_t first, int32_t last) {
            std::vector<uint32_t> rowCopy;
            for (int64_t y = first; y < last; ++y) {
                if (y < firstSampled || y > lastSampled) {
                    uint32_t* d = spare->row(int32_t(y));
                    std::memcpy(d, c.row(int32_t(y)), size_t(w) * sizeof(uint32_t));
                    blackSpan(d, 0, w);
                    continue;
                }
                const Tap t = y < hh ? tapAt(y, (hh - 1 - y) * a, false) : tapAt(y, (y - hh + 1) * a, true);
                sampleRowInto(*spare, c, int32_t(y), t, taps, begin, end, 0, rowCopy);
                blackSpan(spare->row(int32_t(y)), 0, begin);
                blackSpan(spare->row(int32_t(y)), end, w);
            }
        });
        swapBlocks(c, *spare);
        return;
    }
    std::vector<uint32_t> copy;
    auto rowPass = [&](int32_t y, Tap t) {
        uint32_t* d = c.row(y);
        const SourceRows s = sourceRows(c, y, t, copy);
        sampleSpan(d, s.a, s.b, t.weight, taps, begin, end);
        blackSpan(d, 0, begin);
        blackSpan(d, end, w);
    };
    // Upper rows upward from row hh - 1, the rest above them black; then
    // lower rows downward from row hh, and everything below them black.
    for (int64_t y = hh - 1; y >= hh - nUp; --y) {
        rowPass(int32_t(y), tapAt(y, (hh - 1 - y) * a, false));
    }
    for (int64_t y = hh - nUp - 1; y >= 0; --y) {
        blackSpan(c.row(int32_t(y)), 0, w);
    }
    int64_t firstBlack = hh;
    if (nDown >= 2) {
        for (int64_t y = hh; y <= hh + nDown - 2; ++y) {
            rowPass(int32_t(y), tapAt(y, (y - hh + 1) * a, true));
        }
        firstBlack = hh + nDown - 1;
    }
    for (int64_t y = firstBlack; y < h; ++y) {
        blackSpan(c.row(int32_t(y)), 0, w);
    }
}

}  // namespace

int32_t warpStep(double factor) {
    const double strength = std::fabs(factor - 1.0) * 6.0 + 0.8;
    const double scaled = strength * 16384.0;
    // NaN fails the comparison and takes the largest step too.
    const int32_t k = scaled < 2147483648.0 ? int32_t(scaled) : INT32_MAX;
    return factor <= 1.0 ? -k : k;
}

void warp(Canvas& canvas, double factor, const Bands& bands, Canvas* spare) {
    // Below 3 pixels the sampler's right and lower neighbours would lie
    // outside the block.
    if (canvas.width < 3 || canvas.height < 3 || !std::isfinite(factor)) {
        return;
    }
    const int64_t k = warpStep(factor);
    if (k > 0) {
        // A step above one pixel per pixel of distance (factors above about
        // 3.53) would sample beyond the centre and outside the picture.
        magnify(canvas, std::min(k, onePixel), bands, spare);
    } else {
        shrink(canvas, -k, bands, spare);
    }
}

}  // namespace glimmerdot
