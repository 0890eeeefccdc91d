// The box blur with AVX2: groups of eight pixels (octets), in bands of
// rows, as described in canvas/Blur.cpp.
#include "canvas/x86/X86Loops.h"

#if defined(GLIMMERDOT_AVX2)

#include "canvas/BlurGroups.h"

namespace glimmerdot::avx2 {

namespace {

using namespace blurring;

// --- Octets with AVX2 ----------------------------------------------------
//
// The two 128-bit halves of a vector are the two quads of a block.

struct OctetSums {
    __m256i even;
    __m256i odd;
};

#define GLIMMERDOT_OCTET_INLINE GLIMMERDOT_TARGET_AVX2 __attribute__((always_inline)) inline

GLIMMERDOT_OCTET_INLINE __m256i loadOctet(const uint8_t* row, int32_t x) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * ptrdiff_t(x)));
}

GLIMMERDOT_OCTET_INLINE void storeOctet(uint8_t* row, int32_t x, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 4 * ptrdiff_t(x)), v);
}

// The row sums of an octet from its pixels shifted one left, as they are,
// and one right.
GLIMMERDOT_OCTET_INLINE OctetSums octetSums(__m256i left, __m256i middle, __m256i right) {
    const __m256i evenBytes = _mm256_set1_epi16(0x00FF);
    return {_mm256_add_epi16(_mm256_add_epi16(_mm256_and_si256(left, evenBytes), _mm256_and_si256(middle, evenBytes)),
                             _mm256_and_si256(right, evenBytes)),
            _mm256_add_epi16(_mm256_add_epi16(_mm256_srli_epi16(left, 8), _mm256_srli_epi16(middle, 8)),
                             _mm256_srli_epi16(right, 8))};
}

GLIMMERDOT_OCTET_INLINE OctetSums add(OctetSums a, OctetSums b) {
    return {_mm256_add_epi16(a.even, b.even), _mm256_add_epi16(a.odd, b.odd)};
}

GLIMMERDOT_OCTET_INLINE OctetSums loadOctetSums(const uint16_t* block) {
    const __m256i* p = reinterpret_cast<const __m256i*>(block);
    return {_mm256_load_si256(p), _mm256_load_si256(p + 1)};
}

GLIMMERDOT_OCTET_INLINE void storeOctetSums(uint16_t* block, OctetSums s) {
    __m256i* p = reinterpret_cast<__m256i*>(block);
    _mm256_store_si256(p, s.even);
    _mm256_store_si256(p + 1, s.odd);
}

// The means of nine-pixel sums, with the spare bytes of `kept`: the spare
// lanes' means land in the spare bytes, which the blend replaces.
GLIMMERDOT_OCTET_INLINE __m256i octetMean(OctetSums s, __m256i kept) {
    const __m256i multiplier = _mm256_set1_epi16(int16_t(divisor9Multiplier));
    const __m256i spare = _mm256_set1_epi32(int32_t(spareByte));
    const __m256i mean = _mm256_or_si256(_mm256_mulhi_epu16(s.even, multiplier),
                                         _mm256_slli_epi16(_mm256_mulhi_epu16(s.odd, multiplier), 8));
    return _mm256_blendv_epi8(mean, kept, spare);
}

// One octet of a band of K rows from `top` (rows top + k * stride): the
// row sums of rows 1 .. K of the band are made, and rows 0 .. K - 1 get
// their means. In the tiling (Tiled), `left` holds each rewritten row's
// left vector, loaded before the previous octet was stored, and is
// reloaded from x + 7 before that row is stored; `nextLeft` is x + 7, or
// x - 1 after the last octet (any column of the row would do). Outside
// it, the means go to `out`.
template <int K, bool Tiled>
GLIMMERDOT_OCTET_INLINE void octetBand(uint8_t* top, size_t stride, int32_t x, int32_t nextLeft, uint16_t* block0,
                                       uint16_t* block1, __m256i* left, __m256i* out,
                                       [[maybe_unused]] int32_t width) {
    GLIMMERDOT_CHECK(x + 8 < width, "index < screen.width");
    OctetSums older = loadOctetSums(block0);
    OctetSums old = loadOctetSums(block1);
    OctetSums shared = older;
    __m256i kept = loadOctet(top, x);
#pragma GCC unroll 16
    for (int k = 1; k <= K; ++k) {
        uint8_t* row = top + size_t(k) * stride;
        const __m256i middle = loadOctet(row, x);
        const OctetSums sums = octetSums(Tiled && k < K ? left[k] : loadOctet(row, x - 1), middle,
                                         loadOctet(row, x + 1));
        // Row k - 1 is older + old + sums; with the next row it shares
        // old + sums.
        OctetSums nine;
        if (k % 2 == 1) {
            shared = add(old, sums);
            nine = add(older, shared);
        } else {
            nine = add(shared, sums);
        }
        const __m256i mean = octetMean(nine, kept);
        if (Tiled) {
            if (k < K) {
                left[k] = loadOctet(row, nextLeft);
            }
            storeOctet(row - stride, x, mean);
        } else {
            out[k - 1] = mean;
        }
        kept = middle;
        older = old;
        old = sums;
    }
    storeOctetSums(block0, older);
    storeOctetSums(block1, old);
}

// A band of K rows (see octetBand) across the row.
template <int K>
GLIMMERDOT_TARGET_AVX2 void octetPass(uint8_t* top, size_t stride, Tiling t, uint16_t* slot0, uint16_t* slot1,
                                      int32_t width) {
    // The groups outside the tiling first, from the original pixels.
    __m256i head[K] = {};
    __m256i tail[K] = {};
    int32_t group = t.count;
    if (t.head != 0) {
        octetBand<K, false>(top, stride, t.head, 0, slot0 + blockEntries * size_t(group),
                            slot1 + blockEntries * size_t(group), nullptr, head, width);
        ++group;
    }
    if (t.tail != 0) {
        octetBand<K, false>(top, stride, t.tail, 0, slot0 + blockEntries * size_t(group),
                            slot1 + blockEntries * size_t(group), nullptr, tail, width);
    }
    __m256i left[K];
#pragma GCC unroll 16
    for (int k = 1; k < K; ++k) {
        left[k] = t.count > 0 ? loadOctet(top + size_t(k) * stride, t.first - 1) : _mm256_setzero_si256();
    }
    const int32_t lastX = t.first + 8 * (t.count - 1);
    for (int32_t g = 0; g < t.count; ++g) {
        const int32_t x = t.first + 8 * g;
        octetBand<K, true>(top, stride, x, x < lastX ? x + 7 : x - 1, slot0 + blockEntries * size_t(g),
                           slot1 + blockEntries * size_t(g), left, nullptr, width);
    }
#pragma GCC unroll 16
    for (int k = 0; k < K; ++k) {
        if (t.head != 0) {
            storeOctet(top + size_t(k) * stride, t.head, head[k]);
        }
        if (t.tail != 0) {
            storeOctet(top + size_t(k) * stride, t.tail, tail[k]);
        }
    }
}

// The row sums of a row that is not rewritten, into a slot.
GLIMMERDOT_TARGET_AVX2 void octetRowSums(uint16_t* slot, const uint8_t* row, Tiling t,
                                         [[maybe_unused]] int32_t width) {
    const int32_t groups = groupsOf(t);
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t x = g < t.count ? t.first + 8 * g : (g == t.count && t.head != 0 ? t.head : t.tail);
        GLIMMERDOT_CHECK(x + 8 < width, "index < screen.width");
        storeOctetSums(slot + blockEntries * size_t(g),
                       octetSums(loadOctet(row, x - 1), loadOctet(row, x), loadOctet(row, x + 1)));
    }
}

// Bands of four rows (measured fastest; six or eight run short of vector
// registers), the last rows in bands of two and one.
void blurByOctets(uint8_t* pixels, size_t stride, int32_t width, int32_t height, uint16_t* slot0, uint16_t* slot1,
                  const RowsAhead& ahead) {
    const Tiling t = tile(pixels, width, 8, 32);
    prepareRows(ahead, 0, 2);
    octetRowSums(slot0, pixels, t, width);
    octetRowSums(slot1, pixels + stride, t, width);
    int32_t o = 1;
    for (; o + 3 <= height - 2; o += 4) {
        prepareRows(ahead, o + 1, 4);
        octetPass<4>(pixels + size_t(o) * stride, stride, t, slot0, slot1, width);
    }
    if (o + 1 <= height - 2) {
        prepareRows(ahead, o + 1, 2);
        octetPass<2>(pixels + size_t(o) * stride, stride, t, slot0, slot1, width);
        o += 2;
    }
    if (o <= height - 2) {
        prepareRows(ahead, o + 1, 1);
        octetPass<1>(pixels + size_t(o) * stride, stride, t, slot0, slot1, width);
    }
}

}  // namespace

bool blur(uint8_t* pixels, size_t stride, int32_t width, int32_t height, uint16_t* slot0, uint16_t* slot1,
          const RowsAhead& ahead) {
    if (width < 10) {
        return sse2::blur(pixels, stride, width, height, slot0, slot1, ahead);
    }
    blurByOctets(pixels, stride, width, height, slot0, slot1, ahead);
    return true;
}

}  // namespace glimmerdot::avx2

#endif
