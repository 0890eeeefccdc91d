// Placeholder until this scene element is written.
#include "plugin/PluginState.h"
#include "scene/Elements.h"

namespace glimmerdot {

void thumbnailStage(PluginState&, const FramePlan&) {}

}  // namespace glimmerdot
