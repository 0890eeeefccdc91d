// The 3 x 3 box blur, in place, over a three-row ring of row sums.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/Canvas.h"

namespace glimmerdot {

// Slot s, channel c, entry x: the sum of channel c of pixels x - 1, x and
// x + 1 of one row. Kept between calls so a steady size allocates nothing.
struct BlurFilter {
    std::vector<uint32_t> rowSums[3][3];
};

// Every interior pixel becomes the floor of the mean of its 3 x 3
// neighbourhood as it was before the call; the border rows and columns and
// byte 3 are kept. Canvases narrower or lower than 3 pixels are unchanged.
void blur(Canvas& canvas, BlurFilter& filter);

}  // namespace glimmerdot
