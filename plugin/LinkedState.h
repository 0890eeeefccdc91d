// The module's own state, for a host linked into the same binary as the
// plug-in (the web page, which keeps the panel's settings across visits and
// so reads them back). Not exported from the module.
#pragma once

#include "plugin/PluginState.h"

namespace glimmerdot {

const PluginState& linkedState();

}  // namespace glimmerdot
