// The scatter's table in the form its loops use (canvas/Scatter.cpp), made
// once per call and only read after that, by every band of the pass
// (canvas/ScatterBands.cpp) at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "canvas/PixelLoops.h"

namespace glimmerdot {

struct ScatterSteps {
    size_t n = 0;
    // The linear offset dy * W + dx of each table phase, then the first
    // three again (so that a group of four read from any phase needs no
    // wrap).
    std::vector<int64_t> step;
    // min(0, smallest step) and max(0, largest step): exchange i reaches
    // pixels i + lowest .. i + highest only.
    int64_t lowest = 0;
    int64_t highest = 0;
    // The vector loop of the pixel-loop table in use when the steps were
    // made (null for none) and its group flags per phase.
    decltype(PixelLoops::scatterGroups) groups = nullptr;
    std::vector<uint8_t> grouped;
};

// The steps of a table of `count` offsets (at least 1) on rows `width`
// pixels long.
ScatterSteps scatterSteps(const int32_t* offsets, int32_t count, int64_t width);

// The exchanges of pixels [i, end) of a block of `size` pixels, in address
// order, pixel i being at table phase `phase` (left at the phase of
// `end`); each exchange is skipped where the partner lies outside the
// block. p points at pixel `origin` and holds every pixel the exchanges
// reach.
void exchangePixels(uint32_t* p, int64_t origin, int64_t size, const ScatterSteps& steps, size_t& phase, int64_t i,
                    int64_t end);

}  // namespace glimmerdot
