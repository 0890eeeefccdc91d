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
#include "canvas/Warp.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "canvas/Avx2.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// Also records whether this call samples with AVX2.
struct ColumnTaps {
    std::vector<int32_t> base;
    std::vector<uint16_t> weight;
    bool wide = false;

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

#if defined(GLIMMERDOT_AVX2)

GLIMMERDOT_TARGET_AVX2 inline __m256i load8(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

GLIMMERDOT_TARGET_AVX2 inline __m256i gather8(const uint32_t* row, __m256i columns) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), columns, 4);
}

GLIMMERDOT_TARGET_AVX2 inline __m256i blend8(__m256i p00, __m256i p10, __m256i p01, __m256i p11, __m256i c00,
                                             __m256i c10, __m256i c01, __m256i c11) {
    const __m256i s = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(p00, c00), _mm256_mullo_epi16(p10, c10)),
                                       _mm256_add_epi16(_mm256_mullo_epi16(p01, c01), _mm256_mullo_epi16(p11, c11)));
    return _mm256_srli_epi16(s, 8);
}

// Eight destination pixels at a time, as in sampleSpan below. When the
// eight base columns lie within b0 .. b0 + 7 of the first one, b0 (always
// so when magnifying, where neighbouring base columns differ by 0 or 1,
// except at the centre), the four source vectors are loads of eight
// pixels from b0 and b0 + 1 rearranged by the base offsets. Within
// b0 .. b0 + 14 (shrinking moderately) the sixteen pixels from b0 are
// picked from likewise, in two halves. Otherwise the pixels are gathered.
// Returns the first column not done.
GLIMMERDOT_TARGET_AVX2 int32_t sampleSpanAvx2(uint32_t* d, const uint32_t* a, const uint32_t* b, uint32_t fy,
                                              const ColumnTaps& taps, int32_t begin, int32_t end) {
    const int32_t* base = taps.base.data();
    const uint16_t* weight = taps.weight.data();
    const int64_t width = int64_t(taps.base.size());
    const __m256i evenBytes = _mm256_set1_epi16(0x00FF);
    const __m256i spare = _mm256_set1_epi32(int32_t(spareByte));
    const __m256i vfy = _mm256_set1_epi16(int16_t(fy));
    const __m256i vtop = _mm256_set1_epi16(int16_t(256 - fy));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i seven = _mm256_set1_epi32(7);
    const __m256i fourteen = _mm256_set1_epi32(14);
    int32_t x = begin;
    for (; x + 8 <= end; x += 8) {
        const __m256i columns = load8(reinterpret_cast<const uint32_t*>(base + x));
        const int32_t b0 = base[x];
        const __m256i offsets = _mm256_sub_epi32(columns, _mm256_set1_epi32(b0));
        // Unsigned, so offsets below 0 fail as well; the loads read up to
        // pixel b0 + 8, which must be inside the row.
        const bool near = _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(offsets, seven), seven)) == -1;
        const bool close =
            _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(offsets, fourteen), fourteen)) == -1;
        __m256i p00;
        __m256i p10;
        __m256i p01;
        __m256i p11;
        if (near && b0 + 8 < width) {
            p00 = _mm256_permutevar8x32_epi32(load8(a + b0), offsets);
            p10 = _mm256_permutevar8x32_epi32(load8(a + b0 + 1), offsets);
            p01 = _mm256_permutevar8x32_epi32(load8(b + b0), offsets);
            p11 = _mm256_permutevar8x32_epi32(load8(b + b0 + 1), offsets);
        } else if (close && b0 + 15 < width) {
            const __m256i right = _mm256_add_epi32(offsets, one);
            const __m256i leftHigh = _mm256_cmpgt_epi32(offsets, seven);
            const __m256i rightHigh = _mm256_cmpgt_epi32(right, seven);
            p00 = pick16(a + b0, offsets, leftHigh);
            p10 = pick16(a + b0, right, rightHigh);
            p01 = pick16(b + b0, offsets, leftHigh);
            p11 = pick16(b + b0, right, rightHigh);
        } else {
            p00 = gather8(a, columns);
            p10 = gather8(a + 1, columns);
            p01 = gather8(b, columns);
            p11 = gather8(b + 1, columns);
        }
        const __m256i fx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + 2 * size_t(x)));
        const __m256i c11 = _mm256_srli_epi16(_mm256_mullo_epi16(fx, vfy), 8);
        const __m256i c10 = _mm256_sub_epi16(fx, c11);
        const __m256i c01 = _mm256_sub_epi16(vfy, c11);
        const __m256i c00 = _mm256_sub_epi16(vtop, c10);
        const __m256i even =
            blend8(_mm256_and_si256(p00, evenBytes), _mm256_and_si256(p10, evenBytes), _mm256_and_si256(p01, evenBytes),
                   _mm256_and_si256(p11, evenBytes), c00, c10, c01, c11);
        const __m256i odd = blend8(_mm256_srli_epi16(p00, 8), _mm256_srli_epi16(p10, 8), _mm256_srli_epi16(p01, 8),
                                   _mm256_srli_epi16(p11, 8), c00, c10, c01, c11);
        const __m256i sample = _mm256_or_si256(even, _mm256_slli_epi16(odd, 8));
        __m256i* p = reinterpret_cast<__m256i*>(d + x);
        _mm256_storeu_si256(
            p, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(p), spare), _mm256_andnot_si256(spare, sample)));
    }
    return x;
}
#endif

// Samples destination pixels [begin, end) of a row from rows a (upper) and
// b (lower) with vertical weight fy.
void sampleSpan(uint32_t* d, const uint32_t* a, const uint32_t* b, uint32_t fy, const ColumnTaps& taps, int32_t begin,
                int32_t end) {
    const int32_t* base = taps.base.data();
    const uint16_t* weight = taps.weight.data();
    int32_t x = begin;
#if defined(GLIMMERDOT_AVX2)
    if (taps.wide) {
        x = sampleSpanAvx2(d, a, b, fy, taps, begin, end);
    }
#endif
#if defined(__SSE2__)
    // Four destination pixels at a time. Their four source pixels are
    // gathered into one vector each and split into the even bytes (red,
    // blue) and the odd bytes (green, spare) as 16-bit lanes, two lanes
    // per pixel, matching the weights' layout.
    const __m128i evenBytes = _mm_set1_epi16(0x00FF);
    const __m128i spare = _mm_set1_epi32(int32_t(spareByte));
    const __m128i vfy = _mm_set1_epi16(int16_t(fy));
    const __m128i vtop = _mm_set1_epi16(int16_t(256 - fy));
    auto pair = [](const uint32_t* row, int32_t x0) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x0));  // pixels x0, x0 + 1
    };
    auto blend = [](__m128i p00, __m128i p10, __m128i p01, __m128i p11, __m128i c00, __m128i c10, __m128i c01,
                    __m128i c11) {
        const __m128i s = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(p00, c00), _mm_mullo_epi16(p10, c10)),
                                        _mm_add_epi16(_mm_mullo_epi16(p01, c01), _mm_mullo_epi16(p11, c11)));
        return _mm_srli_epi16(s, 8);
    };
    for (; x + 4 <= end; x += 4) {
        const int32_t x0 = base[x];
        const int32_t x1 = base[x + 1];
        const int32_t x2 = base[x + 2];
        const int32_t x3 = base[x + 3];
        // [left of 0, left of 1, right of 0, right of 1], then the left and
        // the right neighbours of all four pixels.
        const __m128i a01 = _mm_unpacklo_epi32(pair(a, x0), pair(a, x1));
        const __m128i a23 = _mm_unpacklo_epi32(pair(a, x2), pair(a, x3));
        const __m128i b01 = _mm_unpacklo_epi32(pair(b, x0), pair(b, x1));
        const __m128i b23 = _mm_unpacklo_epi32(pair(b, x2), pair(b, x3));
        const __m128i p00 = _mm_unpacklo_epi64(a01, a23);
        const __m128i p10 = _mm_unpackhi_epi64(a01, a23);
        const __m128i p01 = _mm_unpacklo_epi64(b01, b23);
        const __m128i p11 = _mm_unpackhi_epi64(b01, b23);
        const __m128i fx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight + 2 * size_t(x)));
        const __m128i c11 = _mm_srli_epi16(_mm_mullo_epi16(fx, vfy), 8);
        const __m128i c10 = _mm_sub_epi16(fx, c11);
        const __m128i c01 = _mm_sub_epi16(vfy, c11);
        const __m128i c00 = _mm_sub_epi16(vtop, c10);
        const __m128i even = blend(_mm_and_si128(p00, evenBytes), _mm_and_si128(p10, evenBytes),
                                   _mm_and_si128(p01, evenBytes), _mm_and_si128(p11, evenBytes), c00, c10, c01, c11);
        const __m128i odd = blend(_mm_srli_epi16(p00, 8), _mm_srli_epi16(p10, 8), _mm_srli_epi16(p01, 8),
                                  _mm_srli_epi16(p11, 8), c00, c10, c01, c11);
        const __m128i sample = _mm_or_si128(even, _mm_slli_epi16(odd, 8));
        __m128i* p = reinterpret_cast<__m128i*>(d + x);
        _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p), spare), _mm_andnot_si128(spare, sample)));
    }
#endif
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

void magnify(Canvas& c, int64_t k, bool wide) {
    const int32_t w = c.width;
    const int32_t h = c.height;
    const int64_t hw = w / 2;
    const int64_t hh = h / 2;
    // Left half toward column hw, right half toward column hw - 1.
    ColumnTaps taps(w);
    taps.wide = wide;
    for (int64_t x = 0; x < hw; ++x) {
        taps.set(int32_t(x), tapAt(x, (hw - x) * k, true));
    }
    for (int64_t x = hw; x < w; ++x) {
        taps.set(int32_t(x), tapAt(x, (x - hw + 1) * k, false));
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

void shrink(Canvas& c, int64_t a, bool wide) {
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
    taps.wide = wide;
    for (int64_t x = begin; x < hw; ++x) {
        taps.set(int32_t(x), tapAt(x, (hw - x) * a, false));
    }
    for (int64_t x = hw; x < end; ++x) {
        taps.set(int32_t(x), tapAt(x, (x - hw) * a, true));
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

void warp(Canvas& canvas, double factor) {
    // Below 3 pixels the sampler's right and lower neighbours would lie
    // outside the block.
    if (canvas.width < 3 || canvas.height < 3 || !std::isfinite(factor)) {
        return;
    }
    const int64_t k = warpStep(factor);
#if defined(GLIMMERDOT_AVX2)
    const bool wide = haveAvx2();
#else
    const bool wide = false;
#endif
    if (k > 0) {
        // A step above one pixel per pixel of distance (factors above about
        // 3.53) would sample beyond the centre and outside the picture.
        magnify(canvas, std::min(k, onePixel), wide);
    } else {
        shrink(canvas, -k, wide);
    }
}

}  // namespace glimmerdot
