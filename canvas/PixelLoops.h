// The vector loops of the canvas passes, one table per instruction set.
//
// Each pass keeps its plain loop (the reference every vector loop must
// match bit for bit) in its own file; the vector loops live in one file per
// pass and instruction set, canvas/x86/ (SSE2, AVX2) and canvas/arm/
// (NEON). The table is chosen once, when the library loads, from what the
// build and the processor have; a pass takes its entry from pixelLoops()
// once per call and runs the plain loop over whatever the entry leaves (an
// entry returns how far it got) or where the entry is null.
//
// Entries work on raw rows; sizes and clipping are settled by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glimmerdot {

// The zoom's groups of destination columns for a gathering merge (see
// canvas/Zoom.cpp): each group's sources lie within 16 columns from its
// base; base -1 marks a group merged pixel by pixel.
struct ColumnGroups {
    int32_t begin = 0;
    std::vector<int32_t> base;
    std::vector<int32_t> index;  // `zoomGroupSize` per group, 0 .. 15
};

// Rows a pass is about to read: prepare(context, first, count) is called
// with rows [first, first + count) of the block just before the pass first
// reads any of them, every row of the block once, in order from the top.
// Null for none.
struct RowsAhead {
    void (*prepare)(void* context, int32_t first, int32_t count) = nullptr;
    void* context = nullptr;
};

inline void prepareRows(const RowsAhead& ahead, int32_t first, int32_t count) {
    if (ahead.prepare != nullptr) {
        ahead.prepare(ahead.context, first, count);
    }
}

struct PixelLoops {
    const char* name = "plain";

    // --- Canvas: fill, blit, tint, copy to the host. Each returns how many
    // pixels it did from the start (the rest go the plain way).
    // n pixels from w blended with the colour word c (spare byte 0).
    size_t (*blendSpan)(uint32_t mode, uint32_t* w, size_t n, uint32_t c) = nullptr;
    // n source pixels s blended into n destination pixels d, colour bytes
    // only.
    size_t (*blitSpan)(uint32_t mode, uint32_t* d, const uint32_t* s, size_t n) = nullptr;
    // Every pixel's colour bytes set to its largest one where `keep` has
    // the byte's bits; the spare byte kept.
    size_t (*tintSpan)(uint32_t* w, size_t n, uint32_t keep) = nullptr;
    // 0xSSBBGGRR -> 0x00RRGGBB.
    size_t (*hostOrderSpan)(const uint32_t* src, uint32_t* dst, size_t n) = nullptr;

    // --- Blur: the whole blur over the two row-sum slots (canvas/Blur.h),
    // telling `ahead` of the rows as it comes to them, or false (before
    // telling of any) where the canvas is too narrow for the vector groups.
    bool (*blur)(uint8_t* pixels, size_t stride, int32_t width, int32_t height, uint16_t* slot0, uint16_t* slot1,
                 const RowsAhead& ahead) = nullptr;

    // --- Zoom. Merges d[x] = max(d[x], s[columns[x]]) on the colour bytes
    // for x in [begin, end), using `groups` when zoomGroupSize is not 0;
    // returns the first column not done.
    int32_t (*zoomMerge)(uint32_t* d, const uint32_t* s, const int32_t* columns, int32_t begin, int32_t end,
                         const ColumnGroups& groups) = nullptr;
    int32_t zoomGroupSize = 0;
    // Colour bytes of n pixels lose `fade`, floor 0; returns pixels done.
    int64_t (*fadeSpan)(uint32_t* p, int64_t n, uint8_t fade) = nullptr;

    // --- Warp: destination pixels [begin, end) of d sampled from rows a and
    // b with vertical weight fy, base columns `base` and horizontal weights
    // `weight` (two 16-bit lanes per pixel) of a row `width` long; the
    // spare bytes of d are kept. Returns the first column not done.
    int32_t (*warpSpan)(uint32_t* d, const uint32_t* a, const uint32_t* b, uint32_t fy, const int32_t* base,
                        const uint16_t* weight, int32_t width, int32_t begin, int32_t end) = nullptr;

    // --- Mosaic.
    // The 4 x 4 blocks of the band of four rows from `row0` (rows `stride`
    // pixels apart, `width` wide); returns the first column not done.
    int64_t (*mosaicQuads)(uint32_t* row0, size_t stride, int64_t width) = nullptr;
    // 16-bit column sums [begin, end) set to (add false) or added the bytes
    // of one row; returns the first entry not done.
    size_t (*mosaicAccumulate)(uint16_t* sums, const uint8_t* row, size_t begin, size_t end, bool add) = nullptr;
    // 16-bit column sums [begin, end) of the bh rows from `first`, `stride`
    // bytes apart, summed down the band at once; returns the first entry
    // not done.
    size_t (*mosaicBandSums)(uint16_t* sums, const uint8_t* first, size_t stride, int64_t bh, size_t begin,
                             size_t end) = nullptr;
    // Pixels [begin, end) of a row take the colour of `values` and keep
    // their spare byte; returns the first pixel not done.
    int64_t (*mosaicStore)(uint32_t* row, const uint32_t* values, int64_t begin, int64_t end) = nullptr;

    // --- Scatter: the exchanges of pixels [i, end) of p, all partners
    // inside the block, four or two at once where `grouped` (per table
    // phase) allows; `step` holds the n linear offsets and the first three
    // again. Returns where it stopped, `phase` the table phase there.
    int64_t (*scatterGroups)(uint32_t* p, const int64_t* step, const uint8_t* grouped, size_t n, size_t& phase,
                             int64_t i, int64_t end) = nullptr;
};

// The scatter's group flags, per table phase.
constexpr uint8_t scatterFourAtOnce = 4;
constexpr uint8_t scatterTwoAtOnce = 2;

// The table in use: the best the build and the processor have, chosen at
// load, unless usePixelLoops has set another.
const PixelLoops& pixelLoops();

// Every table this build can run on this processor, the plain one (all
// entries null) first and the chosen one last.
std::vector<const PixelLoops*> availablePixelLoops();

// Makes `loops` the table in use (for tests and benchmarks comparing the
// tables); it must outlive its use.
void usePixelLoops(const PixelLoops& loops);

}  // namespace glimmerdot
