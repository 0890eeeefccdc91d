// The 3 x 3 box blur, in place, over a ring of row sums.
//
// A pass rewrites a band of K rows o .. o + K - 1 (four, the last ones in
// bands of two and one) from the horizontal three-pixel sums of rows
// o - 1 .. o + K: the ring holds those of rows o - 1 and o (left by the
// band above), the pass makes those of rows o + 1 .. o + K as it reads
// them and leaves those of rows o + K - 1 and o + K in the ring for the
// band below. It goes along the band a group of columns at a time (eight
// pixels with AVX2, four with SSE2, one otherwise or where the canvas is
// too narrow for a group), taking the group's rows from the top down: a
// row's sums are made just before the row above it is rewritten, from the
// sums of that row and its two neighbours, two consecutive output rows
// sharing the sum of the two rows between them. So every row is read once,
// every row's sums are made once, and a band costs the ring the loads and
// stores of two rows.
//
// In place: rewriting a row of the band destroys, for the next group, the
// left neighbour of that row's sums (the group's last pixel). So the next
// group's left-shifted pixels are loaded before the row is written. The
// groups tile the interior from a first column chosen so that the stores
// are aligned (where the row length gives every row the same alignment);
// columns the tiling leaves over at either end are covered by one group
// starting at column 1 and one ending at column width - 2. Those two
// overlap the tiling, so they are computed from the original pixels before
// the tiling starts and stored after it ends; an overlapped pixel gets the
// same value twice. The spare bytes are taken from the pixels as loaded,
// for the band's top row (whose colours are not read) from the row itself.
//
// Sums are 16-bit lanes: a nine-pixel sum is at most 9 * 255 = 2295. A
// group splits into its red and blue bytes (the even bytes) and its green
// and spare bytes (the odd bytes), a lane each, with a mask and a shift;
// the spare byte's sums are computed along and dropped. Per output byte:
// two additions for the row sum, one and a half for the column of sums,
// and a division by 9 as a multiply-high.
#include "canvas/Blur.h"

#include <cstddef>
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

// A slot is blocks of 32 entries, a block per two quads: red and blue of
// the first quad's four pixels interleaved (8 entries), the same of the
// second quad, then green and spare of both likewise. Quad q uses block
// q / 2, half q % 2; an octet is the two quads of one block.
constexpr size_t blockEntries = 32;
constexpr size_t slotAlignment = 64;  // bytes: one block per cache line

#if defined(__SSE2__)
// The tiling of one call: `count` groups of `size` pixels from column
// `first` (the groups 0 .. count - 1 of the slots), then, where the tiling
// leaves columns uncovered, a group at column 1 and one ending at column
// width - 2 (the next groups of the slots; `head` and `tail` are their
// columns, 0 if there is none).
struct Tiling {
    int32_t first = 1;
    int32_t count = 0;
    int32_t head = 0;
    int32_t tail = 0;
};

// Groups of `size` pixels over columns 1 .. width - 2 (width >= size + 2),
// the first one starting at an `align`-byte boundary of the row if every
// row has the same alignment.
Tiling tile(const uint8_t* pixels, int32_t width, int32_t size, size_t align) {
    Tiling t;
    if ((4 * size_t(width)) % align == 0) {
        const size_t misalign = reinterpret_cast<uintptr_t>(pixels + 4) % align;
        if (misalign % 4 == 0) {
            t.first = 1 + int32_t((align - misalign) % align / 4);
        }
    }
    // Group x needs pixel x + size, the last right neighbour, in the row.
    t.count = width - 1 - size >= t.first ? (width - 1 - size - t.first) / size + 1 : 0;
    if (t.first > 1) {
        t.head = 1;
    }
    const int32_t covered = t.count > 0 ? t.first + size * t.count - 1 : (t.head != 0 ? size : 0);
    if (covered < width - 2) {
        t.tail = width - 1 - size;
    }
    return t;
}

int32_t groupsOf(Tiling t) { return t.count + (t.head != 0 ? 1 : 0) + (t.tail != 0 ? 1 : 0); }
#endif

// --- One pixel at a time, for narrow canvases and targets without SSE2 --

// Entry of byte c (0 red, 1 green, 2 blue, 3 spare) of pixel x, in quads
// from column 0.
inline size_t entry(int32_t x, int c) {
    const size_t lane = 2 * (size_t(x) % 4) + size_t(c >> 1);
    return blockEntries * (size_t(x) / 8) + 8 * (size_t(x) / 4 % 2) + lane + 16 * size_t(c & 1);
}

// The row sums of pixel x of `row` into `slot`.
void pixelRowSums(uint16_t* slot, const uint8_t* row, int32_t x, [[maybe_unused]] int32_t width) {
    GLIMMERDOT_CHECK(x + 1 < width, "index < screen.width");
    const uint8_t* p = row + 4 * size_t(x);
    for (int c = 0; c < 4; ++c) {
        slot[entry(x, c)] = uint16_t(p[c - 4] + p[c] + p[c + 4]);
    }
}

// Row o from the sums of row o - 1 (in `older`, replaced by those of row
// o + 1, `below`) and row o (in `old`), left to right: row o + 1 is read
// whole before row o changes, as the pixels of row o are not read.
void pixelPass(uint8_t* out, const uint8_t* below, uint16_t* older, const uint16_t* old, int32_t width) {
    for (int32_t x = 1; x <= width - 2; ++x) {
        GLIMMERDOT_CHECK(x + 1 < width, "index < screen.width");
        const uint8_t* p = below + 4 * size_t(x);
        for (int c = 0; c < 4; ++c) {
            const uint16_t sum = uint16_t(p[c - 4] + p[c] + p[c + 4]);
            const size_t e = entry(x, c);
            if (c < 3) {
                out[4 * size_t(x) + size_t(c)] = uint8_t(divideBy9(uint32_t(older[e]) + old[e] + sum));
            }
            older[e] = sum;
        }
    }
}

// The whole blur a row at a time, the two slots taking turns as the one
// that holds the older row.
void blurByPixels(uint8_t* pixels, size_t stride, int32_t width, int32_t height, uint16_t* slot0,
                  uint16_t* slot1) {
    uint16_t* ring[2] = {slot0, slot1};
    for (int32_t x = 1; x <= width - 2; ++x) {
        pixelRowSums(ring[0], pixels, x, width);
        pixelRowSums(ring[1], pixels + stride, x, width);
    }
    // ring[(o + 1) % 2] holds the sums of row o - 1 and ring[o % 2] those
    // of row o.
    for (int32_t o = 1; o <= height - 2; ++o) {
        pixelPass(pixels + size_t(o) * stride, pixels + size_t(o + 1) * stride, ring[(o + 1) % 2], ring[o % 2],
                  width);
    }
}

#if defined(GLIMMERDOT_AVX2)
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
void blurByOctets(uint8_t* pixels, size_t stride, int32_t width, int32_t height, uint16_t* slot0,
                  uint16_t* slot1) {
    const Tiling t = tile(pixels, width, 8, 32);
    octetRowSums(slot0, pixels, t, width);
    octetRowSums(slot1, pixels + stride, t, width);
    int32_t o = 1;
    for (; o + 3 <= height - 2; o += 4) {
        octetPass<4>(pixels + size_t(o) * stride, stride, t, slot0, slot1, width);
    }
    if (o + 1 <= height - 2) {
        octetPass<2>(pixels + size_t(o) * stride, stride, t, slot0, slot1, width);
        o += 2;
    }
    if (o <= height - 2) {
        octetPass<1>(pixels + size_t(o) * stride, stride, t, slot0, slot1, width);
    }
}
#endif

#if defined(__SSE2__)
// --- Quads with SSE2 -----------------------------------------------------

struct QuadSums {
    __m128i even;
    __m128i odd;
};

#if defined(__GNUC__)
#define GLIMMERDOT_QUAD_INLINE __attribute__((always_inline)) inline
#else
#define GLIMMERDOT_QUAD_INLINE __forceinline
#endif

GLIMMERDOT_QUAD_INLINE __m128i loadQuad(const uint8_t* row, int32_t x) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * ptrdiff_t(x)));
}

GLIMMERDOT_QUAD_INLINE void storeQuad(uint8_t* row, int32_t x, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * ptrdiff_t(x)), v);
}

GLIMMERDOT_QUAD_INLINE QuadSums quadSums(__m128i left, __m128i middle, __m128i right) {
    const __m128i evenBytes = _mm_set1_epi16(0x00FF);
    return {_mm_add_epi16(_mm_add_epi16(_mm_and_si128(left, evenBytes), _mm_and_si128(middle, evenBytes)),
                          _mm_and_si128(right, evenBytes)),
            _mm_add_epi16(_mm_add_epi16(_mm_srli_epi16(left, 8), _mm_srli_epi16(middle, 8)),
                          _mm_srli_epi16(right, 8))};
}

GLIMMERDOT_QUAD_INLINE QuadSums add(QuadSums a, QuadSums b) {
    return {_mm_add_epi16(a.even, b.even), _mm_add_epi16(a.odd, b.odd)};
}

// Quad q's sums: block q / 2, half q % 2.
GLIMMERDOT_QUAD_INLINE uint16_t* quadEntries(uint16_t* slot, int32_t q) {
    return slot + blockEntries * (size_t(q) / 2) + 8 * (size_t(q) % 2);
}

GLIMMERDOT_QUAD_INLINE QuadSums loadQuadSums(const uint16_t* entries) {
    const __m128i* p = reinterpret_cast<const __m128i*>(entries);
    return {_mm_load_si128(p), _mm_load_si128(p + 2)};
}

GLIMMERDOT_QUAD_INLINE void storeQuadSums(uint16_t* entries, QuadSums s) {
    __m128i* p = reinterpret_cast<__m128i*>(entries);
    _mm_store_si128(p, s.even);
    _mm_store_si128(p + 2, s.odd);
}

// The spare lanes of the odd sums are multiplied by 0, so the mean's
// spare byte comes out 0 and the kept one only needs to be or-ed in.
GLIMMERDOT_QUAD_INLINE __m128i quadMean(QuadSums s, __m128i kept) {
    const __m128i multiplier = _mm_set1_epi16(int16_t(divisor9Multiplier));
    const __m128i oddMultiplier = _mm_set1_epi32(int32_t(divisor9Multiplier));
    const __m128i spare = _mm_set1_epi32(int32_t(spareByte));
    const __m128i mean =
        _mm_or_si128(_mm_mulhi_epu16(s.even, multiplier), _mm_slli_epi16(_mm_mulhi_epu16(s.odd, oddMultiplier), 8));
    return _mm_or_si128(mean, _mm_and_si128(kept, spare));
}

// As octetBand, four pixels wide.
template <int K, bool Tiled>
GLIMMERDOT_QUAD_INLINE void quadBand(uint8_t* top, size_t stride, int32_t x, int32_t nextLeft, uint16_t* entries0,
                                     uint16_t* entries1, __m128i* left, __m128i* out,
                                     [[maybe_unused]] int32_t width) {
    GLIMMERDOT_CHECK(x + 4 < width, "index < screen.width");
    QuadSums older = loadQuadSums(entries0);
    QuadSums old = loadQuadSums(entries1);
    QuadSums shared = older;
    __m128i kept = loadQuad(top, x);
#if defined(__GNUC__)
#pragma GCC unroll 16
#endif
    for (int k = 1; k <= K; ++k) {
        uint8_t* row = top + size_t(k) * stride;
        const __m128i middle = loadQuad(row, x);
        const QuadSums sums = quadSums(Tiled && k < K ? left[k] : loadQuad(row, x - 1), middle, loadQuad(row, x + 1));
        QuadSums nine;
        if (k % 2 == 1) {
            shared = add(old, sums);
            nine = add(older, shared);
        } else {
            nine = add(shared, sums);
        }
        const __m128i mean = quadMean(nine, kept);
        if (Tiled) {
            if (k < K) {
                left[k] = loadQuad(row, nextLeft);
            }
            storeQuad(row - stride, x, mean);
        } else {
            out[k - 1] = mean;
        }
        kept = middle;
        older = old;
        old = sums;
    }
    storeQuadSums(entries0, older);
    storeQuadSums(entries1, old);
}

// As octetPass, four pixels wide.
template <int K>
void quadPass(uint8_t* top, size_t stride, Tiling t, uint16_t* slot0, uint16_t* slot1, int32_t width) {
    __m128i head[K] = {};
    __m128i tail[K] = {};
    int32_t group = t.count;
    if (t.head != 0) {
        quadBand<K, false>(top, stride, t.head, 0, quadEntries(slot0, group), quadEntries(slot1, group), nullptr,
                           head, width);
        ++group;
    }
    if (t.tail != 0) {
        quadBand<K, false>(top, stride, t.tail, 0, quadEntries(slot0, group), quadEntries(slot1, group), nullptr,
                           tail, width);
    }
    __m128i left[K];
    for (int k = 1; k < K; ++k) {
        left[k] = t.count > 0 ? loadQuad(top + size_t(k) * stride, t.first - 1) : _mm_setzero_si128();
    }
    const int32_t lastX = t.first + 4 * (t.count - 1);
    for (int32_t q = 0; q < t.count; ++q) {
        const int32_t x = t.first + 4 * q;
        quadBand<K, true>(top, stride, x, x < lastX ? x + 3 : x - 1, quadEntries(slot0, q), quadEntries(slot1, q),
                          left, nullptr, width);
    }
    for (int k = 0; k < K; ++k) {
        if (t.head != 0) {
            storeQuad(top + size_t(k) * stride, t.head, head[k]);
        }
        if (t.tail != 0) {
            storeQuad(top + size_t(k) * stride, t.tail, tail[k]);
        }
    }
}

// As octetRowSums, four pixels wide.
void quadRowSums(uint16_t* slot, const uint8_t* row, Tiling t, [[maybe_unused]] int32_t width) {
    const int32_t groups = groupsOf(t);
    for (int32_t q = 0; q < groups; ++q) {
        const int32_t x = q < t.count ? t.first + 4 * q : (q == t.count && t.head != 0 ? t.head : t.tail);
        GLIMMERDOT_CHECK(x + 4 < width, "index < screen.width");
        storeQuadSums(quadEntries(slot, q), quadSums(loadQuad(row, x - 1), loadQuad(row, x), loadQuad(row, x + 1)));
    }
}

// Bands of four rows, as the octets (also best with the eight vector
// registers of 32-bit x86), the last rows in bands of two and one.
void blurByQuads(uint8_t* pixels, size_t stride, int32_t width, int32_t height, uint16_t* slot0, uint16_t* slot1) {
    const Tiling t = tile(pixels, width, 4, 16);
    quadRowSums(slot0, pixels, t, width);
    quadRowSums(slot1, pixels + stride, t, width);
    int32_t o = 1;
    for (; o + 3 <= height - 2; o += 4) {
        quadPass<4>(pixels + size_t(o) * stride, stride, t, slot0, slot1, width);
    }
    if (o + 1 <= height - 2) {
        quadPass<2>(pixels + size_t(o) * stride, stride, t, slot0, slot1, width);
        o += 2;
    }
    if (o <= height - 2) {
        quadPass<1>(pixels + size_t(o) * stride, stride, t, slot0, slot1, width);
    }
}
#endif

}  // namespace

void blur(Canvas& canvas, BlurFilter& filter) {
    const int32_t width = canvas.width;
    const int32_t height = canvas.height;
    // No interior; and the row sums would read past the block.
    if (width < 3 || height < 3) {
        return;
    }
    // Room for every pixel in quads from column 0, and for the tiling's
    // groups with the two extra ones; and for aligning the start.
    const size_t blocks = (size_t(width) + 7) / 8 + 2;
    const size_t entries = blockEntries * blocks + slotAlignment / sizeof(uint16_t);
    uint16_t* slot[2];
    for (int s = 0; s < 2; ++s) {
        filter.rowSums[s].resize(entries);
        const uintptr_t start = reinterpret_cast<uintptr_t>(filter.rowSums[s].data());
        slot[s] = filter.rowSums[s].data() + (slotAlignment - start % slotAlignment) % slotAlignment / sizeof(uint16_t);
    }
    uint8_t* pixels = canvas.bytes();
    const size_t stride = 4 * size_t(width);
#if defined(GLIMMERDOT_AVX2)
    if (width >= 10 && haveAvx2()) {
        blurByOctets(pixels, stride, width, height, slot[0], slot[1]);
        return;
    }
#endif
#if defined(__SSE2__)
    if (width >= 6) {
        blurByQuads(pixels, stride, width, height, slot[0], slot[1]);
        return;
    }
#endif
    blurByPixels(pixels, stride, width, height, slot[0], slot[1]);
}

}  // namespace glimmerdot
