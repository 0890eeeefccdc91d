// The panel text, composed afresh every frame the panel is shown.
//
// Line 0 and line 2 are empty, line 1 holds the address, lines 3 to 9 the
// rows (each between two blanks, so that an inactive row is just blanks),
// line 10 the diagnostic line and line 11, after the last line feed, is
// empty. Every row text is 23 characters wide, so the settings line up.
#include "options/PanelText.h"

#include <cmath>
#include <cstdio>

#include "info/TrackInfo.h"

namespace glimmerdot {

namespace {

constexpr const char* panelFormat =
    "\n %s/Glimmerdot:   \n\n"
    " %s \n %s \n %s \n %s \n %s \n %s \n %s \n"
    " [2.3/%d%d%d/%02d/%.1f]\n";

}  // namespace

int32_t diagnosticFrameRate(double frameInterval) {
    if (frameInterval == 0.0) {
        return 0;
    }
    const double rate = 1.0 / frameInterval;
    // Any value strictly between these truncates into the 32-bit range.
    if (!std::isfinite(rate) || !(rate > -2147483649.0 && rate < 2147483648.0)) {
        return 0;
    }
    return int32_t(rate);
}

void composePanelText(const OptionSettings& options, const PanelDiagnostics& diagnostics, char* buffer) {
    const bool trackInfo = options.infoBlock != nullptr;
    const bool fixedZoom = !options.visualFx;
    const bool zooming = fixedZoom && options.zoomSpeed > 0.0;
    const char* rows[7] = {
        options.slowMachine ? "Machine Speed:     Slow" : "Machine Speed:     Fast",
        trackInfo ? "Track Info:          On" : "Track Info:         Off",
        !trackInfo ? "" : options.latinText ? " Language       English" : " Language      Japanese",
        !trackInfo ? "" : options.moveText ? " Movement        Moving" : " Movement        Static",
        options.visualFx ? "Visual FX:           On" : "Visual FX:          Off",
        !fixedZoom ? "" : zooming ? " Zoom Speed" : " Zoom Speed       <Off>",
        !zooming ? "" : options.zoomForward ? " Zoom           Forward" : " Zoom           Reverse",
    };
    const char* address = options.makerAddress != nullptr ? options.makerAddress : "";
    std::snprintf(buffer, textBufferSize, panelFormat, address, rows[0], rows[1], rows[2], rows[3], rows[4],
                  rows[5], rows[6], diagnostics.sceneKind, diagnostics.effectKind, diagnostics.colourEventKind,
                  diagnosticFrameRate(diagnostics.frameInterval), diagnostics.elapsedTime);
}

}  // namespace glimmerdot
