// Circle table and colour wheel.
#include "scene/CircleTable.h"

#include <cmath>
#include <numbers>

namespace glimmerdot {

CircleTable::CircleTable(int32_t n, const CircleTable*& largest) : count(n) {
    cosines.resize(size_t(n));
    sines.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / n;
        cosines[size_t(i)] = std::cos(angle);
        sines[size_t(i)] = std::sin(angle);
    }
    if (largest == nullptr || largest->count < n) {
        largest = this;
    }
}

namespace {

// Low eight bits of trunc(v): truncated to a wide integer first, since a
// direct conversion of 306.0 to an 8-bit type is undefined.
uint8_t wrappedByte(double v) {
    if (!(v > -9.0e18 && v < 9.0e18)) {
        return 0;
    }
    return uint8_t(uint64_t(int64_t(v)) & 0xFFu);
}

}  // namespace

Rgb hueColour(double h, double b) {
    constexpr double third = 0.3333333333333333;
    constexpr double twoThirds = 0.6666666666666666;
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    if (h < third) {
        const double t = h * 3;
        red = t;
        green = 1 - t;
    } else if (h < twoThirds) {
        const double t = (h - third) * 3;
        green = t;
        blue = 1 - t;
    } else {
        const double t = (h - twoThirds) * 3;
        red = 1 - t;
        blue = t;
    }
    return Rgb{wrappedByte(red * b * 255), wrappedByte(green * b * 255), wrappedByte(blue * b * 255)};
}

}  // namespace glimmerdot
