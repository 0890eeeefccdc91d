// The scene elements drawn each frame on top of the faded picture. Each
// stage sets the blend mode of the screen itself before it draws.
#pragma once

#include "plugin/FramePlan.h"
#include "plugin/Module.h"

namespace glimmerdot {

struct PluginState;

// v^p for v >= 0, -((-v)^p) for v < 0.
double signedPower(double v, double p);

// Two outlines of the waveform history, shaped by the figure exponent,
// drawn in row bands.
void superellipseStage(PluginState& state, const FramePlan& plan, const Bands& bands = {});

// The polar ring of the second channel.
void waveRingStage(PluginState& state, const FramePlan& plan, const AudioFrame& audio);

// The spectrum traced four ways on energy beats.
void spectrumTraceStage(PluginState& state, const FramePlan& plan, const AudioFrame& audio);

// Revolving half-size copies of the picture.
void thumbnailStage(PluginState& state, const FramePlan& plan, const Bands& bands = {});

}  // namespace glimmerdot
