// Placeholder until this scene element is written.
#include "plugin/PluginState.h"
#include "scene/Elements.h"

namespace glimmerdot {

void waveRingStage(PluginState&, const FramePlan&, const AudioFrame&) {}

}  // namespace glimmerdot
