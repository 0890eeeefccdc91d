// Changing the settings of a plug-in that is already running, by clicks
// on its options panel and with no trace of them in the picture.
//
// host/media/Settings.h takes a freshly loaded plug-in (the load values) to a
// set of settings. A plug-in that stays loaded while its host's settings
// change (one GStreamer element or VLC visualization after another in a
// process, or a property set while playing) is first brought back to the load values of
// the rows host/media/Settings.h relies on, then gets that same pre-roll, whose
// fade clears whatever the reset clicks left in the picture.
//
// Language is the one row the host cannot follow: while the intro scene
// runs, the plug-in sets it itself (Latin letters for the intro's first
// 49 frames, katakana after), and what it leaves depends on when the
// director first fires. The reset therefore does not toggle it: it calls
// initialise and renders one silent frame with Visual FX on, in which
// that same intro rule sets Latin letters, the load value.
#pragma once

#include <cstdint>
#include <vector>

#include "host/media/Settings.h"
#include "core/Module.h"

namespace glimmerdot::host {

// What a plug-in holds after host::applySettings(wanted) on a panel
// `width` pixels wide: the zoom speed the slider click gives, and Reverse
// only where that speed is above 0 (the row acts only then).
PanelSettings settingsAfter(const PanelSettings& wanted, int32_t width);

// The clicks, one per frame, that take a plug-in holding `from` (panel
// closed, Language unknown) to the load values of every row but the zoom
// speed, and close the panel again: `beforeInitialise` turns Visual FX on
// where it is off, then initialise runs, then `afterInitialise`, whose
// first frame sets Latin letters by the intro rule.
struct ResetPlan {
    std::vector<PreRollFrame> beforeInitialise;
    std::vector<PreRollFrame> afterInitialise;
};
ResetPlan resetPlan(const PanelSettings& from, int32_t width, int32_t height);

// Takes a plug-in to `to` on silent frames of width x height (`pixels`
// is sized to hold them), with time stamps frameMs apart, ending with
// initialise; returns what the plug-in holds then. A plug-in that has
// rendered no frame since it was loaded (`from` empty) gets exactly
// applySettings; one that has, holding *from, the reset first.
PanelSettings changeSettings(const ModuleDescriptor& module, const PanelSettings* from,
                                   const PanelSettings& to, int32_t width, int32_t height, double frameMs,
                                   std::vector<uint32_t>& pixels);

}  // namespace glimmerdot::host
