// Checks the fuzzers make on every result: a violated property stops the
// program at once, as a sanitizer report would.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "text/StrokeList.h"

namespace glimmerdot {

inline void fuzzCheck(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// Equal, even list lengths and every point inside the unit square (up to
// the rounding of the cell arithmetic).
inline void checkUnitSquare(const StrokeList& strokes) {
    fuzzCheck(strokes.x.size() == strokes.y.size(), "x and y lists of equal length");
    fuzzCheck(strokes.x.size() % 2 == 0, "two points per segment");
    constexpr double slack = 1e-9;
    for (size_t i = 0; i < strokes.x.size(); ++i) {
        fuzzCheck(strokes.x[i] >= -slack && strokes.x[i] <= 1.0 + slack, "x inside the unit square");
        fuzzCheck(strokes.y[i] >= -slack && strokes.y[i] <= 1.0 + slack, "y inside the unit square");
    }
}

}  // namespace glimmerdot
