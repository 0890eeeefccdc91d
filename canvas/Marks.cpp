// PixelMarks: the marks kept as they come, then sorted into rows by
// counting (two passes over the marks and one over the rows).
#include "canvas/Marks.h"

#include "canvas/Primitives.h"

namespace glimmerdot {

void startMarks(PixelMarks& marks, int32_t width, int32_t height, uint32_t mode, const Rgb& colour) {
    marks.mode = mode;
    marks.colour = colour;
    marks.width = width > 0 ? width : 0;
    marks.height = height > 0 ? height : 0;
    marks.marked.clear();
    marks.columns.clear();
    marks.rowStart.assign(size_t(marks.height) + 1, 0);
}

void markLine(PixelMarks& marks, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const auto mark = [&marks](int32_t x, int32_t y) {
        marks.marked.push_back(uint64_t(uint32_t(y)) << 32 | uint32_t(x));
    };
    walkLine(marks.width, marks.height, x0, y0, x1, y1, 0, marks.height, mark,
             [&mark](int32_t y, int32_t left, int32_t right) {
                 for (int32_t x = left; x <= right; ++x) {
                     mark(x, y);
                 }
             });
}

void finishMarks(PixelMarks& marks) {
    marks.rowStart.assign(size_t(marks.height) + 1, 0);
    for (uint64_t m : marks.marked) {
        ++marks.rowStart[size_t(m >> 32) + 1];
    }
    for (size_t y = 1; y < marks.rowStart.size(); ++y) {
        marks.rowStart[y] += marks.rowStart[y - 1];
    }
    marks.columns.resize(marks.marked.size());
    // rowStart[y] walks through row y's entries and ends at row y + 1's
    // start; the starts are then shifted back by one row.
    for (uint64_t m : marks.marked) {
        marks.columns[marks.rowStart[size_t(m >> 32)]++] = int32_t(uint32_t(m));
    }
    for (size_t y = marks.rowStart.size() - 1; y > 0; --y) {
        marks.rowStart[y] = marks.rowStart[y - 1];
    }
    marks.rowStart[0] = 0;
}

void blendMarks(const PixelMarks& marks, uint32_t* w, int32_t firstRow, int32_t rows, int32_t width) {
    if (width != marks.width || marks.rowStart.size() != size_t(marks.height) + 1) {
        return;
    }
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t y = firstRow + r;
        if (y < 0 || y >= marks.height) {
            continue;
        }
        uint32_t* row = w + size_t(r) * size_t(marks.width);
        for (uint32_t i = marks.rowStart[size_t(y)]; i < marks.rowStart[size_t(y) + 1]; ++i) {
            blendPixel(marks.mode, reinterpret_cast<uint8_t*>(row + marks.columns[i]), marks.colour);
        }
    }
}

}  // namespace glimmerdot
