// Placeholder director: the intro zoom of scene kind 0 and nothing else.
#include "scene/Director.h"

#include "plugin/PluginState.h"

namespace glimmerdot {

void scoreBeats(PluginState& state, FramePlan& plan) { plan.scoreRemaining = state.scoreThreshold - state.scoreAccum; }
void applyScene(PluginState& state, FramePlan&) { state.zoomFactor = 1.0; }
void applyColourEvent(PluginState&, FramePlan&, const AudioFrame&) {}
void applyIntroLanguage(PluginState&) {}

}  // namespace glimmerdot
