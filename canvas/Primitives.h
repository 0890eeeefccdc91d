// Integer drawing primitives: every touched pixel gets the colour blended
// into bytes 0 to 2 under the canvas's blend mode. End points and corners
// are inclusive.
//
// Clipping: verticalLine, horizontal and vertical lines, fillRect,
// frameRect and fillCircle clip to the canvas. plot and sloped lines do
// not clip: their points must lie inside the canvas (callers clamp).
#pragma once

#include "canvas/Canvas.h"

namespace glimmerdot {

inline int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

void plot(Canvas& canvas, int32_t x, int32_t y, const Rgb& colour);
void verticalLine(Canvas& canvas, int32_t x, int32_t y0, int32_t y1, const Rgb& colour);
void line(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Rgb& colour);
void fillRect(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Rgb& colour);
void frameRect(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Rgb& colour);
void fillCircle(Canvas& canvas, int32_t cx, int32_t cy, int32_t r, const Rgb& colour);

// A horizontal run of row y from x0 to x1 (either order), clipped; the
// span used by line, frameRect and fillCircle.
void horizontalRun(Canvas& canvas, int32_t x0, int32_t x1, int32_t y, const Rgb& colour);

}  // namespace glimmerdot
