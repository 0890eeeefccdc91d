// The mosaic, one band of block rows at a time. Blocks are disjoint and
// each reads only its own pixels, so the order in which blocks are done
// does not matter.
//
// For a band of bh rows, the column sums of the bytes are accumulated row
// by row (with AVX2, 32 entries at a time down the whole band, in
// registers, so the sums are stored once per band); each block's sums are
// then the sums of its bw columns. The block values are spread into one
// row of words, which every row of the band takes with its own spare byte.
// A band's rows are read twice (sums, then store) while they are still in
// cache. The common 4 x 4 blocks are done in registers instead.
//
// Column sums are 16-bit while a column of the band cannot pass 65535
// (up to 257 rows of 255), else 32- or 64-bit. Block sums are 64-bit, and
// the mean floor(s / area) of all but huge blocks is a multiply by a
// reciprocal (see Mean).
#include "canvas/Mosaic.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "canvas/Avx2.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glimmerdot {

namespace {

constexpr uint32_t spareByte = 0xFF000000u;

// floor(s / area) for s <= 255 * area. With m = ceil(2^32 / area) = (2^32 +
// e) / area, 0 <= e < area, (s m) >> 32 = floor(s / area + s e / (area
// 2^32)), which is exact while s e < 2^32; s e < 255 area^2 stays below
// 2^32 up to area 4104. Larger blocks divide (there are few of them).
constexpr uint64_t reciprocalLimit = 4104;

struct Mean {
    uint64_t area = 1;
    uint64_t reciprocal = 0;

    explicit Mean(uint64_t a) : area(a) {
        if (area <= reciprocalLimit) {
            reciprocal = ((uint64_t(1) << 32) + area - 1) / area;
        }
    }

    uint64_t of(uint64_t s) const { return reciprocal != 0 ? (s * reciprocal) >> 32 : s / area; }
};

#if defined(__SSE2__)
// The common 4 x 4 blocks of a full band, each in registers: four rows of
// four pixels summed in 16-bit lanes (at most 16 * 255), the mean a shift
// by 4 (the area is 16). Returns the first column not done.
int64_t mosaicQuads(Canvas& canvas, int64_t y0) {
    const int64_t w = canvas.width;
    const __m128i zero = _mm_setzero_si128();
    const __m128i spare = _mm_set1_epi32(int32_t(spareByte));
    __m128i* rows[4];
    for (int k = 0; k < 4; ++k) {
        rows[k] = reinterpret_cast<__m128i*>(canvas.row(int32_t(y0 + k)));
    }
    int64_t x0 = 0;
    for (int64_t q = 0; x0 + 4 <= w; ++q, x0 += 4) {
        __m128i p[4];
        __m128i low = zero;
        __m128i high = zero;
        for (int k = 0; k < 4; ++k) {
            p[k] = _mm_loadu_si128(rows[k] + q);
            low = _mm_add_epi16(low, _mm_unpacklo_epi8(p[k], zero));
            high = _mm_add_epi16(high, _mm_unpackhi_epi8(p[k], zero));
        }
        // Lanes of pixels 0 + 2 and 1 + 3, then all four, in the low half.
        __m128i sum = _mm_add_epi16(low, high);
        sum = _mm_add_epi16(sum, _mm_unpackhi_epi64(sum, sum));
        const __m128i mean = _mm_packus_epi16(_mm_srli_epi16(sum, 4), zero);
        const __m128i value = _mm_andnot_si128(spare, _mm_shuffle_epi32(mean, 0));
        for (int k = 0; k < 4; ++k) {
            _mm_storeu_si128(rows[k] + q, _mm_or_si128(_mm_and_si128(p[k], spare), value));
        }
    }
    return x0;
}
#endif

// Entries [begin, end) of 16-bit column sums: set to the bytes of the
// first row of a band (add false) or added to. Returns the first entry not
// done.
size_t accumulateSse2(uint16_t* sums, const uint8_t* p, size_t begin, size_t end, bool add) {
    size_t e = begin;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; e + 16 <= end; e += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + e));
        __m128i* s = reinterpret_cast<__m128i*>(sums + e);
        __m128i low = _mm_unpacklo_epi8(bytes, zero);
        __m128i high = _mm_unpackhi_epi8(bytes, zero);
        if (add) {
            low = _mm_add_epi16(low, _mm_loadu_si128(s));
            high = _mm_add_epi16(high, _mm_loadu_si128(s + 1));
        }
        _mm_storeu_si128(s, low);
        _mm_storeu_si128(s + 1, high);
    }
#endif
    return e;
}

#if defined(GLIMMERDOT_AVX2)
// The 16-bit column sums of entries [begin, end) of rows 0 .. bh - 1 from
// `first`, 32 entries at a time down the whole band in registers. Returns
// the first entry not done.
GLIMMERDOT_TARGET_AVX2 size_t bandSumsAvx2(uint16_t* sums, const uint8_t* first, size_t stride, int64_t bh,
                                           size_t begin, size_t end) {
    size_t e = begin;
    // 64 entries, a cache line of each row, per walk down the band while
    // they last.
    for (; e + 64 <= end; e += 64) {
        __m256i sum[4] = {};
        const uint8_t* p = first + e;
        for (int64_t y = 0; y < bh; ++y, p += stride) {
            for (int k = 0; k < 4; ++k) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
                sum[k] = _mm256_add_epi16(sum[k], _mm256_cvtepu8_epi16(bytes));
            }
        }
        __m256i* s = reinterpret_cast<__m256i*>(sums + e);
        for (int k = 0; k < 4; ++k) {
            _mm256_storeu_si256(s + k, sum[k]);
        }
    }
    for (; e + 32 <= end; e += 32) {
        __m256i low = _mm256_setzero_si256();
        __m256i high = _mm256_setzero_si256();
        const uint8_t* p = first + e;
        for (int64_t y = 0; y < bh; ++y, p += stride) {
            low = _mm256_add_epi16(low, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
            high =
                _mm256_add_epi16(high, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))));
        }
        __m256i* s = reinterpret_cast<__m256i*>(sums + e);
        _mm256_storeu_si256(s, low);
        _mm256_storeu_si256(s + 1, high);
    }
    return e;
}

// Pixels [begin, end) of a row take the colour of `values` and keep their
// spare byte. Returns the first pixel not done.
GLIMMERDOT_TARGET_AVX2 int64_t storeAvx2(uint32_t* row, const uint32_t* values, int64_t begin, int64_t end) {
    const __m256i spare = _mm256_set1_epi32(int32_t(spareByte));
    int64_t x = begin;
    for (; x + 8 <= end; x += 8) {
        __m256i* r = reinterpret_cast<__m256i*>(row + x);
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + x));
        _mm256_storeu_si256(r, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(r), spare), v));
    }
    return x;
}

#endif

// The three colour sums of columns [x0, x0 + bw) of the band.
template <class Sum>
void blockSums(const Sum* sums, int64_t x0, int64_t bw, uint64_t s[3]) {
    if constexpr (sizeof(Sum) == 2) {
        // A pixel's four 16-bit column sums as one word: the even lanes
        // (red, blue) and odd lanes (green, spare) are widened to 32 bits
        // and added as two lanes per word.
        constexpr uint64_t lowLanes = 0x0000FFFF0000FFFFull;
        uint64_t even = 0;
        uint64_t odd = 0;
        for (int64_t x = x0; x < x0 + bw; ++x) {
            uint64_t w;
            std::memcpy(&w, sums + 4 * x, sizeof w);
            even += w & lowLanes;
            odd += (w >> 16) & lowLanes;
        }
        s[0] = even & 0xFFFFFFFFu;
        s[1] = odd & 0xFFFFFFFFu;
        s[2] = even >> 32;
    } else {
        s[0] = s[1] = s[2] = 0;
        for (int64_t x = x0; x < x0 + bw; ++x) {
            s[0] += sums[4 * x];
            s[1] += sums[4 * x + 1];
            s[2] += sums[4 * x + 2];
        }
    }
}

template <class Sum>
void mosaicBands(Canvas& canvas, uint32_t blockSize, [[maybe_unused]] bool wide) {
    const int64_t w = canvas.width;
    const int64_t h = canvas.height;
    const int64_t b = blockSize;
    std::vector<Sum> columnSums(4 * size_t(w));
    std::vector<uint32_t> values(static_cast<size_t>(w));
    Sum* sums = columnSums.data();
    for (int64_t y0 = 0; y0 < h; y0 += b) {
        const int64_t bh = std::min(b, h - y0);
        int64_t done = 0;
#if defined(__SSE2__)
        if (b == 4 && bh == 4) {
            done = mosaicQuads(canvas, y0);
            if (done == w) {
                continue;
            }
        }
#endif
        // The first row of the band sets the column sums, the others add.
        size_t bandDone = 4 * size_t(done);
#if defined(GLIMMERDOT_AVX2)
        if constexpr (sizeof(Sum) == 2) {
            if (wide) {
                bandDone = bandSumsAvx2(sums, canvas.bytes() + 4 * size_t(y0) * size_t(w), 4 * size_t(w), bh, bandDone,
                                        4 * size_t(w));
            }
        }
#endif
        for (int64_t y = y0; y < y0 + bh; ++y) {
            const uint8_t* p = canvas.bytes() + 4 * size_t(y) * size_t(w);
            const bool add = y > y0;
            size_t e = bandDone;
            if constexpr (sizeof(Sum) == 2) {
                e = accumulateSse2(sums, p, e, 4 * size_t(w), add);
            }
            for (; e < 4 * size_t(w); ++e) {
                sums[e] = add ? Sum(sums[e] + p[e]) : Sum(p[e]);
            }
        }
        // Only the last block of a band can be narrower.
        const Mean full(uint64_t(std::min(b, w)) * uint64_t(bh));
        const Mean cut(uint64_t(w % b == 0 ? b : w % b) * uint64_t(bh));
        for (int64_t x0 = done; x0 < w; x0 += b) {
            const int64_t bw = std::min(b, w - x0);
            uint64_t s[3];
            blockSums(sums, x0, bw, s);
            const Mean& mean = bw == b || bw == w ? full : cut;
            const uint32_t v = uint32_t(mean.of(s[0])) | uint32_t(mean.of(s[1])) << 8 | uint32_t(mean.of(s[2])) << 16;
            std::fill(values.begin() + x0, values.begin() + x0 + bw, v);
        }
        for (int64_t y = y0; y < y0 + bh; ++y) {
            uint32_t* row = canvas.row(int32_t(y));
            int64_t x = done;
#if defined(GLIMMERDOT_AVX2)
            if (wide) {
                x = storeAvx2(row, values.data(), x, w);
            }
#endif
            for (; x < w; ++x) {
                row[x] = (row[x] & spareByte) | values[size_t(x)];
            }
        }
    }
}

}  // namespace

void mosaic(Canvas& canvas, uint32_t blockSize) {
    if (blockSize == 0 || canvas.width == 0 || canvas.height == 0) {
        return;
    }
    // The largest band sum of one column byte is min(B, H) * 255.
    const uint64_t rows = std::min<uint64_t>(blockSize, uint64_t(canvas.height));
#if defined(GLIMMERDOT_AVX2)
    const bool wide = haveAvx2();
#else
    const bool wide = false;
#endif
    if (rows * 255 <= 0xFFFFu) {
        mosaicBands<uint16_t>(canvas, blockSize, wide);
    } else if (rows * 255 <= 0xFFFFFFFFu) {
        mosaicBands<uint32_t>(canvas, blockSize, wide);
    } else {
        mosaicBands<uint64_t>(canvas, blockSize, wide);
    }
}

}  // namespace glimmerdot
