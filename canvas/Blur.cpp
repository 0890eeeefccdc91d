// The 3 x 3 box blur, in place, over a ring of row sums.
//
// A pass rewrites a band of K rows o .. o + K - 1 (four, the last ones in
// bands of two and one) from the horizontal three-pixel sums of rows
// o - 1 .. o + K: the ring holds those of rows o - 1 and o (left by the
// band above), the pass makes those of rows o + 1 .. o + K as it reads
// them and leaves those of rows o + K - 1 and o + K in the ring for the
// band below. It goes along the band a group of columns at a time (eight
// pixels with AVX2, four with SSE2 or NEON, in canvas/x86/ and canvas/arm/;
// one here, for the plain table or where the canvas is too narrow for a
// group), taking the group's rows from the top down: a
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
// and spare bytes (the odd bytes), a lane each (with a mask and a shift on
// x86, shifts and a multiply-subtract with NEON); the spare byte's sums
// are computed along and dropped. Per output byte:
// two additions for the row sum, one and a half for the column of sums,
// and a division by 9 as a multiply-high.
#include "canvas/Blur.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "canvas/BlurGroups.h"
#include "canvas/PixelLoops.h"

namespace glimmerdot {

namespace {

using namespace blurring;

// --- One pixel at a time, for narrow canvases and the plain table -------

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
                  uint16_t* slot1, const RowsAhead& ahead) {
    uint16_t* ring[2] = {slot0, slot1};
    prepareRows(ahead, 0, 2);
    for (int32_t x = 1; x <= width - 2; ++x) {
        pixelRowSums(ring[0], pixels, x, width);
        pixelRowSums(ring[1], pixels + stride, x, width);
    }
    // ring[(o + 1) % 2] holds the sums of row o - 1 and ring[o % 2] those
    // of row o.
    for (int32_t o = 1; o <= height - 2; ++o) {
        prepareRows(ahead, o + 1, 1);
        pixelPass(pixels + size_t(o) * stride, pixels + size_t(o + 1) * stride, ring[(o + 1) % 2], ring[o % 2],
                  width);
    }
}

// The pending chain on the rows of a block as the blur comes to them,
// except for rows [0, skipTop) and [height - skipBottom, height): those
// are shared with the block beside it and were done before the pass.
struct ChainAhead {
    const FillChain* chain = nullptr;
    int32_t topRow = 0;  // the canvas row of the block's first
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t skipTop = 0;
    int32_t skipBottom = 0;
};

void chainRows(void* context, int32_t first, int32_t count) {
    const ChainAhead& c = *static_cast<const ChainAhead*>(context);
    const int32_t from = std::max(first, c.skipTop);
    const int32_t end = std::min(first + count, c.height - c.skipBottom);
    if (from < end) {
        applyChain(*c.chain, reinterpret_cast<uint32_t*>(c.pixels) + size_t(from) * size_t(c.width),
                   c.topRow + from, end - from, c.width);
    }
}

// The blur of a block of `height` rows `stride` bytes apart, over the two
// slots `sums` (sized here), with the chain of `ahead` (if any) done on
// each row just before the blur reads it. A block of fewer than three rows
// has no interior; the chain is done on it all the same.
void blurBlock(uint8_t* pixels, size_t stride, int32_t width, int32_t height, std::vector<uint16_t>* sums,
               ChainAhead ahead = {}) {
    RowsAhead rows;
    if (ahead.chain != nullptr && ahead.chain->count > 0) {
        ahead.pixels = pixels;
        ahead.width = width;
        ahead.height = height;
        rows = RowsAhead{chainRows, &ahead};
    }
    if (height < 3) {
        prepareRows(rows, 0, height);
        return;
    }
    // Room for every pixel in quads from column 0, and for the tiling's
    // groups with the two extra ones; and for aligning the start.
    const size_t blocks = (size_t(width) + 7) / 8 + 2;
    const size_t entries = blockEntries * blocks + slotAlignment / sizeof(uint16_t);
    uint16_t* slot[2];
    for (int s = 0; s < 2; ++s) {
        sums[s].resize(entries);
        const uintptr_t start = reinterpret_cast<uintptr_t>(sums[s].data());
        slot[s] = sums[s].data() + (slotAlignment - start % slotAlignment) % slotAlignment / sizeof(uint16_t);
    }
    if (const auto vectors = pixelLoops().blur) {
        if (vectors(pixels, stride, width, height, slot[0], slot[1], rows)) {
            return;
        }
    }
    blurByPixels(pixels, stride, width, height, slot[0], slot[1], rows);
}

}  // namespace

// In bands of the interior rows 1 .. H - 2. A band [a, e) reads rows a - 1
// .. e, so its first and last rows are read by the bands beside it. Each
// band but the last therefore first blurs only rows a .. e - 2, as the
// block of rows a - 1 .. e - 1 whose border rows are kept: no band then
// writes a row another band reads. Each edge row e - 1 is made afterwards
// from copies of rows e - 2 .. e taken before the pass, as the middle row
// of a block of three.
//
// The pending chain: the copies go through it once all are taken, and so
// do the rows two blocks share (e - 1 of each edge), in place, before the
// pass; every other row goes through it inside its block's pass.
void blur(Canvas& canvas, BlurFilter& filter, const Bands& bands, FillChain* pending) {
    const int32_t width = canvas.width;
    const int32_t height = canvas.height;
    // No interior; and the row sums would read past the block.
    if (width < 3 || height < 3) {
        if (pending != nullptr) {
            applyFills(canvas, *pending, bands);
        }
        return;
    }
    const FillChain chain = pending != nullptr ? *pending : FillChain{};
    if (pending != nullptr) {
        pending->count = 0;
    }
    uint8_t* pixels = canvas.bytes();
    const size_t stride = 4 * size_t(width);
    const int32_t interior = height - 2;
    const int32_t n = bandCount(bands, interior);
    if (n == 1) {
        blurBlock(pixels, stride, width, height, filter.rowSums, ChainAhead{&chain});
        return;
    }
    filter.bandSums.resize(2 * size_t(n));
    const size_t rowWords = size_t(width);
    filter.edgeRows.resize(3 * rowWords * size_t(n - 1));
    // All copies first: with bands of one row, an edge's rows are those of
    // the next edge too, and must be copied before either goes through the
    // chain in place.
    for (int32_t b = 0; b + 1 < n; ++b) {
        // Canvas row e - 1 of band b, e = 1 + the start of band b + 1.
        const int32_t edge = bandStart(interior, n, b + 1);
        std::memcpy(filter.edgeRows.data() + 3 * rowWords * size_t(b), canvas.row(edge - 1),
                    3 * rowWords * sizeof(uint32_t));
    }
    if (chain.count > 0) {
        for (int32_t b = 0; b + 1 < n; ++b) {
            const int32_t edge = bandStart(interior, n, b + 1);
            applyChain(chain, filter.edgeRows.data() + 3 * rowWords * size_t(b), edge - 1, 3, width);
            applyChain(chain, canvas.row(edge), edge, 1, width);
        }
    }
    forEachBand(bands, interior, [&](int32_t b, int32_t first, int32_t end) {
        // The band is canvas rows first + 1 .. end; its block starts at
        // the row above and ends at the band's last row, or below it for
        // the last band. Its first row is shared with the band above but
        // in band 0, its last with the band below but in the last band.
        const int32_t top = first;
        const int32_t rows = (b + 1 < n ? end : end + 1) - top + 1;
        ChainAhead ahead{&chain, top};
        ahead.skipTop = b > 0 ? 1 : 0;
        ahead.skipBottom = b + 1 < n ? 1 : 0;
        blurBlock(pixels + size_t(top) * stride, stride, width, rows, &filter.bandSums[2 * size_t(b)], ahead);
    });
    const Bands edges{bands.runner, n - 1};
    forEachBand(edges, n - 1, [&](int32_t, int32_t first, int32_t end) {
        for (int32_t b = first; b < end; ++b) {
            uint32_t* copy = filter.edgeRows.data() + 3 * rowWords * size_t(b);
            blurBlock(reinterpret_cast<uint8_t*>(copy), stride, width, 3, &filter.bandSums[2 * size_t(b)]);
            const int32_t edge = bandStart(interior, n, b + 1);
            std::memcpy(canvas.row(edge), copy + rowWords, rowWords * sizeof(uint32_t));
        }
    });
}

}  // namespace glimmerdot
