// The scatter: every pixel is exchanged with a neighbour at a random
// offset, taken from a table of offsets drawn anew on every call.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "canvas/Canvas.h"
#include "core/Random.h"

namespace glimmerdot {

// What one band of the banded pass leaves for the others and works in
// (canvas/ScatterBands.cpp), kept from call to call only so that its
// blocks are not made afresh (with their page faults) every frame.
struct ScatterBandScratch {
    std::vector<uint64_t> window;                      // the window's final cells
    std::vector<std::pair<int64_t, uint32_t>> tokens;  // the other tokens' final places
    std::vector<uint32_t> pixels;                      // the window's exchanges on a private copy
    std::vector<uint32_t> tokenBlock;                  // the tokens followed
};

// The process-wide record: the pipeline sets the radius before each call;
// the table and the bands' scratch have no meaning between calls.
struct Scatter {
    int32_t radius = 3;
    int32_t offsetTable[512] = {};
    std::vector<ScatterBandScratch> bands;
};

// n = 256 - trunc(u * (-256 / (2^32 - 1))): 256 .. 512 entries.
int32_t scatterTableLength(uint32_t u);

// -r - trunc(v * (2r + 1) * (-1 / (2^32 - 1))): an offset in -r .. r, and
// r + 1 only for the largest v. Clamped to the 32-bit range for radii so
// large that it would not fit.
int32_t scatterOffset(uint32_t v, int32_t radius);

// Visits every pixel i in address order, taking dx and then dy from the
// table cyclically, and exchanges pixel i with pixel i + dy * W + dx when
// that lies inside the pixel block.
//
// In row bands the bytes are the same (see canvas/ScatterBands.cpp). No
// band is made shorter than the rows the table reaches over, so the pass
// may run in fewer bands than asked for.
void scatterPixels(Canvas& canvas, const int32_t* offsets, int32_t count, const Bands& bands = {});

// The same after the pending fills: every pixel goes through the chain's
// fills, in order, just before the first exchange that reaches it, as if
// applyFills had run first; the chain is left empty.
void scatterPixels(Canvas& canvas, const int32_t* offsets, int32_t count, FillChain& pending,
                   const Bands& bands = {});

// Either, with the bands' scratch kept in `scratch`: a null chain for no
// fills.
void scatterPixels(Canvas& canvas, const int32_t* offsets, int32_t count, FillChain* pending, const Bands& bands,
                   std::vector<ScatterBandScratch>& scratch);

// Draws the table length and then the offsets from the random source (1 + n
// draws), all before any pixel moves, and scatters the canvas with them.
void scatter(Canvas& canvas, Scatter& record, Random& random, const Bands& bands = {});
void scatter(Canvas& canvas, Scatter& record, Random& random, FillChain& pending, const Bands& bands = {});

}  // namespace glimmerdot
