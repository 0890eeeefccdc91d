// What the plain and the vector loops of the box blur share: the division
// by 9, the layout of the row-sum slots and the cutting of the rows into
// groups of columns (see canvas/Blur.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace glimmerdot::blurring {

#if defined(GLIMMERDOT_CHECKS) || !defined(NDEBUG)
[[noreturn]] inline void checkFailed(const char* text) {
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
inline Tiling tile(const uint8_t* pixels, int32_t width, int32_t size, size_t align) {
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

inline int32_t groupsOf(Tiling t) { return t.count + (t.head != 0 ? 1 : 0) + (t.tail != 0 ? 1 : 0); }

}  // namespace glimmerdot::blurring
