// Bouncing values.
#include "scene/Oscillators.h"

#include <cmath>

namespace glimmerdot {

void stepBouncing(BouncingValue& v) {
    v.value += v.step;
    if (v.value < v.minimum) {
        // Setting the sign with fabs, not flipping it, keeps a value still outside after this step
        // heading inward next time.
        v.step = std::fabs(v.step);
        v.value += v.step;
    } else if (v.value > v.maximum) {
        v.step = -std::fabs(v.step);
        v.value += v.step;
    }
}

void stepTextOscillator(TextOscillator& o, double rate) {
    o.value = o.step * rate + o.value;
    if (o.value < o.min) {
        o.step = std::fabs(o.step);
        o.value = o.step * rate + o.value;
    } else if (o.value > o.max) {
        o.step = -std::fabs(o.step);
        // Uses the same rate as the move above, so the overshoot cancels: 0.99 + 0.02 passes 1.0
        // and returns to about 0.99.
        o.value = o.step * rate + o.value;
    }
}

}  // namespace glimmerdot
