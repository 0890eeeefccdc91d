// Bouncing values: the figure exponent and the eight text oscillators.
#pragma once

namespace glimmerdot {

// A value that moves by step each frame and turns back at its bounds.
struct BouncingValue {
    double value = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    double step = 0.0;
};

// value += step; below the minimum the step turns positive and is added
// again, above the maximum it turns negative and is added again.
void stepBouncing(BouncingValue& v);

// One of the eight corners' coordinates of the moving track text.
struct TextOscillator {
    double value = 0.0;
    double min = 0.0;
    double max = 1.0;
    double step = 0.01;
};

// value = step * rate + value; a crossing of a bound is taken back and
// the direction reversed. A value exactly on a bound does not bounce.
void stepTextOscillator(TextOscillator& o, double rate);

}  // namespace glimmerdot
