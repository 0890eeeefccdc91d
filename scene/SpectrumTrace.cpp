// The mirrored spectrum trace, drawn on energy beats.
//
// Bins 1 to 59 of the first spectrum channel become a polyline that starts
// on the middle of an edge and runs inward to 59/156 of the screen, the
// magnitude plotted away from the centre line on both sides. Four copies
// make the pattern symmetric: on odd frames they start at the left and
// right edges, mirrored about the horizontal centre line; on even frames
// at the top and bottom edges, mirrored about the vertical one.
#include <cstdint>

#include "canvas/Primitives.h"
#include "scene/Elements.h"

namespace glimmerdot {

namespace {

constexpr int32_t lastBin = 59;

// A point of the trace as fractions of the screen: `along` in the
// direction the trace runs, `across` perpendicular to it. Odd frames put
// `along` on x, even frames on y.
struct TracePoint {
    double along = 0.0;
    double across = 0.0;
};

void segment(Canvas& screen, bool horizontal, const TracePoint& from, const TracePoint& to, const Rgb& colour) {
    const int32_t w = screen.width;
    const int32_t h = screen.height;
    if (horizontal) {
        line(screen, fractionToPixel(from.along, w), fractionToPixel(from.across, h), fractionToPixel(to.along, w), fractionToPixel(to.across, h),
             colour);
    } else {
        line(screen, fractionToPixel(from.across, w), fractionToPixel(from.along, h), fractionToPixel(to.across, w), fractionToPixel(to.along, h),
             colour);
    }
}

}  // namespace

void spectrumTraceStage(Canvas& screen, const FramePlan& plan, const AudioFrame& audio, int32_t frameCounter,
                        double barsHue) {
    if (!plan.drawSpectrumBars || !plan.energyBeat) {
        return;
    }
    if (screen.width <= 0 || screen.height <= 0) {
        return;
    }
    const Rgb colour = hueColour(barsHue, 1.2);
    screen.blendMode = Add;

    // The parity of the unsigned counter: a wrapped (negative) counter
    // keeps alternating.
    const bool horizontal = uint32_t(frameCounter) % 2u != 0;
    const uint8_t* spectrum = audio.spectrum[0];

    double pu = 0.0;
    double pv = 0.0;
    for (int32_t k = 1; k <= lastBin; ++k) {
        // v = s / 512 in [0, 0.498]; u = k / 156 in [1/156, 59/156].
        const double v = spectrum[k] * (1.0 / 512);
        const double u = k * (1.0 / 78) * 0.5;
        // Copies 1 and 2 start at the left (top) edge, 3 and 4 at the right
        // (bottom) one; copies 1 and 3 lie above (left of) the centre line,
        // 2 and 4 below (right of) it.
        segment(screen, horizontal, {pu, 0.5 - pv}, {u, 0.5 - v}, colour);
        segment(screen, horizontal, {pu, pv + 0.5}, {u, v + 0.5}, colour);
        segment(screen, horizontal, {1 - pu, 0.5 - pv}, {1 - u, 0.5 - v}, colour);
        segment(screen, horizontal, {1 - pu, pv + 0.5}, {1 - u, v + 0.5}, colour);
        pu = u;
        pv = v;
    }
}

}  // namespace glimmerdot
