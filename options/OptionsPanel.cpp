// Placeholder panel: a click opens and the next closes it.
#include "options/OptionsPanel.h"

#include "plugin/PluginState.h"

namespace glimmerdot {

void handleOptionsClick(PluginState& state, int32_t, int32_t, Canvas&) { state.optionsVisible = !state.optionsVisible; }
void drawOptionsPanel(PluginState&, Canvas&) {}

}  // namespace glimmerdot
