// The track text: the step of the eight corner oscillators and the text
// drawn over the picture in grey strokes.
#pragma once

#include "plugin/FramePlan.h"

namespace glimmerdot {

struct PluginState;

// Every frame; eight times faster while spectrumHit.
void stepTextOscillators(PluginState& state, const FramePlan& plan);

// During the intro or while Track Info is on: darken, lay out, draw.
void trackTextStage(PluginState& state);

}  // namespace glimmerdot
