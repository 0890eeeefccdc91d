// The panel text: twelve lines with the maker's address, the seven option
// rows and a diagnostic line with the director's choices, the frame rate
// and the running time.
#pragma once

#include <cstdint>

#include "options/OptionSettings.h"

namespace glimmerdot {

// What the diagnostic line shows: the director's scene, effect and colour
// event kinds, and the frame interval and running time in seconds.
struct PanelDiagnostics {
    int32_t sceneKind = 0;
    int32_t effectKind = 0;
    int32_t colourEventKind = 0;
    double frameInterval = 0.0;
    double elapsedTime = 0.0;
};

// Writes the panel text for the settings and the diagnostics into buffer
// (1024 bytes), cut at 1023 characters.
void composePanelText(const OptionSettings& options, const PanelDiagnostics& diagnostics, char* buffer);

// trunc(1 / frameInterval); 0 while no time stamp has advanced and
// whenever the quotient is not finite or does not fit in 32 bits.
int32_t diagnosticFrameRate(double frameInterval);

}  // namespace glimmerdot
