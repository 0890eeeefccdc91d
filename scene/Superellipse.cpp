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
//
// The end points of all segments are worked out first; then each band of
// rows draws every segment, in the order above, clipped to its rows, so
// each pixel gets its blends in the order of the segments.
#include <array>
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

// A segment's end points in pixels.
struct Segment {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
};

Segment segment(const Point& from, const Point& to, int32_t w, int32_t h) {
    return Segment{fractionToPixel(from.x, w), fractionToPixel(from.y, h), fractionToPixel(to.x, w),
                   fractionToPixel(to.y, h)};
}

}  // namespace

void superellipseStage(Canvas& screen, const FramePlan& plan, const WaveformHistory& history,
                       const CircleTable& table, double figureHue, double exponent, const Bands& bands) {
    if (!plan.drawFigure) {
        return;
    }
    screen.blendMode = Add;
    const Rgb colour = hueColour(figureHue, plan.figureBrightness);
    const double p = exponent;

    const int32_t w = screen.width;
    const int32_t h = screen.height;
    // Outer and inner segment of each step, in drawing order.
    std::array<Segment, 2 * (waveformBlocks - 1)> segments;
    size_t count = 0;
    Point outerBefore;
    Point innerBefore;
    for (int32_t i = 0; i < waveformBlocks; ++i) {
        const int32_t j = (history.slot + i) % waveformBlocks;
        const double cx = signedPower(table.cosines[size_t(i)], p);
        const double sy = signedPower(table.sines[size_t(i)], p);
        // Centre (1/2, 1/2), radius r: ((cx * r + 1) / 2, (sy * r + 1) / 2).
        const Point outer{(cx * history.maxA[j] + 1) / 2, (sy * history.maxA[j] + 1) / 2};
        if (i > 0) {
            segments[count++] = segment(outerBefore, outer, w, h);
        }
        const Point inner{(cx * history.minA[j] + 1) / 2, (sy * history.minA[j] + 1) / 2};
        if (i > 0) {
            segments[count++] = segment(innerBefore, inner, w, h);
        }
        outerBefore = outer;
        innerBefore = inner;
    }
    forEachBand(bands, h, [&](int32_t, int32_t first, int32_t end) {
        for (size_t k = 0; k < count; ++k) {
            const Segment& s = segments[k];
            line(screen, s.x0, s.y0, s.x1, s.y1, colour, first, end);
        }
    });
}

}  // namespace glimmerdot
