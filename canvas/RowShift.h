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
// values. Nothing moves unless 0 < shift < width. Rows move on their
// own, so they may go in bands. With `pending`, its chain is done first
// (each row through it just before the row moves) and emptied.
void shiftRows(Canvas& canvas, int32_t shift, const Bands& bands = {}, FillChain* pending = nullptr);

}  // namespace glimmerdot
