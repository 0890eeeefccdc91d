// The wave ring: a polar oscilloscope of the second waveform channel.
//
// The 256 samples lie around the centre of the screen, each at a distance
// given by its value (full negative swing at the centre, silence halfway to
// the edge, full positive swing next to it), and every point is joined to
// the next two, closing the ring. Sample k sits at ring position
// (k + frameCounter) mod 256, so the ring turns one position per frame.
// The 256 positions share the 200 directions of the circle table; where
// two neighbouring positions fall on one direction the ring shows a short
// radial stroke.
#include <cstdint>

#include "canvas/Primitives.h"
#include "scene/Elements.h"

namespace glimmerdot {

namespace {

constexpr uint32_t ringPoints = 256;

}  // namespace

void waveRingStage(Canvas& screen, const FramePlan& plan, const AudioFrame& audio, const CircleTable& table,
                   int32_t frameCounter, double ringHue) {
    if (!plan.drawWaveRing) {
        return;
    }
    const int32_t w = screen.width;
    const int32_t h = screen.height;
    if (w <= 0 || h <= 0) {
        return;
    }
    const uint32_t entries = uint32_t(table.count);

    // The counter is taken as unsigned: it wraps at 2^32, a multiple of
    // 256, so the rotation carries on smoothly through the wrap.
    const uint32_t turn = uint32_t(frameCounter);
    int32_t xs[ringPoints];
    int32_t ys[ringPoints];
    for (uint32_t k = 0; k < ringPoints; ++k) {
        // v = (s + 32768) / 65536, in [0, 65535/65536], so |v cos| < 1 and
        // every point lies strictly inside the screen.
        const double v = (int32_t(audio.waveform[1][k]) + 32768) * (1.0 / 65536);
        const uint32_t position = (k + turn) % ringPoints;
        const uint32_t a = position * entries / ringPoints;  // floor(m * 200 / 256)
        const double x = (v * table.cosines[a] + 1) / 2;
        const double y = (v * table.sines[a] + 1) / 2;
        xs[k] = fractionToPixel(x, w);
        ys[k] = fractionToPixel(y, h);
    }

    const Rgb colour = hueColour(ringHue, plan.spectrumBeat ? 2.0 : 0.2);
    screen.blendMode = Add;
    for (uint32_t k = 0; k < ringPoints; ++k) {
        const uint32_t next = (k + 1) % ringPoints;
        const uint32_t second = (k + 2) % ringPoints;
        line(screen, xs[k], ys[k], xs[next], ys[next], colour);
        line(screen, xs[k], ys[k], xs[second], ys[second], colour);
    }
}

}  // namespace glimmerdot
