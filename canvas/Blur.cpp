// The 3 x 3 box blur, in place, over a ring of row sums.
//
// Row r is read once, when its horizontal three-pixel sums are made; in
// the same pass row r - 1 is rewritten from the sums of rows r - 2, r - 1
// (kept in the ring) and r (just made), and the sums of row r replace
// those of row r - 2. So when a row is rewritten, the sums of it and both
// its neighbours were all taken before any of those rows changed, and the
// result is the mean of each pixel's original 3 x 3 neighbourhood although
// no row is copied. Per output byte: two additions for the row sum, two
// for the column of sums, and a division by 9.
//
// Sums are 16-bit lanes: a nine-pixel sum is at most 9 * 255 = 2295. A
// group of four pixels splits into its red and blue bytes (the even bytes)
// and its green and spare bytes (the odd bytes), eight lanes each, with a
// mask and a shift; the spare byte's sums are computed along and dropped.
#include "canvas/Blur.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "canvas/Avx2.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glimmerdot {

namespace {

#if defined(GLIMMERDOT_CHECKS) || !defined(NDEBUG)
[[noreturn]] void checkFailed(const char* text) {
    std::fprintf(stderr, "glimmerdot: check failed: %s\n", text);
    std::abort();
}
#define GLIMMERDOT_CHECK(condition, text) ((condition) ? void(0) : checkFailed(text))
#else
#define GLIMMERDOT_CHECK(condition, text) void(0)
#endif

// floor(s / 9) = (s * 7282) >> 16 for s <= 2295. 7282 = ceil(2^16 / 9)
// exceeds 2^16 / 9 by 2/9, so s * 7282 overshoots s * 2^16 / 9 by 2s / 9;
// that stays below 2^16 / 9, the least distance from s * 2^16 / 9 up to
// the next multiple of 2^16, while s < 2^15. Checked for every sum below.
constexpr uint32_t divisor9Multiplier = 7282;
constexpr uint32_t maxNineSum = 9 * 255;

constexpr uint32_t divideBy9(uint32_t s) { return (s * divisor9Multiplier) >> 16; }

constexpr bool divisionIsExact() {
    for (uint32_t s = 0; s <= maxNineSum; ++s) {
        if (divideBy9(s) != s / 9) {
            return false;
        }
    }
    return true;
}
static_assert(divisionIsExact(), "the multiply-shift must equal floor(s / 9) for every nine-pixel sum");

constexpr uint32_t spareByte = 0xFF000000u;

// First entry of the quad of pixel x (its red and blue sums; the green
// and spare sums follow 16 entries on).
inline size_t quadEntry(int32_t x) { return 32 * (size_t(x) / 8) + 8 * (size_t(x) / 4 % 2); }

// Entry of byte c (0 red, 1 green, 2 blue, 3 spare) of pixel x in a slot.
inline size_t entry(int32_t x, int c) {
    const size_t lane = 2 * (size_t(x) % 4) + size_t(c >> 1);
    return quadEntry(x) + lane + 16 * size_t(c & 1);
}

// One pixel of the pass: the row sums of pixel x of `row` go into `older`
// (replacing those of two rows up), and pixel x of `out` becomes the
// ninth of the three rows' sums.
void blurPixel(uint8_t* out, const uint8_t* row, uint16_t* older, const uint16_t* old, int32_t x,
               [[maybe_unused]] int32_t width) {
    GLIMMERDOT_CHECK(x < width, "index < screen.width");
    const uint8_t* p = row + 4 * size_t(x);
    for (int c = 0; c < 4; ++c) {
        const uint16_t sum = uint16_t(p[c - 4] + p[c] + p[c + 4]);
        const size_t e = entry(x, c);
        if (c < 3) {
            out[4 * size_t(x) + size_t(c)] = uint8_t(divideBy9(uint32_t(older[e]) + old[e] + sum));
        }
        older[e] = sum;
    }
}

#if defined(GLIMMERDOT_AVX2)
// Octets of pixels from x (a multiple of 8) while pixel x + 8 (the last
// right neighbour) is inside the row, as the quads below; the two 128-bit
// halves are the two quads (hence the octet layout of the slots), and the
// old spare bytes are blended back in. Returns the first column not done.
GLIMMERDOT_TARGET_AVX2 int32_t blurOctets(uint8_t* out, const uint8_t* row, uint16_t* older,
                                                   const uint16_t* old, int32_t x, int32_t width) {
    const __m256i evenBytes = _mm256_set1_epi16(0x00FF);
    const __m256i multiplier = _mm256_set1_epi16(int16_t(divisor9Multiplier));
    const __m256i oddMultiplier = _mm256_set1_epi32(int32_t(divisor9Multiplier));
    const __m256i spare = _mm256_set1_epi32(int32_t(spareByte));
    for (; x + 8 <= width - 1; x += 8) {
        GLIMMERDOT_CHECK(x + 7 < width, "index < screen.width");
        const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * size_t(x - 1)));
        const __m256i middle = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * size_t(x)));
        const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * size_t(x + 1)));
        const __m256i even = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_and_si256(left, evenBytes), _mm256_and_si256(middle, evenBytes)),
            _mm256_and_si256(right, evenBytes));
        const __m256i odd = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_srli_epi16(left, 8), _mm256_srli_epi16(middle, 8)), _mm256_srli_epi16(right, 8));
        // quadEntry(x) is 4x for x a multiple of 8.
        __m256i* olderEven = reinterpret_cast<__m256i*>(older + 4 * size_t(x));
        __m256i* olderOdd = olderEven + 1;
        const __m256i* oldEven = reinterpret_cast<const __m256i*>(old + 4 * size_t(x));
        const __m256i evenSum = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_loadu_si256(olderEven), _mm256_loadu_si256(oldEven)), even);
        const __m256i oddSum = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_loadu_si256(olderOdd), _mm256_loadu_si256(oldEven + 1)), odd);
        _mm256_storeu_si256(olderEven, even);
        _mm256_storeu_si256(olderOdd, odd);
        const __m256i mean = _mm256_or_si256(_mm256_mulhi_epu16(evenSum, multiplier),
                                             _mm256_slli_epi16(_mm256_mulhi_epu16(oddSum, oddMultiplier), 8));
        __m256i* target = reinterpret_cast<__m256i*>(out + 4 * size_t(x));
        _mm256_storeu_si256(target, _mm256_blendv_epi8(mean, _mm256_loadu_si256(target), spare));
    }
    return x;
}
#endif

#if defined(__SSE2__)
// Quads of pixels from x (a multiple of 4) while pixel x + 4 (the last
// right neighbour) is below `end`. Returns the first column not done.
int32_t blurQuads(uint8_t* out, const uint8_t* row, uint16_t* older, const uint16_t* old, int32_t x, int32_t end,
                  [[maybe_unused]] int32_t width) {
    const __m128i evenBytes = _mm_set1_epi16(0x00FF);
    const __m128i multiplier = _mm_set1_epi16(int16_t(divisor9Multiplier));
    // The spare lanes of the odd sums are multiplied by 0, so the mean's
    // spare byte comes out 0 and the old one only needs to be or-ed in.
    const __m128i oddMultiplier = _mm_set1_epi32(int32_t(divisor9Multiplier));
    const __m128i spare = _mm_set1_epi32(int32_t(spareByte));
    for (; x + 4 <= end; x += 4) {
        GLIMMERDOT_CHECK(x + 3 < width, "index < screen.width");
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * size_t(x - 1)));
        const __m128i middle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * size_t(x)));
        const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * size_t(x + 1)));
        // Row sums: red and blue lanes, then green and spare lanes.
        const __m128i even = _mm_add_epi16(
            _mm_add_epi16(_mm_and_si128(left, evenBytes), _mm_and_si128(middle, evenBytes)),
            _mm_and_si128(right, evenBytes));
        const __m128i odd = _mm_add_epi16(_mm_add_epi16(_mm_srli_epi16(left, 8), _mm_srli_epi16(middle, 8)),
                                          _mm_srli_epi16(right, 8));
        __m128i* olderEven = reinterpret_cast<__m128i*>(older + quadEntry(x));
        __m128i* olderOdd = olderEven + 2;
        const __m128i* oldEven = reinterpret_cast<const __m128i*>(old + quadEntry(x));
        const __m128i evenSum =
            _mm_add_epi16(_mm_add_epi16(_mm_loadu_si128(olderEven), _mm_loadu_si128(oldEven)), even);
        const __m128i oddSum =
            _mm_add_epi16(_mm_add_epi16(_mm_loadu_si128(olderOdd), _mm_loadu_si128(oldEven + 2)), odd);
        _mm_storeu_si128(olderEven, even);
        _mm_storeu_si128(olderOdd, odd);
        // (s * 7282) >> 16 is the high half of the 16-bit product; the odd
        // means move back up into the odd bytes.
        const __m128i mean = _mm_or_si128(_mm_mulhi_epu16(evenSum, multiplier),
                                          _mm_slli_epi16(_mm_mulhi_epu16(oddSum, oddMultiplier), 8));
        __m128i* target = reinterpret_cast<__m128i*>(out + 4 * size_t(x));
        const __m128i kept = _mm_and_si128(_mm_loadu_si128(target), spare);
        _mm_storeu_si128(target, _mm_or_si128(kept, mean));
    }
    return x;
}
#endif

// Columns 1 .. width - 2 of one pass; `wide` takes the octets above.
void blurPass(uint8_t* out, const uint8_t* row, uint16_t* older, const uint16_t* old, int32_t width,
              [[maybe_unused]] bool wide) {
    int32_t x = 1;
#if defined(__SSE2__)
    // Single pixels up to a quad boundary, then quads while pixel x + 4
    // (the last right neighbour) is inside the row; with AVX2 first one
    // quad up to an octet boundary, then the octets.
    for (; x < 4 && x <= width - 2; ++x) {
        blurPixel(out, row, older, old, x, width);
    }
#if defined(GLIMMERDOT_AVX2)
    if (wide) {
        x = blurQuads(out, row, older, old, x, std::min(width - 1, 8), width);
        if (x == 8) {
            x = blurOctets(out, row, older, old, x, width);
        }
    }
#endif
    x = blurQuads(out, row, older, old, x, width - 1, width);
#endif
    for (; x <= width - 2; ++x) {
        blurPixel(out, row, older, old, x, width);
    }
}

// The row sums of the first rows, into a slot.
void rowSums(uint16_t* slot, const uint8_t* row, int32_t width) {
    for (int32_t x = 1; x <= width - 2; ++x) {
        GLIMMERDOT_CHECK(x < width, "index < screen.width");
        const uint8_t* p = row + 4 * size_t(x);
        for (int c = 0; c < 4; ++c) {
            slot[entry(x, c)] = uint16_t(p[c - 4] + p[c] + p[c + 4]);
        }
    }
}

}  // namespace

void blur(Canvas& canvas, BlurFilter& filter) {
    const int32_t width = canvas.width;
    const int32_t height = canvas.height;
    // No interior; and the row sums would read past the block.
    if (width < 3 || height < 3) {
        return;
    }
    const size_t entries = 32 * ((size_t(width) + 7) / 8);
    for (auto& slot : filter.rowSums) {
        slot.resize(entries);
    }
#if defined(GLIMMERDOT_AVX2)
    const bool wide = haveAvx2();
#else
    const bool wide = false;
#endif
    uint16_t* ring[2] = {filter.rowSums[0].data(), filter.rowSums[1].data()};
    uint8_t* pixels = canvas.bytes();
    const size_t stride = 4 * size_t(width);
    rowSums(ring[0], pixels, width);
    rowSums(ring[1], pixels + stride, width);
    // ring[r % 2] holds the sums of row r - 2 and ring[(r + 1) % 2] those
    // of row r - 1.
    for (int32_t r = 2; r < height; ++r) {
        blurPass(pixels + size_t(r - 1) * stride, pixels + size_t(r) * stride, ring[r % 2], ring[(r + 1) % 2],
                 width, wide);
    }
}

}  // namespace glimmerdot
