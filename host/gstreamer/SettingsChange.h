// Changing the settings of a plug-in that is already running, by clicks
// on its options panel and with no trace of them in the picture.
//
// host/Settings.h takes a freshly loaded plug-in (the load values) to a
// set of settings. A plug-in that stays loaded while its host's settings
// change (one GStreamer element after another in a process, or a
// property set while playing) first gets clicks that bring the rows
// host/Settings.h relies on back to their load values, then that same
// pre-roll, whose fade clears whatever those clicks left.
#pragma once

#include <cstdint>
#include <vector>

#include "host/Settings.h"
#include "plugin/Module.h"

namespace glimmerdot::gstreamer {

// Every field equal, the zoom speed exactly.
bool sameSettings(const host::PanelSettings& a, const host::PanelSettings& b);

// What a plug-in holds after host::applySettings(wanted) on a panel
// `width` pixels wide: the zoom speed the slider click gives, and Reverse
// only where that speed is above 0 (the row acts only then).
host::PanelSettings settingsAfter(const host::PanelSettings& wanted, int32_t width);

// The clicks, one per frame, that take a plug-in holding `from` (panel
// closed) to the load values of every row but the zoom speed, and close
// the panel again. Empty when it holds them already.
std::vector<host::PreRollFrame> resetPlan(const host::PanelSettings& from, int32_t width, int32_t height);

// Takes a plug-in holding `from` to `to` on silent frames of width x
// height (`pixels` holds that many), with time stamps frameMs apart, and
// ends with initialise, like host::applySettings; returns what the
// plug-in holds then. From the load values this is exactly
// host::applySettings.
host::PanelSettings changeSettings(const ModuleDescriptor& module, const host::PanelSettings& from,
                                   const host::PanelSettings& to, int32_t width, int32_t height, double frameMs,
                                   std::vector<uint32_t>& pixels);

}  // namespace glimmerdot::gstreamer
