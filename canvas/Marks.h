// PixelMarks: pixels marked now to be blended with one colour later, each
// as often as it was marked, kept by row.
//
// A drawing whose blends may wait (lines of one colour under a mode whose
// repeated blends do not depend on what else was drawn) marks its pixels
// instead of blending them; the marks then go into the pending chain
// (canvas/Canvas.h) and are blended in the sweep that does the chain, each
// row's marks while the row is in the cache. A pixel marked k times gets k
// blends, as drawing the lines would have given it.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/Canvas.h"

namespace glimmerdot {

struct PixelMarks {
    uint32_t mode = Add;
    Rgb colour;
    int32_t width = 0;
    int32_t height = 0;
    // As marked: row in the high, column in the low 32 bits.
    std::vector<uint64_t> marked;
    // After finishMarks: the columns of row y are columns[rowStart[y] ..
    // rowStart[y + 1]).
    std::vector<uint32_t> rowStart;
    std::vector<int32_t> columns;
};

// Empties the marks for a canvas of width x height and sets the blend;
// the storage is kept.
void startMarks(PixelMarks& marks, int32_t width, int32_t height, uint32_t mode, const Rgb& colour);

// Marks the pixels that line() on such a canvas would blend.
void markLine(PixelMarks& marks, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Sorts the marks into rows; done once after the last mark.
void finishMarks(PixelMarks& marks);

// Blends the marks of `rows` rows from canvas row firstRow into the pixels
// from w, `width` to a row (the canvas's rows or a copy of them). Marks
// made for a canvas of another width blend nothing.
void blendMarks(const PixelMarks& marks, uint32_t* w, int32_t firstRow, int32_t rows, int32_t width);

}  // namespace glimmerdot
