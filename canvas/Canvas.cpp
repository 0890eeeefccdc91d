// Canvas block management, the whole-canvas fill and the copy to the host.
//
// The fill chooses its loop once per call from the blend mode. Modes that
// act on whole words (Copy, Xor, And, Or, Invert) keep the spare byte by
// construction of the word operand; the byte modes (Add, Subtract, Max)
// run on 16-byte chunks whose colour pattern holds the identity (0) in
// every spare byte, so the compiler can vectorise them.
#include "canvas/Canvas.h"

#include <algorithm>

#include "canvas/Avx2.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glimmerdot {

std::unique_ptr<uint32_t[]> Canvas::replaceBlock(uint32_t count) {
    std::unique_ptr<uint32_t[]> old = std::move(block_);
    if (count > 0) {
        block_ = std::make_unique<uint32_t[]>(count);  // zero-filled
    }
    capacity_ = count;
    return old;
}

void setSize(Canvas& canvas, int32_t width, int32_t height) {
    canvas.width = std::max(width, 0);
    canvas.height = std::max(height, 0);
    uint64_t count = uint64_t(canvas.width) * uint64_t(canvas.height);
    if (count > canvas.capacity()) {
        canvas.replaceBlock(uint32_t(count));
    }
}

namespace {

struct AddOp {
    static uint8_t apply(uint8_t d, uint8_t c) {
        uint8_t s = uint8_t(d + c);
        return s < d ? uint8_t(255) : s;
    }
};
struct SubtractOp {
    static uint8_t apply(uint8_t d, uint8_t c) {
        uint8_t s = uint8_t(d - c);
        return s > d ? uint8_t(0) : s;
    }
};
struct MaxOp {
    static uint8_t apply(uint8_t d, uint8_t c) { return c > d ? c : d; }
};

template <class Op>
void fillBytes(uint8_t* p, size_t pixels, uint32_t colour) {
    uint8_t pattern[16];
    for (int i = 0; i < 16; ++i) {
        pattern[i] = uint8_t(colour >> (8 * (i & 3)));
    }
    size_t chunks = pixels / 4;
    for (size_t k = 0; k < chunks; ++k, p += 16) {
        for (int i = 0; i < 16; ++i) {
            p[i] = Op::apply(p[i], pattern[i]);
        }
    }
    for (size_t k = 0; k < (pixels & 3) * 4; ++k) {
        p[k] = Op::apply(p[k], pattern[k]);
    }
}

template <class F>
void fillWords(uint32_t* w, size_t pixels, F op) {
    for (size_t i = 0; i < pixels; ++i) {
        w[i] = op(w[i]);
    }
}

#if defined(__SSE2__)
// Four pixels at a time; the colour vector holds 0 in every spare byte,
// which each operation below leaves unchanged (And and Copy use masks).
template <class Op>
size_t fillVectors(uint32_t* w, size_t pixels, Op op) {
    const size_t blocks = pixels / 4;
    for (size_t k = 0; k < blocks; ++k) {
        __m128i* p = reinterpret_cast<__m128i*>(w + 4 * k);
        _mm_storeu_si128(p, op(_mm_loadu_si128(p)));
    }
    return blocks * 4;
}

// Returns how many pixels the vector loop did; the rest go the byte way.
size_t fillFast(uint32_t mode, uint32_t* w, size_t n, uint32_t c) {
    const __m128i colour = _mm_set1_epi32(int32_t(c));
    const __m128i spare = _mm_set1_epi32(int32_t(0xFF000000u));
    switch (mode) {
    case Add: return fillVectors(w, n, [&](__m128i d) { return _mm_adds_epu8(d, colour); });
    case Copy: return fillVectors(w, n, [&](__m128i d) { return _mm_or_si128(_mm_and_si128(d, spare), colour); });
    case Xor: return fillVectors(w, n, [&](__m128i d) { return _mm_xor_si128(d, colour); });
    case And: return fillVectors(w, n, [&](__m128i d) { return _mm_and_si128(d, _mm_or_si128(colour, spare)); });
    case Or: return fillVectors(w, n, [&](__m128i d) { return _mm_or_si128(d, colour); });
    case Invert: return fillVectors(w, n, [&](__m128i d) { return _mm_xor_si128(d, _mm_set1_epi32(0x00FFFFFF)); });
    case Subtract: return fillVectors(w, n, [&](__m128i d) { return _mm_subs_epu8(d, colour); });
    case Max: return fillVectors(w, n, [&](__m128i d) { return _mm_max_epu8(d, colour); });
    default: return n;
    }
}
#endif

}  // namespace

void fill(Canvas& canvas, uint8_t r, uint8_t g, uint8_t b) {
    if (canvas.pixelCount() == 0) {
        return;
    }
    blendSpan(canvas.blendMode, canvas.words(), canvas.pixelCount(), Rgb{r, g, b});
}

void blendSpan(uint32_t mode, uint32_t* w, size_t n, const Rgb& colour) {
    const uint32_t c = pixelWord(colour);
#if defined(__SSE2__)
    const size_t done = fillFast(mode, w, n, c);
    w += done;
    n -= done;
    if (n == 0) {
        return;
    }
#endif
    switch (mode) {
    case Add: fillBytes<AddOp>(reinterpret_cast<uint8_t*>(w), n, c); break;
    case Subtract: fillBytes<SubtractOp>(reinterpret_cast<uint8_t*>(w), n, c); break;
    case Max: fillBytes<MaxOp>(reinterpret_cast<uint8_t*>(w), n, c); break;
    case Copy: fillWords(w, n, [c](uint32_t d) { return (d & 0xFF000000u) | c; }); break;
    case Xor: fillWords(w, n, [c](uint32_t d) { return d ^ c; }); break;
    case And: fillWords(w, n, [c](uint32_t d) { return d & (c | 0xFF000000u); }); break;
    case Or: fillWords(w, n, [c](uint32_t d) { return d | c; }); break;
    case Invert: fillWords(w, n, [](uint32_t d) { return d ^ 0x00FFFFFFu; }); break;
    default: break;
    }
}

void fillReference(Canvas& canvas, uint8_t r, uint8_t g, uint8_t b) {
    size_t n = canvas.pixelCount();
    uint8_t* p = canvas.bytes();
    for (size_t i = 0; i < n; ++i, p += 4) {
        p[0] = blendByte(canvas.blendMode, p[0], r);
        p[1] = blendByte(canvas.blendMode, p[1], g);
        p[2] = blendByte(canvas.blendMode, p[2], b);
    }
}

void tintMonochromeReference(Canvas& canvas, bool red, bool green, bool blue) {
    const size_t n = canvas.pixelCount();
    uint8_t* p = canvas.bytes();
    const uint8_t mr = red ? 0xFF : 0;
    const uint8_t mg = green ? 0xFF : 0;
    const uint8_t mb = blue ? 0xFF : 0;
    for (size_t i = 0; i < n; ++i, p += 4) {
        uint8_t m = p[0] > p[1] ? p[0] : p[1];
        m = m > p[2] ? m : p[2];
        p[0] = m & mr;
        p[1] = m & mg;
        p[2] = m & mb;
    }
}

namespace {

#if defined(GLIMMERDOT_AVX2)
// Eight pixels at a time, as the four-pixel loop below. Returns how many
// pixels it did.
GLIMMERDOT_TARGET_AVX2 size_t tintOctets(uint32_t* w, size_t n, uint32_t keep) {
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256i chosen = _mm256_set1_epi32(int32_t(keep));
    const __m256i spare = _mm256_set1_epi32(int32_t(0xFF000000u));
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* p = reinterpret_cast<__m256i*>(w + i);
        const __m256i v = _mm256_loadu_si256(p);
        __m256i m = _mm256_max_epu8(v, _mm256_srli_epi32(v, 8));
        m = _mm256_and_si256(_mm256_max_epu8(m, _mm256_srli_epi32(v, 16)), low);
        const __m256i spread =
            _mm256_or_si256(m, _mm256_or_si256(_mm256_slli_epi32(m, 8), _mm256_slli_epi32(m, 16)));
        _mm256_storeu_si256(p, _mm256_or_si256(_mm256_and_si256(v, spare), _mm256_and_si256(spread, chosen)));
    }
    return i;
}

// One row into host order, eight pixels at a time: bytes 2, 1, 0 of each
// word move to 0, 1, 2 and the spare byte becomes 0. Returns how many
// pixels it did.
GLIMMERDOT_TARGET_AVX2 size_t hostOrderOctets(const uint32_t* src, uint32_t* dst, size_t n) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -128, 6, 5, 4, -128, 10, 9, 8, -128, 14, 13, 12, -128,  //
                                           2, 1, 0, -128, 6, 5, 4, -128, 10, 9, 8, -128, 14, 13, 12, -128);
    size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_shuffle_epi8(v, order));
    }
    return x;
}
#endif

}  // namespace

void tintMonochrome(Canvas& canvas, bool red, bool green, bool blue) {
    const size_t n = canvas.pixelCount();
    uint32_t* w = canvas.words();
    // The chosen colour bytes of a word; the spare byte is kept as it is.
    const uint32_t keep = (red ? 0xFFu : 0u) | (green ? 0xFF00u : 0u) | (blue ? 0xFF0000u : 0u);
    size_t i = 0;
#if defined(GLIMMERDOT_AVX2)
    if (haveAvx2()) {
        i = tintOctets(w, n, keep);
    }
#endif
#if defined(__SSE2__)
    // Four pixels at a time: the largest colour byte ends up in byte 0 of
    // each word (the higher bytes of the shifted words are don't-cares),
    // is isolated and spread over bytes 0 to 2.
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i chosen = _mm_set1_epi32(int32_t(keep));
    const __m128i spare = _mm_set1_epi32(int32_t(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(w + i);
        const __m128i v = _mm_loadu_si128(p);
        __m128i m = _mm_max_epu8(v, _mm_srli_epi32(v, 8));
        m = _mm_and_si128(_mm_max_epu8(m, _mm_srli_epi32(v, 16)), low);
        const __m128i spread = _mm_or_si128(m, _mm_or_si128(_mm_slli_epi32(m, 8), _mm_slli_epi32(m, 16)));
        _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(v, spare), _mm_and_si128(spread, chosen)));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t v = w[i];
        const uint32_t m = std::max({v & 0xFFu, (v >> 8) & 0xFFu, (v >> 16) & 0xFFu});
        w[i] = (v & 0xFF000000u) | ((m * 0x010101u) & keep);
    }
}

void copyToHost(const Canvas& canvas, const HostBuffer& host) {
    if (canvas.height == 0 || canvas.width == 0 || host.pixels == nullptr) {
        return;
    }
    // Host rows may not overlap: a pitch below the canvas width would make
    // one row overwrite the next, so nothing is written then.
    if (host.pitch < canvas.width) {
        return;
    }
    // Locals, so that writes to the host words cannot alias the sizes.
    const int32_t width = canvas.width;
    const int32_t height = canvas.height;
    const size_t pitch = size_t(host.pitch);
#if defined(GLIMMERDOT_AVX2)
    const bool wide = haveAvx2();
#endif
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* src = canvas.row(y);
        uint32_t* dst = host.pixels + size_t(y) * pitch;
        int32_t x = 0;
#if defined(GLIMMERDOT_AVX2)
        if (wide) {
            x = int32_t(hostOrderOctets(src, dst, size_t(width)));
        }
#endif
        for (; x < width; ++x) {
            // 0xSSBBGGRR -> 0x00RRGGBB
            uint32_t v = src[x];
            dst[x] = ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
        }
    }
}

}  // namespace glimmerdot
