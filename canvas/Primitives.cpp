// Drawing primitives. The sloped line is a Bresenham walk on an integer
// error term; horizontal runs go through the canvas's span blend, which
// chooses its loop once per run.
#include "canvas/Primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace glimmerdot {

void plot(Canvas& canvas, int32_t x, int32_t y, const Rgb& colour) {
#ifdef GLIMMERDOT_CHECKS
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) {
        std::abort();
    }
#endif
    blendPixel(canvas.blendMode, canvas.pixel(x, y), colour);
}

void verticalLine(Canvas& canvas, int32_t x, int32_t y0, int32_t y1, const Rgb& colour) {
    if (x < 0 || x >= canvas.width) {
        return;
    }
    int32_t top = y0 < y1 ? y0 : y1;
    int32_t bottom = y0 < y1 ? y1 : y0;
    if (top >= canvas.height || bottom < 0) {
        return;
    }
    top = top < 0 ? 0 : top;
    bottom = bottom > canvas.height - 1 ? canvas.height - 1 : bottom;
    const uint32_t mode = canvas.blendMode;
    for (int32_t y = top; y <= bottom; ++y) {
        blendPixel(mode, canvas.pixel(x, y), colour);
    }
}

void horizontalRun(Canvas& canvas, int32_t x0, int32_t x1, int32_t y, const Rgb& colour) {
    if (y < 0 || y >= canvas.height) {
        return;
    }
    int32_t left = x0 < x1 ? x0 : x1;
    int32_t right = x0 < x1 ? x1 : x0;
    if (left >= canvas.width || right < 0) {
        return;
    }
    left = left < 0 ? 0 : left;
    right = right > canvas.width - 1 ? canvas.width - 1 : right;
    blendSpan(canvas.blendMode, canvas.row(y) + left, size_t(right - left) + 1, colour);
}

void line(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Rgb& colour) {
    line(canvas, x0, y0, x1, y1, colour, 0, canvas.height);
}

void line(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Rgb& colour, int32_t firstRow,
          int32_t endRow) {
    const uint32_t mode = canvas.blendMode;
    walkLine(
        canvas.width, canvas.height, x0, y0, x1, y1, firstRow, endRow,
        [&](int32_t x, int32_t y) { blendPixel(mode, canvas.pixel(x, y), colour); },
        [&](int32_t y, int32_t left, int32_t right) {
            blendSpan(mode, canvas.row(y) + left, size_t(right - left) + 1, colour);
        });
}

void fillRect(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Rgb& colour) {
    if (x0 > x1) {
        std::swap(x0, x1);
    }
    if (y0 > y1) {
        std::swap(y0, y1);
    }
    if (x0 >= canvas.width || x1 < 0 || y0 >= canvas.height || y1 < 0) {
        return;
    }
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > canvas.width - 1 ? canvas.width - 1 : x1;
    y1 = y1 > canvas.height - 1 ? canvas.height - 1 : y1;
    for (int32_t y = y0; y <= y1; ++y) {
        blendSpan(canvas.blendMode, canvas.row(y) + x0, size_t(x1 - x0) + 1, colour);
    }
}

void frameRect(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Rgb& colour) {
    horizontalRun(canvas, x0, x1, y0, colour);
    if (y1 == y0) {
        return;
    }
    horizontalRun(canvas, x0, x1, y1, colour);
    // The sides cover only the rows strictly between the two runs, so each
    // corner is blended once.
    int32_t first = 0;
    int32_t last = -1;
    if (int64_t(y0) + 1 < y1) {
        first = y0 + 1;
        last = y1 - 1;
    } else if (int64_t(y1) + 1 < y0) {
        first = y1 + 1;
        last = y0 - 1;
    } else {
        return;
    }
    verticalLine(canvas, x0, first, last, colour);
    verticalLine(canvas, x1, first, last, colour);
}

void fillCircle(Canvas& canvas, int32_t cx, int32_t cy, int32_t r, const Rgb& colour) {
    // Spans of half-width floor(sqrt(r^2 - j^2)) above and below the centre
    // row, then the centre row itself, so every pixel is blended once.
    const int64_t rr = int64_t(r) * r;
    // Only rows on the canvas are visited: row cy - j is on it for j in
    // [cy - H + 1, cy], row cy + j for j in [-cy, H - 1 - cy].
    const int64_t h1 = int64_t(canvas.height) - 1;
    int64_t firstRow = INT64_MAX;
    int64_t lastRow = 0;
    if (cy >= 1) {
        firstRow = std::max<int64_t>(1, cy - h1);
        lastRow = cy;
    }
    if (h1 - cy >= 1) {
        firstRow = std::min(firstRow, std::max<int64_t>(1, -int64_t(cy)));
        lastRow = std::max(lastRow, h1 - cy);
    }
    lastRow = std::min<int64_t>(lastRow, r);
    for (int64_t j = firstRow; j <= lastRow; ++j) {
        const int64_t h = int64_t(std::sqrt(double(rr - j * j)));
        const int64_t left = cx - h;
        const int64_t right = cx + h;
        const int64_t up = cy - j;
        const int64_t down = cy + j;
        auto span = [&](int64_t row) {
            if (row < 0 || row >= canvas.height || left >= canvas.width || right < 0) {
                return;
            }
            horizontalRun(canvas, int32_t(left < 0 ? 0 : left),
                          int32_t(right >= canvas.width ? canvas.width - 1 : right), int32_t(row), colour);
        };
        span(up);
        span(down);
    }
    const int64_t a = std::llabs(int64_t(r));
    const int64_t left = cx - a;
    const int64_t right = cx + a;
    if (left < canvas.width && right >= 0) {
        horizontalRun(canvas, int32_t(left < 0 ? 0 : left),
                      int32_t(right >= canvas.width ? canvas.width - 1 : right), cy, colour);
    }
}

}  // namespace glimmerdot
