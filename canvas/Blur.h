// The 3 x 3 box blur, in place, over a ring of row sums.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/Canvas.h"

namespace glimmerdot {

// The ring of horizontal row sums: each slot holds, for one row, the sums
// of every byte of pixels x - 1, x and x + 1 (a row sum is at most
// 3 * 255, so 16 bits hold it). Two slots suffice: a pass over a band of
// rows starts from the sums of the two rows above it, makes those of the
// band's rows as it reads them, and leaves the sums of its last two rows
// for the band below. Each slot is sized to the canvas width at every call
// (extended with zeros or cut), with room to start its entries on a
// 64-byte boundary, and keeps its storage, so a steady frame size
// allocates nothing. Only interior pixels have sums.
//
// Layout, chosen for 16-bit vector lanes of 128 or 256 bits: pixels come
// in quads, and pairs of quads (octets) share a block of 32 entries: red,
// blue of the first quad's four pixels interleaved (8 entries), the same
// of the second quad, then green, spare of both quads likewise. Which
// columns each quad covers is set per call by how the row is cut into
// groups (canvas/Blur.cpp), the same for every row.
//
// In bands, each band has two slots of its own, and `edgeRows` holds the
// rows around each band edge as they were before the pass.
struct BlurFilter {
    std::vector<uint16_t> rowSums[2];
    std::vector<std::vector<uint16_t>> bandSums;
    std::vector<uint32_t> edgeRows;
};

// Every interior pixel becomes, per colour byte, the floor of the mean of
// its 3 x 3 neighbourhood as it was before the call; the border rows and
// columns and byte 3 are kept. Canvases narrower or lower than 3 pixels
// are left unchanged. The blend mode is not used. The bands are bands of
// the interior rows. With `pending`, its chain is done first (each row
// through it just before the blur first reads the row) and emptied.
void blur(Canvas& canvas, BlurFilter& filter, const Bands& bands = {}, FillChain* pending = nullptr);

}  // namespace glimmerdot
