// The row shift: even rows move left, odd rows right, by whole pixels.
#pragma once

#include <cstdint>

#include "canvas/Canvas.h"

namespace glimmerdot {

// The pipeline's parameter record.
struct RowShift {
    int32_t shift = 2;
};

// Even rows: pixel x takes pixel x + shift; odd rows: pixel x takes pixel
// x - shift; the `shift` pixels at the trailing end of each row keep their
// values. Nothing happens unless 0 < shift < width. Rows move on their
// own, so they may go in bands.
void shiftRows(Canvas& canvas, int32_t shift, const Bands& bands = {});

}  // namespace glimmerdot
