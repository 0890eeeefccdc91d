// The superellipse figure: two outlines of 200 points around the centre of
// the screen, the outer one at the largest and the inner one at the
// smallest sample of each of the last 200 blocks of the first channel.
//
// Point i takes its direction from entry i of the circle table and its
// radius from block (slot + i) mod 200: point 0 is the block being filled,
// point 1 the oldest kept, point 199 the newest completed. Each outline is
// drawn as 199 segments from point 0 to point 199 and is left open at
// angle 0. The figure is scaled separately in x and y, so a circle becomes
// an ellipse on a wide screen.
#include <cmath>

#include "canvas/Primitives.h"
#include "scene/Elements.h"

namespace glimmerdot {

double signedPower(double v, double p) { return v >= 0 ? std::pow(v, p) : -std::pow(-v, p); }

namespace {

// One point per block of the history, one direction per table entry.
static_assert(circleEntries == waveformBlocks);

struct Point {
    double x = 0.0;
    double y = 0.0;
};

void segment(Canvas& screen, const Point& from, const Point& to, const Rgb& colour) {
    const int32_t w = screen.width;
    const int32_t h = screen.height;
    line(screen, fractionToPixel(from.x, w), fractionToPixel(from.y, h), fractionToPixel(to.x, w),
         fractionToPixel(to.y, h), colour);
}

}  // namespace

void superellipseStage(Canvas& screen, const FramePlan& plan, const WaveformHistory& history,
                       const CircleTable& table, double figureHue, double exponent) {
    if (!plan.drawFigure) {
        return;
    }
    screen.blendMode = Add;
    const Rgb colour = hueColour(figureHue, plan.figureBrightness);
    const double p = exponent;

    Point outerBefore;
    Point innerBefore;
    for (int32_t i = 0; i < waveformBlocks; ++i) {
        const int32_t j = (history.slot + i) % waveformBlocks;
        const double cx = signedPower(table.cosines[size_t(i)], p);
        const double sy = signedPower(table.sines[size_t(i)], p);
        // Centre (1/2, 1/2), radius r: ((cx * r + 1) / 2, (sy * r + 1) / 2).
        const Point outer{(cx * history.maxA[j] + 1) / 2, (sy * history.maxA[j] + 1) / 2};
        if (i > 0) {
            segment(screen, outerBefore, outer, colour);
        }
        const Point inner{(cx * history.minA[j] + 1) / 2, (sy * history.minA[j] + 1) / 2};
        if (i > 0) {
            segment(screen, innerBefore, inner, colour);
        }
        outerBefore = outer;
        innerBefore = inner;
    }
}

}  // namespace glimmerdot
