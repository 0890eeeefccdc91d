// The row shift: each row moves as one overlapping word copy.
#include "canvas/RowShift.h"

#include <cstring>

namespace glimmerdot {

void shiftRows(Canvas& canvas, int32_t shift, const Bands& bands, FillChain* pending) {
    if (shift <= 0 || shift >= canvas.width) {
        if (pending != nullptr) {
            applyFills(canvas, *pending, bands);
        }
        return;
    }
    const FillChain chain = pending != nullptr ? *pending : FillChain{};
    const size_t kept = size_t(canvas.width - shift) * sizeof(uint32_t);
    forEachBand(bands, canvas.height, [&](int32_t, int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            uint32_t* row = canvas.row(y);
            applyChain(chain, row, y, 1, canvas.width);
            // Row 0 moves left. memmove copies as if through a buffer, which
            // is what the ascending (left) and descending (right) copies give.
            if (y % 2 == 0) {
                std::memmove(row, row + shift, kept);
            } else {
                std::memmove(row + shift, row, kept);
            }
        }
    });
    if (pending != nullptr) {
        pending->count = 0;
    }
}

}  // namespace glimmerdot
