// Plain scalar versions of the whole-frame effects, each written step by
// step in the processing order that defines it: pixel by pixel, reading the
// canvas in its current state. The fast versions must match them bit for
// bit; tests compare the two on seeded random canvases, and benchmarks
// report both.
#pragma once

#include <cstdint>

#include "canvas/Canvas.h"
#include "core/Random.h"

namespace glimmerdot {

struct Scatter;

void blurReference(Canvas& canvas);
void zoomReference(Canvas& canvas, double factor);
void warpReference(Canvas& canvas, double factor);
void scatterReference(Canvas& canvas, Scatter& record, Random& random);
void scatterPixelsReference(Canvas& canvas, const int32_t* offsets, int32_t count);
void mosaicReference(Canvas& canvas, uint32_t blockSize);
void shiftRowsReference(Canvas& canvas, int32_t shift);

}  // namespace glimmerdot
