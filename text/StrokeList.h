// Text as line segments in the unit square of the text block.
#pragma once

#include <vector>

namespace glimmerdot {

// Segment k runs from (x[2k], y[2k]) to (x[2k + 1], y[2k + 1]); x grows to
// the right and y downward, both 0 .. 1.
struct StrokeList {
    std::vector<double> x;
    std::vector<double> y;
};

}  // namespace glimmerdot
