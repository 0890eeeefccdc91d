// The 3 x 3 box blur, in place, over a ring of row sums.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/Canvas.h"

namespace glimmerdot {

// The ring of horizontal row sums: each slot holds, for one row, the sums
// of every byte of pixels x - 1, x and x + 1 (a row sum is at most
// 3 * 255, so 16 bits hold it). Two slots suffice because the newest row's
// sums are used as they are computed, and then replace the oldest slot.
// Each slot is sized to the canvas width at every call (extended with
// zeros or cut) and keeps its storage, so a steady frame size allocates
// nothing. The sums of pixels 0 and width - 1 are never written or read.
//
// Layout, chosen for 16-bit vector lanes of 128 or 256 bits: pixels come
// in octets, each two quads; octet g takes 32 entries from 32g: red, blue
// of pixels 8g .. 8g + 3 interleaved (8 entries), the same of 8g + 4 ..
// 8g + 7, then green, spare of both quads likewise.
struct BlurFilter {
    std::vector<uint16_t> rowSums[2];
};

// Every interior pixel becomes, per colour byte, the floor of the mean of
// its 3 x 3 neighbourhood as it was before the call; the border rows and
// columns and byte 3 are kept. Canvases narrower or lower than 3 pixels
// are left unchanged. The blend mode is not used.
void blur(Canvas& canvas, BlurFilter& filter);

}  // namespace glimmerdot
