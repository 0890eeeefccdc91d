// The mosaic, one band of block rows at a time. Blocks are disjoint and
// each reads only its own pixels, so the order in which blocks are done
// does not matter, and bands of whole block rows may run at once.
//
// For a band of bh rows, the column sums of the bytes are accumulated row
// by row (with AVX2 or NEON, 32 or 64 entries at a time down the whole
// band, in registers, so the sums are stored once per band); each block's sums are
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

#include "canvas/PixelLoops.h"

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
void mosaicBlockRows(Canvas& canvas, uint32_t blockSize, int64_t firstBlockRow, int64_t endBlockRow,
                     const FillChain& chain) {
    const PixelLoops& loops = pixelLoops();
    const int64_t w = canvas.width;
    const int64_t h = canvas.height;
    const int64_t b = blockSize;
    std::vector<Sum> columnSums(4 * size_t(w));
    std::vector<uint32_t> values(static_cast<size_t>(w));
    Sum* sums = columnSums.data();
    const int64_t end = std::min(h, endBlockRow * b);
    for (int64_t y0 = firstBlockRow * b; y0 < end; y0 += b) {
        const int64_t bh = std::min(b, h - y0);
        applyChain(chain, canvas.row(int32_t(y0)), int32_t(y0), int32_t(bh), int32_t(w));
        int64_t done = 0;
        if (b == 4 && bh == 4 && loops.mosaicQuads != nullptr) {
            done = loops.mosaicQuads(canvas.row(int32_t(y0)), size_t(w), w);
            if (done == w) {
                continue;
            }
        }
        // The first row of the band sets the column sums, the others add.
        size_t bandDone = 4 * size_t(done);
        if constexpr (sizeof(Sum) == 2) {
            if (loops.mosaicBandSums != nullptr) {
                bandDone = loops.mosaicBandSums(sums, canvas.bytes() + 4 * size_t(y0) * size_t(w), 4 * size_t(w), bh,
                                                bandDone, 4 * size_t(w));
            }
        }
        for (int64_t y = y0; y < y0 + bh; ++y) {
            const uint8_t* p = canvas.bytes() + 4 * size_t(y) * size_t(w);
            const bool add = y > y0;
            size_t e = bandDone;
            if constexpr (sizeof(Sum) == 2) {
                if (loops.mosaicAccumulate != nullptr) {
                    e = loops.mosaicAccumulate(sums, p, e, 4 * size_t(w), add);
                }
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
            if (loops.mosaicStore != nullptr) {
                x = loops.mosaicStore(row, values.data(), x, w);
            }
            for (; x < w; ++x) {
                row[x] = (row[x] & spareByte) | values[size_t(x)];
            }
        }
    }
}

// Bands of whole block rows, each with column sums of its own.
template <class Sum>
void mosaicBands(Canvas& canvas, uint32_t blockSize, const Bands& bands, const FillChain& chain) {
    const int64_t blockRows = (int64_t(canvas.height) + blockSize - 1) / blockSize;
    forEachBand(bands, int32_t(blockRows), [&](int32_t, int32_t first, int32_t end) {
        mosaicBlockRows<Sum>(canvas, blockSize, first, end, chain);
    });
}

}  // namespace

void mosaic(Canvas& canvas, uint32_t blockSize, const Bands& bands, FillChain* pending) {
    if (blockSize == 0 || canvas.width == 0 || canvas.height == 0) {
        if (pending != nullptr) {
            applyFills(canvas, *pending, bands);
        }
        return;
    }
    const FillChain chain = pending != nullptr ? *pending : FillChain{};
    // The largest band sum of one column byte is min(B, H) * 255.
    const uint64_t rows = std::min<uint64_t>(blockSize, uint64_t(canvas.height));
    if (rows * 255 <= 0xFFFFu) {
        mosaicBands<uint16_t>(canvas, blockSize, bands, chain);
    } else if (rows * 255 <= 0xFFFFFFFFu) {
        mosaicBands<uint32_t>(canvas, blockSize, bands, chain);
    } else {
        mosaicBands<uint64_t>(canvas, blockSize, bands, chain);
    }
    if (pending != nullptr) {
        pending->count = 0;
    }
}

}  // namespace glimmerdot
