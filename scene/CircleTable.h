// The table of cosines and sines every circular element takes its
// directions from, and the colour wheel every changing colour comes from.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/Canvas.h"

namespace glimmerdot {

constexpr int32_t circleEntries = 200;  // entry i is the angle i * 1.8 degrees

struct CircleTable {
    int32_t count = 0;
    std::vector<double> cosines;  // cos(2 pi i / n)
    std::vector<double> sines;    // sin(2 pi i / n)

    // Builds the n entries and makes `largest` name this table when it is
    // empty or names a table with strictly fewer entries.
    CircleTable(int32_t n, const CircleTable*& largest);
    CircleTable(const CircleTable&) = delete;
    CircleTable& operator=(const CircleTable&) = delete;
};

// The colour wheel: hue 0..1 and brightness to red, green, blue. Each byte
// is the low eight bits of trunc(v * b * 255), so brightness above 1 wraps.
Rgb hueColour(double hue, double brightness);

}  // namespace glimmerdot
