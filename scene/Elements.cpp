// Placeholders until the scene elements are written.
#include "scene/Elements.h"

#include <cmath>

#include "plugin/PluginState.h"

namespace glimmerdot {

// std::pow gives NaN for a negative base with a fractional exponent, so the sign is taken off
// first and put back: -4 with p 0.5 gives -2.
double signedPower(double v, double p) { return v >= 0 ? std::pow(v, p) : -std::pow(-v, p); }
void superellipseStage(PluginState&, const FramePlan&) {}
void waveRingStage(PluginState&, const FramePlan&, const AudioFrame&) {}
void spectrumTraceStage(PluginState&, const FramePlan&, const AudioFrame&) {}
void thumbnailStage(PluginState&, const FramePlan&) {}

}  // namespace glimmerdot
