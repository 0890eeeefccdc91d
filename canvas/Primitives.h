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

// trunc toward zero, saturated to the 32-bit range; NaN gives 0, so the
// conversion is defined for every double.
inline int32_t truncToInt(double v) {
    if (v != v) {
        return 0;
    }
    if (v >= 2147483647.0) {
        return INT32_MAX;
    }
    if (v <= -2147483648.0) {
        return INT32_MIN;
    }
    return int32_t(v);
}

// A screen coordinate v in pixels: trunc, clamped into 0 .. size - 1.
inline int32_t screenPixel(double v, int32_t size) { return clamp(truncToInt(v), 0, size - 1); }

// A fraction of a screen side as a pixel: clamp(trunc(size * f), 0, size - 1).
inline int32_t fractionToPixel(double fraction, int32_t size) { return screenPixel(double(size) * fraction, size); }

void plot(Canvas& canvas, int32_t x, int32_t y, const Rgb& colour);
void verticalLine(Canvas& canvas, int32_t x, int32_t y0, int32_t y1, const Rgb& colour);
void line(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Rgb& colour);
// The pixels of that line in rows [firstRow, endRow) only, blended in the
// same order: bands of rows may each draw the same lines at once, and every
// pixel gets the blends it would get from the whole lines.
void line(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Rgb& colour, int32_t firstRow,
          int32_t endRow);
void fillRect(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Rgb& colour);
void frameRect(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Rgb& colour);
void fillCircle(Canvas& canvas, int32_t cx, int32_t cy, int32_t r, const Rgb& colour);

// A horizontal run of row y from x0 to x1 (either order), clipped; the
// span used by line, frameRect and fillCircle.
void horizontalRun(Canvas& canvas, int32_t x0, int32_t x1, int32_t y, const Rgb& colour);

}  // namespace glimmerdot
