// Moving whole pictures between canvases: the nearest-neighbour resampler,
// the canvas resize that keeps the picture, and the clipped blit.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/Canvas.h"

namespace glimmerdot {

// Scratch table of source columns, shared by every rescale. Created with
// room for 1024 entries on first use; grows to twice a wider destination's
// width and never shrinks.
struct ColumnMap {
    std::vector<int32_t> columns;
};

// Makes the canvas newWidth x newHeight, stretching its picture into the
// new size. A fresh block is zero-filled. Negative sizes count as 0.
void resize(Canvas& canvas, int32_t newWidth, int32_t newHeight, ColumnMap& map);

// Fills the destination (its size already set) with the nearest-neighbour
// resample of the source, by an integer DDA over columns and rows. The
// bands are bands of destination rows, each starting the row DDA where
// the rows above would have left it.
void rescaleFrom(Canvas& destination, const Canvas& source, ColumnMap& map, const Bands& bands = {});

// The column map rescaleFrom uses for a source width and destination width
// (entries 0 .. destinationWidth - 1 of map.columns).
void buildColumnMap(ColumnMap& map, int32_t sourceWidth, int32_t destinationWidth);

// Blends the source's colour bytes onto the destination with its top-left
// pixel at (x, y), clipped, under the destination's blend mode.
void blit(Canvas& destination, int32_t x, int32_t y, const Canvas& source);

// The same blit, but only where it meets destination rows [firstRow,
// endRow): pastes that cover a band each do their part of the band, and
// every pixel sees the pastes in their order.
void blitRows(Canvas& destination, int32_t x, int32_t y, const Canvas& source, int32_t firstRow, int32_t endRow);

}  // namespace glimmerdot
