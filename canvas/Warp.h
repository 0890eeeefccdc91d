// The bilinear zoom about the centre, all in integers: positions and
// displacements in 1/2^18 pixel, the top 8 of the 18 fractional bits as
// interpolation weights. Each sampled pixel is replaced outright; when
// shrinking, everything outside the shrunken picture becomes black.
#pragma once

#include <cstdint>

#include "canvas/Canvas.h"

namespace glimmerdot {

// k = trunc((|f - 1| * 6 + 0.8) * 16384), negated when f <= 1. Values that
// do not fit (and NaN) give the largest step, so that every factor has a
// defined step.
int32_t warpStep(double factor);

// Magnifies for a positive step, shrinks for a negative one. Canvases
// narrower or lower than 3 pixels and factors that are not finite leave the
// canvas unchanged. Byte 3 of every pixel is kept.
//
// In bands (more than one, and a `spare` canvas given), the rows are
// written into the spare canvas's block from the old picture, in any
// order, and the blocks are then exchanged; in one band the warp works in
// place. The bytes are the same either way.
void warp(Canvas& canvas, double factor, const Bands& bands = {}, Canvas* spare = nullptr);

}  // namespace glimmerdot
