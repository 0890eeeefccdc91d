// Integer drawing primitives: every touched pixel gets the colour blended
// into bytes 0 to 2 under the canvas's blend mode. End points and corners
// are inclusive.
//
// Clipping: verticalLine, horizontal and vertical lines, fillRect,
// frameRect and fillCircle clip to the canvas. plot and sloped lines do
// not clip: their points must lie inside the canvas (callers clamp).
#pragma once

#include <utility>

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


// The walk behind line: calls pixel(x, y) for every pixel and run(y, left,
// right) for every clipped horizontal run (left <= right, inclusive) that
// line(canvas of width x height, ...) blends in rows [firstRow, endRow),
// in the order it blends them. Vertical and horizontal lines are clipped
// to the canvas; a sloped line with an end point off it gives nothing.
template <class Pixel, class Run>
void walkLine(int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t firstRow,
              int32_t endRow, Pixel&& pixel, Run&& run) {
    firstRow = firstRow > 0 ? firstRow : 0;
    endRow = endRow < height ? endRow : height;
    if (firstRow >= endRow || (y0 > y1 ? y0 : y1) < firstRow || (y0 < y1 ? y0 : y1) >= endRow) {
        return;
    }
    const int64_t dx = x1 > x0 ? int64_t(x1) - x0 : int64_t(x0) - x1;
    const int64_t dy = y1 > y0 ? int64_t(y1) - y0 : int64_t(y0) - y1;
    if (dx == 0) {
        if (x0 < 0 || x0 >= width) {
            return;
        }
        const int32_t top = clamp(y0 < y1 ? y0 : y1, firstRow, endRow - 1);
        const int32_t bottom = clamp(y0 < y1 ? y1 : y0, firstRow, endRow - 1);
        for (int32_t y = top; y <= bottom; ++y) {
            pixel(x0, y);
        }
        return;
    }
    if (dy == 0) {
        const int32_t left = x0 < x1 ? x0 : x1;
        const int32_t right = x0 < x1 ? x1 : x0;
        if (left < width && right >= 0) {
            run(y0, left < 0 ? 0 : left, right > width - 1 ? width - 1 : right);
        }
        return;
    }
    // Sloped lines are not clipped; an end point outside the canvas means
    // a caller forgot to clamp, and nothing is drawn.
    if (x0 < 0 || x1 < 0 || y0 < 0 || y1 < 0 || x0 >= width || x1 >= width || y0 >= height || y1 >= height) {
        return;
    }
    if (dx >= dy) {
        // x-major, including the exact diagonal: left to right. Rows
        // outside [firstRow, endRow) are walked but not drawn; the walk
        // stops once it has left them behind.
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int32_t stepY = y1 >= y0 ? 1 : -1;
        int64_t e = dx / 2;
        int32_t x = x0;
        int32_t y = y0;
        while (x != x1 || y != y1) {
            if (y >= firstRow && y < endRow) {
                pixel(x, y);
            } else if (stepY > 0 ? y >= endRow : y < firstRow) {
                return;
            }
            e += dy;
            if (e >= dx) {
                e -= dx;
                y += stepY;
            }
            x += 1;
        }
    } else {
        // y-major: top to bottom, one row a step. The walk starts at row
        // firstRow where the line begins above it: after k steps the error
        // term has taken dy / 2 + k dx, each whole dy of it one step in x,
        // and keeps the rest.
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int32_t stepX = x0 < x1 ? 1 : -1;
        int64_t e = dy / 2;
        int32_t x = x0;
        int32_t y = y0;
        if (y < firstRow) {
            const int64_t taken = e + int64_t(firstRow - y0) * dx;
            x = int32_t(x0 + stepX * (taken / dy));
            e = taken % dy;
            y = firstRow;
        }
        while (x != x1 || y != y1) {
            if (y >= endRow) {
                return;
            }
            pixel(x, y);
            e += dx;
            if (e >= dy) {
                e -= dy;
                x += stepX;
            }
            y += 1;
        }
    }
    if (y1 >= firstRow && y1 < endRow) {
        pixel(x1, y1);
    }
}

}  // namespace glimmerdot
