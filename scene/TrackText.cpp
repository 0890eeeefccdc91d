// Track text display.
#include "scene/TrackText.h"

#include "plugin/PluginState.h"

namespace glimmerdot {

void stepTextOscillators(PluginState& state, const FramePlan& plan) {
    const double rate = plan.spectrumHit ? 8.0 : 1.0;
    for (TextOscillator& o : state.textOscillators) {
        stepTextOscillator(o, rate);
    }
}

void trackTextStage(PluginState&) {}

}  // namespace glimmerdot
