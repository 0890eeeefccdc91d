// The mosaic: square blocks of their mean colour.
#pragma once

#include <cstdint>

#include "canvas/Canvas.h"

namespace glimmerdot {

// The pipeline's parameter record.
struct Mosaic {
    uint32_t blockSize = 4;
};

// Blocks of blockSize x blockSize pixels from the top-left corner, cut at
// the right and bottom edges; bytes 0 to 2 of every pixel of a block become
// the block's truncated mean, byte 3 is kept. A block size of 0 does
// nothing. The bands are bands of block rows. With `pending`, its chain is
// done first (each band of block rows through it just before the band's
// sums are taken) and emptied.
void mosaic(Canvas& canvas, uint32_t blockSize, const Bands& bands = {}, FillChain* pending = nullptr);

}  // namespace glimmerdot
