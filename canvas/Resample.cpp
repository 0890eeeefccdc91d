// Resampling and blit.
#include "canvas/Resample.h"

#include <algorithm>
#include <utility>

#include "canvas/PixelLoops.h"

namespace glimmerdot {

void buildColumnMap(ColumnMap& map, int32_t sourceWidth, int32_t destinationWidth) {
    if (map.columns.empty()) {
        map.columns.resize(1024);
    }
    if (size_t(destinationWidth) > map.columns.size()) {
        map.columns.resize(size_t(destinationWidth) * 2);
    }
    // x advances by SW / W per column, plus one whenever the remainder
    // accumulated from half a step reaches W.
    const int32_t q = sourceWidth / destinationWidth;
    const int32_t rem = sourceWidth % destinationWidth;
    int64_t e = rem / 2;
    int32_t x = 0;
    for (int32_t i = 0; i < destinationWidth; ++i) {
        map.columns[size_t(i)] = x;
        x += q;
        e += rem;
        if (e >= destinationWidth) {
            x += 1;
            e -= destinationWidth;
        }
    }
}

namespace {

// The row DDA over raw blocks, shared by rescaleFrom and resize (which
// rescales from a block it has just taken out of the canvas), for
// destination rows [first, end) with the column map already built. Row j
// reads source row y_j = j q + floor((floor(rem / 2) + j rem) / h), with
// the remainder e_j the same sum modulo h: each step adds q and rem and,
// as rem < h, carries at most once.
void rescaleRows(uint32_t* dst, int32_t w, int32_t h, const uint32_t* src, int32_t sw, int32_t sh,
                 const int32_t* columns, int32_t first, int32_t end) {
    const int32_t q = sh / h;
    const int32_t rem = sh % h;
    const int64_t start = int64_t(rem / 2) + int64_t(first) * rem;
    int64_t e = start % h;
    int64_t y = int64_t(first) * q + start / h;
    for (int32_t j = first; j < end; ++j) {
        const uint32_t* from = src + size_t(y) * size_t(sw);
        uint32_t* to = dst + size_t(j) * size_t(w);
        for (int32_t i = 0; i < w; ++i) {
            to[i] = from[columns[i]];
        }
        y += q;
        e += rem;
        if (e >= h) {
            y += 1;
            e -= h;
        }
    }
}

void rescaleBlock(uint32_t* dst, int32_t w, int32_t h, const uint32_t* src, int32_t sw, int32_t sh,
                  ColumnMap& map, const Bands& bands = {}) {
    if (w == 0 || h == 0 || sw == 0 || sh == 0) {
        return;
    }
    buildColumnMap(map, sw, w);
    const int32_t* columns = map.columns.data();
    forEachBand(bands, h, [&](int32_t, int32_t first, int32_t end) {
        rescaleRows(dst, w, h, src, sw, sh, columns, first, end);
    });
}

}  // namespace

void rescaleFrom(Canvas& destination, const Canvas& source, ColumnMap& map, const Bands& bands) {
    rescaleBlock(destination.words(), destination.width, destination.height, source.words(), source.width,
                 source.height, map, bands);
}

void resize(Canvas& canvas, int32_t newWidth, int32_t newHeight, ColumnMap& map) {
    newWidth = std::max(newWidth, 0);
    newHeight = std::max(newHeight, 0);
    if (newWidth == canvas.width && newHeight == canvas.height) {
        return;
    }
    const uint64_t count = uint64_t(newWidth) * uint64_t(newHeight);
    if (count > maxCanvasPixels) {
        return;  // refused: the canvas keeps its size and picture
    }
    const bool hadBlock = canvas.capacity() != 0;
    const int32_t oldWidth = canvas.width;
    const int32_t oldHeight = canvas.height;
    std::unique_ptr<uint32_t[]> oldBlock = canvas.replaceBlock(uint32_t(count));
    canvas.width = newWidth;
    canvas.height = newHeight;
    if (hadBlock) {
        // The old block is the source of the stretched picture.
        rescaleBlock(canvas.words(), newWidth, newHeight, oldBlock.get(), oldWidth, oldHeight, map);
    }
}

namespace {

// Blends source columns [cx0, cx1) of rows [cy0, cy1) into the
// destination, each row through the vector loop first; `op` works on one
// byte.
template <class Op>
void blendRows(Canvas& dst, int32_t x, int32_t y, const Canvas& src, int32_t cx0, int32_t cx1, int32_t cy0,
              int32_t cy1, Op op) {
    const auto span = pixelLoops().blitSpan;
    const uint32_t mode = dst.blendMode;
    for (int32_t r = cy0; r < cy1; ++r) {
        const uint32_t* sw = src.row(r) + cx0;
        uint32_t* dw = dst.row(y + r) + (x + cx0);
        const int32_t done = span != nullptr ? int32_t(span(mode, dw, sw, size_t(cx1 - cx0))) : 0;
        const uint8_t* s = reinterpret_cast<const uint8_t*>(sw + done);
        uint8_t* d = reinterpret_cast<uint8_t*>(dw + done);
        for (int32_t c = cx0 + done; c < cx1; ++c, s += 4, d += 4) {
            d[0] = op(d[0], s[0]);
            d[1] = op(d[1], s[1]);
            d[2] = op(d[2], s[2]);
        }
    }
}

}  // namespace

void blit(Canvas& destination, int32_t x, int32_t y, const Canvas& source) {
    blitRows(destination, x, y, source, 0, destination.height);
}

void blitRows(Canvas& destination, int32_t x, int32_t y, const Canvas& source, int32_t firstRow, int32_t endRow) {
    const int64_t dw = destination.width;
    const int64_t dh = std::min<int64_t>(destination.height, endRow);
    const int64_t top = std::max<int32_t>(firstRow, 0);
    if (x >= dw || y >= dh) {
        return;
    }
    if (int64_t(x) + source.width < 0 || int64_t(y) + source.height <= top) {
        return;
    }
    const int32_t cx0 = x < 0 ? -x : 0;
    const int32_t cy0 = int32_t(std::max<int64_t>(top - y, 0));
    const int32_t cx1 = int32_t(std::min<int64_t>(int64_t(x) + source.width, dw) - x);
    const int32_t cy1 = int32_t(std::min<int64_t>(int64_t(y) + source.height, dh) - y);
    if (cx0 >= cx1 || cy0 >= cy1) {
        return;
    }
    auto rows = [&](auto op) { blendRows(destination, x, y, source, cx0, cx1, cy0, cy1, op); };
    switch (destination.blendMode) {
    case Add: rows([](uint8_t d, uint8_t c) { return uint8_t(d + c > 255 ? 255 : d + c); }); break;
    case Copy: rows([](uint8_t, uint8_t c) { return c; }); break;
    case Xor: rows([](uint8_t d, uint8_t c) { return uint8_t(d ^ c); }); break;
    case And: rows([](uint8_t d, uint8_t c) { return uint8_t(d & c); }); break;
    case Or: rows([](uint8_t d, uint8_t c) { return uint8_t(d | c); }); break;
    case Invert: rows([](uint8_t d, uint8_t) { return uint8_t(~d); }); break;
    case Subtract: rows([](uint8_t d, uint8_t c) { return uint8_t(d > c ? d - c : 0); }); break;
    case Max: rows([](uint8_t d, uint8_t c) { return c > d ? c : d; }); break;
    default: break;
    }
}

}  // namespace glimmerdot
