// Whole-frame effects: zoom and warp about the centre, scatter, mosaic and
// the row shift. All work in place and ignore the blend mode.
#pragma once

#include <cstdint>

#include "canvas/Canvas.h"
#include "plugin/Random.h"

namespace glimmerdot {

// Nearest-pixel zoom merged with a per-byte maximum; factor > 1 magnifies.
void zoom(Canvas& canvas, double factor);

// Bilinear zoom in 18-bit fixed point; the step derived from the factor.
void warp(Canvas& canvas, double factor);
int32_t warpStep(double factor);

// Swaps every pixel with a random neighbour from a table of offsets drawn
// anew on every call.
struct Scatter {
    int32_t radius = 3;
    int32_t offsetTable[512] = {};
};
void scatter(Canvas& canvas, Scatter& record, Random& random);

// Flat square blocks of their mean colour.
struct Mosaic {
    uint32_t blockSize = 4;
};
void mosaic(Canvas& canvas, uint32_t blockSize);

// Even rows move left, odd rows right, by `shift` whole pixels.
struct RowShift {
    int32_t shift = 2;
};
void shiftRows(Canvas& canvas, int32_t shift);

}  // namespace glimmerdot
