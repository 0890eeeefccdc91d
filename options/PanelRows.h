// The panel's rows on the screen: twelve bands, each a twelfth of the
// height. A click at y is on row floor(12 y / H) (panelRow); hosts that
// click on the panel aim at the middle of a row (panelRowMiddle).
#pragma once

#include <cstdint>

namespace glimmerdot {

constexpr uint64_t panelRows = 12;

// The middle pixel row of panel row r on a screen `height` pixels high:
// the rows y with floor(12 y / H) = r run from ceil(r H / 12) to
// ceil((r + 1) H / 12) - 1. For 0 <= row < 12 and height >= 12.
constexpr int32_t panelRowMiddle(int32_t row, int32_t height) {
    const int64_t rows = int64_t(panelRows);
    const int64_t first = (int64_t(row) * height + rows - 1) / rows;
    const int64_t last = ((int64_t(row) + 1) * height + rows - 1) / rows - 1;
    return int32_t((first + last) / 2);
}

}  // namespace glimmerdot
